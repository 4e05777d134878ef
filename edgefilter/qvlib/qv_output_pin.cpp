// CqvOutputPin: proposes exactly the input's type, sizes its buffers through
// the filter, passes quality notices and seeking requests upstream.
#include "qvdxf.h"

CqvOutputPin::CqvOutputPin(LPCTSTR pObjectName, CqvFilter* pFilter, HRESULT* phr, LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pFilter, &pFilter->m_csFilter, phr, pName), m_pQvFilter(pFilter),
      m_pPosition(NULL) {}

CqvOutputPin::~CqvOutputPin() {
    if (m_pPosition) m_pPosition->Release();
}

// The pass-through is made once, kept in m_pPosition and released by the destructor. If creation
// fails, m_pPosition stays NULL and the next query tries again.
STDMETHODIMP CqvOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
        if (!m_pPosition) {
            HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, m_pQvFilter->m_pInput, &m_pPosition);
            if (FAILED(hr)) return hr;
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// No connection downstream before there is something upstream.
HRESULT CqvOutputPin::CheckConnect(IPin* pPin) {
    // GetPin creates the input pin together with the output pin, so the input pin exists here.
    if (!m_pQvFilter->m_pInput->IsConnected()) return E_UNEXPECTED;
    HRESULT hr = m_pQvFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CqvOutputPin::BreakConnect() {
    HRESULT hr = m_pQvFilter->BreakConnect(PINDIR_OUTPUT);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::BreakConnect();
}

HRESULT CqvOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pQvFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CqvOutputPin::CheckMediaType(const CMediaType* pmt) {
    CqvInputPin* input = m_pQvFilter->m_pInput;
    // With the input connected, only its exact current type is accepted.
    if (!input->IsConnected()) return E_INVALIDARG;
    return m_pQvFilter->CheckTransform(&input->CurrentMediaType(), pmt);
}

HRESULT CqvOutputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseOutputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pQvFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CqvOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    // With nothing upstream, this reports an empty list (VFW_S_NO_MORE_ITEMS) rather than the
    // filter's E_UNEXPECTED.
    if (!m_pQvFilter->m_pInput->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return m_pQvFilter->GetMediaType(iPosition, pMediaType);
}

// Besides sizing the buffer, this resets the frame geometry and FrameCnt and calls the derived
// InitVars.
HRESULT CqvOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return m_pQvFilter->DecideBufferSize(pAlloc, pProp);
}

STDMETHODIMP CqvOutputPin::Notify(IBaseFilter*, Quality q) {
    // S_FALSE, the default AlterQuality answer, means the filter did not handle the notice, so it
    // goes upstream. Any other answer, success or failure, is returned as it is.
    HRESULT hr = m_pQvFilter->AlterQuality(q);
    if (hr != S_FALSE) return hr;
    return m_pQvFilter->m_pInput->PassNotify(q);
}
