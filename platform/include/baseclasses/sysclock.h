// CSystemClock: a CBaseReferenceClock on the system's monotonic time, as a
// creatable class (CLSID_SystemClock) a filter module can serve itself.
#pragma once
#include "baseclasses/refclock.h"

class CSystemClock : public CBaseReferenceClock, public IPersist {
public:
    CSystemClock(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    // Moves the clock by rtDelta (what IAMClockAdjust offers).
    STDMETHODIMP SetClockDelta(REFERENCE_TIME rtDelta) { return SetTimeDelta(rtDelta); }
};
