// CqvInputPin: accepts 24-bit RGB video (the very type the output carries
// once the output is connected) and hands samples to the filter.
#include "qvdxf.h"

CqvInputPin::CqvInputPin(LPCTSTR pObjectName, CqvFilter* pFilter, HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, &pFilter->m_csFilter, phr, pName), m_pQvFilter(pFilter) {}

// The filter's hook runs first, so a derived filter can refuse a peer before the platform's own
// checks; any failure ends the connection attempt there.
HRESULT CqvInputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = m_pQvFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CqvInputPin::BreakConnect() {
    HRESULT hr = m_pQvFilter->BreakConnect(PINDIR_INPUT);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::BreakConnect();
}

HRESULT CqvInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pQvFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

// While the output is connected the input cannot change its format.
HRESULT CqvInputPin::CheckMediaType(const CMediaType* pmt) {
    // Only 24-bit RGB video passes. Any answer other than S_OK is returned unchanged as the
    // refusal. Once the output is connected, the new type must equal the output's type exactly, so
    // a reconnection cannot change the frame geometry under the output.
    HRESULT hr = m_pQvFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    CqvOutputPin* output = m_pQvFilter->m_pOutput;
    if (output && output->IsConnected())
        return m_pQvFilter->CheckTransform(pmt, &output->CurrentMediaType());
    return S_OK;
}

HRESULT CqvInputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pQvFilter->SetMediaType(PINDIR_INPUT, pmt);
}

// The receive lock is held across both steps. Stop takes it only after deactivating this pin, so
// it waits for this sample to finish. The base Receive fills SampleProps, which the filter's
// Receive reads; anything but S_OK (for example S_FALSE while flushing) skips the filter.
STDMETHODIMP CqvInputPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_pQvFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr == S_OK) hr = m_pQvFilter->Receive(pSample);
    return hr;
}

STDMETHODIMP CqvInputPin::EndOfStream() {
    CAutoLock lock(&m_pQvFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr == S_OK) hr = m_pQvFilter->EndOfStream();
    return hr;
}

// The checks run in this order, so an unconnected output is reported before flushing, and flushing
// (S_FALSE) before the stopped state.
HRESULT CqvInputPin::CheckStreaming() {
    CqvOutputPin* output = m_pQvFilter->m_pOutput;
    if (!output || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (IsFlushing()) return S_FALSE;
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CqvInputPin::BeginFlush() {
    CAutoLock lock(&m_pQvFilter->m_csFilter);
    CqvOutputPin* output = m_pQvFilter->m_pOutput;
    if (!IsConnected() || !output || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    // The pin enters flushing before the flush is passed downstream, so new samples are refused
    // while downstream discards.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pQvFilter->BeginFlush();
}

STDMETHODIMP CqvInputPin::EndFlush() {
    CAutoLock lock(&m_pQvFilter->m_csFilter);
    CqvOutputPin* output = m_pQvFilter->m_pOutput;
    if (!IsConnected() || !output || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    // This reverses BeginFlush's order: downstream leaves flushing first, then this pin accepts
    // samples again.
    HRESULT hr = m_pQvFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CqvInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    // The base's result is ignored; only the filter's forwarding decides the answer.
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pQvFilter->NewSegment(tStart, tStop, dRate);
}
