// CPosPassThru: seeking requests on an output pin go to the pin upstream of
// the filter's input.
#include "streams.h"

// A NULL pin does not stop construction; it only reports E_POINTER through phr, which may itself
// be NULL. CreatePosPassThru deletes the object on that result.
CPosPassThru::CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CUnknown(pName, pUnk), m_pPin(pPin) {
    if (pPin == NULL && phr) *phr = E_POINTER;
}

// Only the two seeking interfaces are answered here; every other IID falls through to the CUnknown
// base.
STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMediaSeeking) return GetInterface((IMediaSeeking*)this, ppv);
    if (riid == IID_IMediaPosition) return GetInterface((IMediaPosition*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Looks up the pin connected to pPin and asks it for iid. Each failure (no pin, not connected,
// interface missing) becomes E_NOTIMPL, so callers see "not supported" rather than the underlying
// error. On success the caller owns the reference QueryInterface added and must Release it.
template <class I> static HRESULT PeerInterface(IPin* pPin, REFIID iid, I** pp) {
    *pp = NULL;
    if (!pPin) return E_NOTIMPL;
    IPin* pConnected = NULL;
    // A successful ConnectedTo that still yields NULL is treated the same as being unconnected.
    if (FAILED(pPin->ConnectedTo(&pConnected)) || !pConnected) return E_NOTIMPL;
    HRESULT hr = pConnected->QueryInterface(iid, (void**)pp);
    // The connected pin's reference is dropped whether or not the interface was found; only the
    // queried interface is kept.
    pConnected->Release();
    return FAILED(hr) ? E_NOTIMPL : S_OK;
}

HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppMS) {
    return PeerInterface(m_pPin, IID_IMediaSeeking, ppMS);
}

HRESULT CPosPassThru::GetPeer(IMediaPosition** ppMP) {
    return PeerInterface(m_pPin, IID_IMediaPosition, ppMP);
}

// Each call: find the upstream interface, forward, release.
#define KV_FORWARD_SEEKING(call)                                                                   \
    IMediaSeeking* pMS = NULL;                                                                     \
    HRESULT hr = GetPeerSeeking(&pMS);                                                             \
    if (FAILED(hr)) return hr;                                                                     \
    hr = pMS->call;                                                                                \
    pMS->Release();                                                                                \
    return hr
// Both macros declare locals named hr and pMS or pMP and end in return. Each must therefore be the
// last statement of a method body, and it can appear only once in a scope.
#define KV_FORWARD_POSITION(call)                                                                  \
    IMediaPosition* pMP = NULL;                                                                    \
    HRESULT hr = GetPeer(&pMP);                                                                    \
    if (FAILED(hr)) return hr;                                                                     \
    hr = pMP->call;                                                                                \
    pMP->Release();                                                                                \
    return hr

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* p) {
    KV_FORWARD_SEEKING(GetCapabilities(p));
}
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* p) {
    KV_FORWARD_SEEKING(CheckCapabilities(p));
}
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* p) {
    KV_FORWARD_SEEKING(IsFormatSupported(p));
}
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* p) {
    KV_FORWARD_SEEKING(QueryPreferredFormat(p));
}
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* p) {
    KV_FORWARD_SEEKING(GetTimeFormat(p));
}
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* p) {
    KV_FORWARD_SEEKING(IsUsingTimeFormat(p));
}
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* p) {
    KV_FORWARD_SEEKING(SetTimeFormat(p));
}
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* p) {
    KV_FORWARD_SEEKING(GetDuration(p));
}
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* p) {
    KV_FORWARD_SEEKING(GetStopPosition(p));
}
// The position this object knows (in media time) is converted to the time
// format upstream uses; otherwise upstream answers.
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* p) {
    // The position a derived class registers is preferred, because it reflects the sample being
    // shown rather than what upstream has already delivered.
    CheckPointer(p, E_POINTER);
    LONGLONG mediaTime;
    // GetMediaTime fails when no time is registered (a CRendererPosPassThru before its first
    // sample or after ResetMediaTime); the query then goes upstream unchanged at the last line.
    if (SUCCEEDED(GetMediaTime(&mediaTime, NULL))) {
        IMediaSeeking* pMS = NULL;
        // Only an explicit S_FALSE from upstream leads to a conversion. No upstream seeking, S_OK
        // (upstream already uses media time) or an error all return the media time as it is. The
        // short-circuit means pMS is touched only when GetPeerSeeking succeeded.
        if (FAILED(GetPeerSeeking(&pMS)) ||
            pMS->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME) != S_FALSE) {
            // pMS is NULL when GetPeerSeeking failed, because PeerInterface clears it first.
            if (pMS) pMS->Release();
            *p = mediaTime;
            return S_OK;
        }
        // A NULL target format asks upstream to convert into its current time format, so the
        // result matches what upstream's own GetCurrentPosition would use.
        HRESULT hr = pMS->ConvertTimeFormat(p, NULL, mediaTime, &TIME_FORMAT_MEDIA_TIME);
        pMS->Release();
        return hr;
    }
    KV_FORWARD_SEEKING(GetCurrentPosition(p));
}
// The four arguments pass upstream untouched. A NULL format pointer keeps whatever meaning
// upstream gives it.
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                             LONGLONG Source, const GUID* pSourceFormat) {
    KV_FORWARD_SEEKING(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD CurrentFlags, LONGLONG* pStop,
                                        DWORD StopFlags) {
    KV_FORWARD_SEEKING(SetPositions(pCurrent, CurrentFlags, pStop, StopFlags));
}
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    KV_FORWARD_SEEKING(GetPositions(pCurrent, pStop));
}
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    KV_FORWARD_SEEKING(GetAvailable(pEarliest, pLatest));
}
STDMETHODIMP CPosPassThru::SetRate(double dRate) {
    KV_FORWARD_SEEKING(SetRate(dRate));
}
STDMETHODIMP CPosPassThru::GetRate(double* pdRate) {
    KV_FORWARD_SEEKING(GetRate(pdRate));
}
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* p) {
    KV_FORWARD_SEEKING(GetPreroll(p));
}

