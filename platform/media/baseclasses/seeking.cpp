// CSourceSeeking: IMediaSeeking for source filters, in media time only.
#include "streams.h"

CSourceSeeking::CSourceSeeking(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, CCritSec* pLock)
    : CUnknown(pName, pUnk, phr), m_dRateSeeking(1.0),
      m_dwSeekingCaps(AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                      AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetStopPos |
                      AM_SEEKING_CanGetDuration),
      m_pLock(pLock) {}

STDMETHODIMP CSourceSeeking::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMediaSeeking) return GetInterface((IMediaSeeking*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CSourceSeeking::IsFormatSupported(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    // Media time is the only supported format, so this also answers IsUsingTimeFormat.
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CSourceSeeking::QueryPreferredFormat(GUID* pFormat) {
    return GetTimeFormat(pFormat);
}

STDMETHODIMP CSourceSeeking::SetTimeFormat(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    // Selecting media time succeeds as a no-op; every other format is refused.
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CSourceSeeking::IsUsingTimeFormat(const GUID* pFormat) {
    return IsFormatSupported(pFormat);
}

STDMETHODIMP CSourceSeeking::GetTimeFormat(GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetDuration(LONGLONG* pDuration) {
    CheckPointer(pDuration, E_POINTER);
    CAutoLock lock(m_pLock);
    *pDuration = m_rtDuration;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetStopPosition(LONGLONG* pStop) {
    CheckPointer(pStop, E_POINTER);
    CAutoLock lock(m_pLock);
    *pStop = m_rtStop;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetCurrentPosition(LONGLONG*) {
    return E_NOTIMPL;
}

STDMETHODIMP CSourceSeeking::GetCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    *pCapabilities = m_dwSeekingCaps;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::CheckCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    DWORD asked = *pCapabilities;
    *pCapabilities = asked & m_dwSeekingCaps;
    if (*pCapabilities == asked) return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP CSourceSeeking::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                               LONGLONG Source, const GUID* pSourceFormat) {
    CheckPointer(pTarget, E_POINTER);
    // A null format is the current one, which is always media time.
    bool targetIsMediaTime = !pTargetFormat || *pTargetFormat == TIME_FORMAT_MEDIA_TIME;
    bool sourceIsMediaTime = !pSourceFormat || *pSourceFormat == TIME_FORMAT_MEDIA_TIME;
    if (!targetIsMediaTime || !sourceIsMediaTime) return E_INVALIDARG;
    *pTarget = Source;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::SetPositions(LONGLONG* pCurrent, DWORD CurrentFlags, LONGLONG* pStop,
                                          DWORD StopFlags) {
    const DWORD known = AM_SEEKING_PositioningBitsMask | AM_SEEKING_SeekToKeyFrame |
                        AM_SEEKING_ReturnTime | AM_SEEKING_NoFlush;
    DWORD startBits = CurrentFlags & AM_SEEKING_PositioningBitsMask;
    DWORD stopBits = StopFlags & AM_SEEKING_PositioningBitsMask;
    // All flag checks and pointer checks happen before the lock is taken, so a refused call
    // changes no position.
    if ((CurrentFlags | StopFlags) & ~known) return E_INVALIDARG;
    // Incremental positioning is only meaningful for the stop, which is measured from the start;
    // the start has no base to add to.
    if (startBits == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;
    if (startBits || (CurrentFlags & AM_SEEKING_ReturnTime)) CheckPointer(pCurrent, E_POINTER);
    if (stopBits || (StopFlags & AM_SEEKING_ReturnTime)) CheckPointer(pStop, E_POINTER);
    {
        CAutoLock lock(m_pLock);
        // The start is updated before the stop, so an incremental stop uses the new start: start
        // absolute 50 and stop incremental 20 give a stop of 70.
        if (startBits == AM_SEEKING_AbsolutePositioning)
            m_rtStart = *pCurrent;
        else if (startBits == AM_SEEKING_RelativePositioning)
            m_rtStart += *pCurrent;

        if (stopBits == AM_SEEKING_AbsolutePositioning)
            m_rtStop = *pStop;
        else if (stopBits == AM_SEEKING_RelativePositioning)
            m_rtStop += *pStop;
        else if (stopBits == AM_SEEKING_IncrementalPositioning)
            m_rtStop = m_rtStart + *pStop;

        // ReturnTime writes the resulting positions back through the same pointers the caller
        // passed in.
        if (CurrentFlags & AM_SEEKING_ReturnTime) *pCurrent = m_rtStart;
        if (StopFlags & AM_SEEKING_ReturnTime) *pStop = m_rtStop;
    }
    // Outside the lock: the filter's changes stop and restart its stream.
    HRESULT hr = S_OK;
    // The stop change comes first, and the start change is made only if the stop change succeeded.
    if (stopBits) hr = ChangeStop();
    if (SUCCEEDED(hr) && startBits) hr = ChangeStart();
    return hr;
}

STDMETHODIMP CSourceSeeking::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    CAutoLock lock(m_pLock);
    if (pCurrent) *pCurrent = m_rtStart;
    if (pStop) *pStop = m_rtStop;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    CAutoLock lock(m_pLock);
    // Any position from zero up to the duration counts as available.
    if (pEarliest) *pEarliest = 0;
    if (pLatest) *pLatest = m_rtDuration;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::SetRate(double dRate) {
    // A zero rate is refused before anything is stored.
    if (dRate == 0.0) return E_INVALIDARG;
    double previous;
    {
        CAutoLock lock(m_pLock);
        previous = m_dRateSeeking;
        m_dRateSeeking = dRate;
    }
    HRESULT hr = ChangeRate();
    // If the filter cannot take the new rate, the earlier rate is put back.
    if (FAILED(hr)) {
        CAutoLock lock(m_pLock);
        m_dRateSeeking = previous;
    }
    return hr;
}

STDMETHODIMP CSourceSeeking::GetRate(double* pdRate) {
    CheckPointer(pdRate, E_POINTER);
    CAutoLock lock(m_pLock);
    *pdRate = m_dRateSeeking;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetPreroll(LONGLONG* pPreroll) {
    CheckPointer(pPreroll, E_POINTER);
    *pPreroll = 0;
    return S_OK;
}
