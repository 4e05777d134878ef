// CSystemClock.
#include "streams.h"

CSystemClock::CSystemClock(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseReferenceClock(pName, pUnk, phr) {}

// Passes phr on to the constructor so that a base-class failure reaches the caller; E_OUTOFMEMORY
// is written only when the allocation itself fails and phr is not null.
CUnknown* WINAPI CSystemClock::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) CSystemClock(NAME("System reference clock"), pUnk, phr);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP CSystemClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    // IPersist is answered here so callers can reach GetClassID; every other interface goes to the
    // reference clock base.
    if (riid == IID_IPersist) return GetInterface((IPersist*)this, ppv);
    return CBaseReferenceClock::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CSystemClock::GetClassID(CLSID* pClsID) {
    CheckPointer(pClsID, E_POINTER);
    *pClsID = CLSID_SystemClock;
    return NOERROR;
}