STDMETHODIMP CPosPassThru::get_Duration(REFTIME* p) {
    KV_FORWARD_POSITION(get_Duration(p));
}
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME t) {
    KV_FORWARD_POSITION(put_CurrentPosition(t));
}
STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* p) {
    // IMediaPosition works in seconds, so no upstream format is consulted here. For example, a
    // media time of 25,000,000 (100 ns units) divided by UNITS gives 2.5 seconds.
    CheckPointer(p, E_POINTER);
    LONGLONG mediaTime;
    if (SUCCEEDED(GetMediaTime(&mediaTime, NULL))) {
        *p = (REFTIME)mediaTime / UNITS;
        return S_OK;
    }
    KV_FORWARD_POSITION(get_CurrentPosition(p));
}
STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* p) {
    KV_FORWARD_POSITION(get_StopTime(p));
}
STDMETHODIMP CPosPassThru::put_StopTime(REFTIME t) {
    KV_FORWARD_POSITION(put_StopTime(t));
}
STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* p) {
    KV_FORWARD_POSITION(get_PrerollTime(p));
}
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME t) {
    KV_FORWARD_POSITION(put_PrerollTime(t));
}
STDMETHODIMP CPosPassThru::put_Rate(double d) {
    KV_FORWARD_POSITION(put_Rate(d));
}
STDMETHODIMP CPosPassThru::get_Rate(double* p) {
    KV_FORWARD_POSITION(get_Rate(p));
}
STDMETHODIMP CPosPassThru::CanSeekForward(LONG* p) {
    KV_FORWARD_POSITION(CanSeekForward(p));
}
STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* p) {
    KV_FORWARD_POSITION(CanSeekBackward(p));
}

// The unnamed BOOL argument has no effect. The caller receives the object's non-delegating
// unknown, which is what an aggregating pAgg needs to hold.
STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL, IPin* pPin, IUnknown** ppPassThru) {
    CheckPointer(ppPassThru, E_POINTER);
    *ppPassThru = NULL;
    HRESULT hr = S_OK;
    // With nothrow, allocation failure comes back as NULL and becomes E_OUTOFMEMORY instead of an
    // exception crossing the COM boundary.
    auto* p = new (std::nothrow) CPosPassThru(NAME("Seeking pass-through"), pAgg, &hr, pPin);
    if (!p) return E_OUTOFMEMORY;
    // The constructor's failure (a NULL pin) is caught before any reference exists, so a plain
    // delete is enough.
    if (FAILED(hr)) {
        delete p;
        return hr;
    }
    // GetInterface adds the reference the caller owns; *ppPassThru was cleared above so it stays
    // NULL on every failure path.
    return GetInterface(p->NonDelegatingUnknown(), (void**)ppPassThru);
}
