// CqvFilter: construction, its two pins, the hooks a derived filter may
// override, the stream events it forwards, and its state changes.
#include "qvdxf.h"

#include <new>

CqvFilter::CqvFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), gSrcSize(0), nPixel(0), xImage(0), yImage(0),
      nRow(0), FrameCnt(0), CopyFrame(false), m_bEOSDelivered(false), m_bSampleSkipped(false),
      m_bQualityChanged(false), m_pInput(NULL), m_pOutput(NULL) {}

// The locks are members and go after the pins.
CqvFilter::~CqvFilter() {
    delete m_pInput;
    delete m_pOutput;
}

int CqvFilter::GetPinCount() {
    return 2;
}

// The pins are made together on the first request (graph building, on the
// application thread); without both there are none.
CBasePin* CqvFilter::GetPin(int n) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow) CqvInputPin(NAME("qv input pin"), this, &hr, L"Input");
        if (!m_pInput) return NULL;
        m_pOutput = new (std::nothrow) CqvOutputPin(NAME("qv output pin"), this, &hr, L"Output");
        if (!m_pOutput || FAILED(hr)) {
            delete m_pInput;
            delete m_pOutput;
            m_pInput = NULL;
            m_pOutput = NULL;
            return NULL;
        }
    }
    if (n == 0) return m_pInput;
    if (n == 1) return m_pOutput;
    return NULL;
}

STDMETHODIMP CqvFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    int n = -1;
    if (Id && wcscmp(Id, L"Input") == 0) n = 0;
    if (Id && wcscmp(Id, L"Output") == 0) n = 1;
    if (n < 0) {
        *ppPin = NULL;
        return VFW_E_NOT_FOUND;
    }
    *ppPin = GetPin(n);
    if (!*ppPin) return E_OUTOFMEMORY;
    (*ppPin)->AddRef();
    return S_OK;
}

HRESULT CqvFilter::StartStreaming() {
    return S_OK;
}
HRESULT CqvFilter::StopStreaming() {
    return S_OK;
}
HRESULT CqvFilter::AlterQuality(Quality) {
    return S_FALSE;
}
HRESULT CqvFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) {
    return S_OK;
}
HRESULT CqvFilter::CheckConnect(PIN_DIRECTION, IPin*) {
    return S_OK;
}
HRESULT CqvFilter::BreakConnect(PIN_DIRECTION) {
    return S_OK;
}
HRESULT CqvFilter::CompleteConnect(PIN_DIRECTION, IPin*) {
    return S_OK;
}

HRESULT CqvFilter::EndOfStream() {
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK;
}
HRESULT CqvFilter::BeginFlush() {
    return m_pOutput ? m_pOutput->DeliverBeginFlush() : S_OK;
}
HRESULT CqvFilter::EndFlush() {
    return m_pOutput ? m_pOutput->DeliverEndFlush() : S_OK;
}

HRESULT CqvFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_pOutput ? m_pOutput->DeliverNewSegment(tStart, tStop, dRate) : S_OK;
}

// The input pin is deactivated before the receive lock is taken, so a sample
// in progress finishes and later ones are refused; then nothing streams.
STDMETHODIMP CqvFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) return S_OK;
    if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        return S_OK;
    }
    m_pInput->Inactive();
    CAutoLock receiveLock(&m_csReceive);
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
    }
    return hr;
}

// With nothing upstream the filter ends the stream downstream itself, once
// until the next stop.
STDMETHODIMP CqvFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // nothing to do
    } else if (!m_pInput || !m_pInput->IsConnected()) {
        if (m_pOutput && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        if (m_State == State_Stopped) {
            CAutoLock receiveLock(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    }
    m_bSampleSkipped = false;
    m_bQualityChanged = false;
    return hr;
}
