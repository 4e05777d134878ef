// CBaseDispatch: the dispatch half of the automation bases, on a platform
// without type libraries.
#include "streams.h"

// Reports no type information, because there is no type library.
STDMETHODIMP CBaseDispatch::GetTypeInfoCount(UINT* pctinfo) {
    CheckPointer(pctinfo, E_POINTER);
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CBaseDispatch::GetTypeInfo(REFIID, UINT itinfo, LCID, ITypeInfo** pptinfo) {
    CheckPointer(pptinfo, E_POINTER);
    *pptinfo = NULL;
    // pptinfo is always nulled. Index 0 gets the can't-load-library error and any other index gets
    // not-found.
    return itinfo != 0 ? TYPE_E_ELEMENTNOTFOUND : TYPE_E_CANTLOADLIBRARY;
}

// Every name maps to DISPID_UNKNOWN. A call with zero names succeeds and writes nothing.
STDMETHODIMP CBaseDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                          DISPID* rgdispid) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (cNames > 0 && (rgszNames == NULL || rgdispid == NULL)) return E_POINTER;
    for (UINT i = 0; i < cNames; i++)
        rgdispid[i] = DISPID_UNKNOWN;
    return cNames > 0 ? DISP_E_UNKNOWNNAME : S_OK;
}

// No member can be invoked. Once riid passes, the result is the error GetTypeInfo gives for index
// 0, which is TYPE_E_CANTLOADLIBRARY.
STDMETHODIMP CBaseDispatch::Invoke(REFIID riid, LCID lcid, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* pti = NULL;
    return GetTypeInfo(riid, 0, lcid, &pti);
}
