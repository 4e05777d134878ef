// Object counting and the non-delegating IUnknown.
#include "streams.h"

std::atomic<LONG> CBaseObject::m_cObjects{0};

CBaseObject::CBaseObject(LPCTSTR) {
    ++m_cObjects;
}
CBaseObject::~CBaseObject() {
    --m_cObjects;
}

HRESULT KvCreateObject(LPFNNewCOMObject create, LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    *ppv = NULL;
    HRESULT hr = NOERROR;
    CUnknown* pObj = create(pUnkOuter, &hr);
    if (pObj == NULL) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pObj;
        return hr;
    }
    pObj->NonDelegatingAddRef();
    hr = pObj->NonDelegatingQueryInterface(riid, ppv);
    pObj->NonDelegatingRelease();
    return hr;
}

// Without an outer object the public IUnknown is our own non-delegating one.
CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*)
    : CBaseObject(pName), m_cRef(0), m_pUnknown(pUnk ? pUnk : &m_inner) {
    m_inner.self = this;
}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IUnknown) return GetInterface(&m_inner, ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
    return (ULONG)++m_cRef;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
    LONG ref = --m_cRef;
    if (ref == 0) {
        // Guard against re-entry from the destructor (an aggregate asking us
        // for an interface while it shuts down).
        m_cRef = 1;
        delete this;
        return 0;
    }
    return (ULONG)(ref > 0 ? ref : 1);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    *ppv = pUnk;
    pUnk->AddRef();
    return NOERROR;
}

STDAPI_(BOOL) IsEqualObject(IUnknown* pFirst, IUnknown* pSecond) {
    if (pFirst == pSecond) return TRUE;
    if (!pFirst || !pSecond) return FALSE;
    // Identity is the IUnknown each hands out.
    IUnknown* pUnk1 = NULL;
    IUnknown* pUnk2 = NULL;
    BOOL same = FALSE;
    if (SUCCEEDED(pFirst->QueryInterface(IID_IUnknown, (void**)&pUnk1)) &&
        SUCCEEDED(pSecond->QueryInterface(IID_IUnknown, (void**)&pUnk2)))
        same = pUnk1 == pUnk2;
    if (pUnk1) pUnk1->Release();
    if (pUnk2) pUnk2->Release();
    return same;
}
