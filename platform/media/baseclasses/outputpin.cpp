// CBaseOutputPin: allocator negotiation and delivery downstream.
#include "streams.h"

CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(NULL),
      m_pInputPin(NULL) {}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    // Relies on m_pInputPin from CheckConnect; the chosen allocator stays in m_pAllocator until
    // BreakConnect.
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

// The input pin's allocator first, sized by DecideBufferSize from the input
// pin's requirements; if that fails, our own memory allocator.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    *ppAlloc = NULL;
    ALLOCATOR_PROPERTIES prop = {};
    // Its result is ignored; CBaseInputPin answers E_NOTIMPL and leaves every field zero.
    pPin->GetAllocatorRequirements(&prop);
    // An alignment of zero becomes 1 before the properties reach DecideBufferSize.
    if (prop.cbAlign == 0) prop.cbAlign = 1;

    HRESULT hr = pPin->GetAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr)) return NOERROR;
        }
    }
    // The input pin's allocator is released before our own is tried, so no reference from the
    // first attempt is left.
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = NULL;
    }

    hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr)) return NOERROR;
        }
    }
    // After the second failure *ppAlloc is null and the last error is returned.
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = NULL;
    }
    return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    HRESULT hr = S_OK;
    auto* pAlloc = new (std::nothrow) CMemAllocator(NAME("Output allocator"), NULL, &hr);
    if (!pAlloc) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pAlloc;
        return hr;
    }
    // The single reference from the query is the caller's.
    return pAlloc->NonDelegatingQueryInterface(IID_IMemAllocator, (void**)ppAlloc);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr)) return hr;
    // The IMemInputPin reference is kept for Deliver and released in BreakConnect; a pin without
    // it cannot take samples.
    hr = pPin->QueryInterface(IID_IMemInputPin, (void**)&m_pInputPin);
    return FAILED(hr) ? VFW_E_NO_TRANSPORT : NOERROR;
}

HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommit before release: samples still out return to nothing.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = NULL;
    }
    return NOERROR;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (m_pAllocator) return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
    // E_NOINTERFACE when no allocator has been decided, as before a connection completes.
    return E_NOINTERFACE;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
    if (m_pInputPin == NULL) return VFW_E_NOT_CONNECTED;
    // Samples go through the transport interface; the other Deliver calls below use the connected
    // IPin.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (m_Connected == NULL) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (m_Connected == NULL) return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (m_Connected == NULL) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                          double dRate) {
    if (m_Connected == NULL) return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

HRESULT CBaseOutputPin::Active() {
    if (m_pAllocator == NULL) return VFW_E_NO_ALLOCATOR;
    // Buffers are committed when streaming starts and decommitted in Inactive.
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    m_bRunTimeError = false;
    if (m_pAllocator == NULL) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

STDMETHODIMP CBaseOutputPin::EndOfStream() {
    // An output pin refuses these: they are calls made on input pins.
    return E_UNEXPECTED;
}
STDMETHODIMP CBaseOutputPin::BeginFlush() {
    return E_UNEXPECTED;
}
STDMETHODIMP CBaseOutputPin::EndFlush() {
    return E_UNEXPECTED;
}
