// Seeking for source filters: IMediaSeeking in media time (100 ns units),
// kept in m_rtStart / m_rtStop / m_dRateSeeking. The derived filter sets
// m_rtDuration (and m_rtStop) and acts on each change: ChangeStart usually
// flushes and restarts the stream from m_rtStart, ChangeStop ends it
// earlier or later, ChangeRate rescales the time stamps.
#pragma once
#include "baseclasses/combase.h"
#include "baseclasses/reftime.h"
#include "baseclasses/wxutil.h"
#include "strmif.h"

class CSourceSeeking : public IMediaSeeking, public CUnknown {
public:
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Only TIME_FORMAT_MEDIA_TIME.
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    // A source does not know what is being played now: E_NOTIMPL (the
    // renderer answers this).
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    // S_OK when all asked for are there, S_FALSE when some, E_FAIL when
    // none; *pCapabilities keeps the ones there.
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    // Start: absolute or relative. Stop: absolute, relative or incremental
    // (from the new start). AM_SEEKING_ReturnTime writes the new positions
    // back. ChangeStop, then ChangeStart, for what was given.
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD CurrentFlags, LONGLONG* pStop,
                              DWORD StopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    // A rate of 0 is refused; a rate ChangeRate refuses is taken back.
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pPreroll) override;

protected:
    CSourceSeeking(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, CCritSec* pLock);

    virtual HRESULT ChangeStart() = 0;
    virtual HRESULT ChangeStop() = 0;
    virtual HRESULT ChangeRate() = 0;

    CRefTime m_rtDuration;
    CRefTime m_rtStart;
    CRefTime m_rtStop;
    double m_dRateSeeking;
    DWORD m_dwSeekingCaps;
    CCritSec* m_pLock; // the filter's lock, guarding the members above
};
