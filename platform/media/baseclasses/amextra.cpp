// CRenderedInputPin: EC_COMPLETE for filters that consume their stream.
#include "streams.h"

CRenderedInputPin::CRenderedInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                                     HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, pLock, phr, pName), m_bAtEndOfStream(FALSE),
      m_bCompleteNotified(FALSE) {}

// A result other than S_OK from CheckStreaming is passed back, and the end of stream is then not
// recorded.
STDMETHODIMP CRenderedInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // The end is recorded even when the filter is paused or stopped, so that Run can still send
    // EC_COMPLETE when the filter next runs.
    m_bAtEndOfStream = TRUE;
    FILTER_STATE fs = State_Stopped;
    m_pFilter->GetState(0, &fs);
    // EC_COMPLETE goes out now only while running; in other states it waits for Run.
    if (fs == State_Running) DoCompleteHandling();
    return S_OK;
}

STDMETHODIMP CRenderedInputPin::EndFlush() {
    CAutoLock lck(m_pLock);
    // A flush throws away the recorded end, so a later EndOfStream can notify again.
    m_bAtEndOfStream = FALSE;
    m_bCompleteNotified = FALSE;
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active() {
    // Each pass out of stopped starts with both flags clear, so every run of the stream can send
    // its own EC_COMPLETE.
    m_bAtEndOfStream = FALSE;
    m_bCompleteNotified = FALSE;
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME) {
    if (m_bAtEndOfStream) DoCompleteHandling();
    return S_OK;
}

void CRenderedInputPin::DoCompleteHandling() {
    // At most one EC_COMPLETE goes out until EndFlush or Active clears the flag.
    if (m_bCompleteNotified) return;
    m_bCompleteNotified = TRUE;
    m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, (LONG_PTR)(IBaseFilter*)m_pFilter);
}
