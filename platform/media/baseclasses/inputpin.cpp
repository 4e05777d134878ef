// CBaseInputPin: the transport side of a connection (IMemInputPin) and the
// checks every received sample goes through.
#include "streams.h"
#include <cstring>

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT), m_pAllocator(NULL),
      m_bReadOnly(FALSE), m_SampleProps() {}

CBaseInputPin::~CBaseInputPin() {
    // Drops the reference the pin holds, taken in GetAllocator or NotifyAllocator.
    if (m_pAllocator) m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMemInputPin) return GetInterface((IMemInputPin*)this, ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    CheckPointer(ppAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    // Created lazily: the pin keeps the reference from the query in m_pAllocator and hands the
    // caller another one below.
    if (m_pAllocator == NULL) {
        HRESULT hr = S_OK;
        auto* pAlloc = new (std::nothrow) CMemAllocator(NAME("Input allocator"), NULL, &hr);
        if (!pAlloc) return E_OUTOFMEMORY;
        hr = pAlloc->NonDelegatingQueryInterface(IID_IMemAllocator, (void**)&m_pAllocator);
        if (FAILED(hr)) {
            // The query failed, so no reference holds the object and it is deleted directly.
            delete pAlloc;
            return hr;
        }
    }
    m_pAllocator->AddRef();
    *ppAllocator = m_pAllocator;
    return NOERROR;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    CheckPointer(pAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    IMemAllocator* pOld = m_pAllocator;
    // AddRef comes before releasing the old one, so passing the current allocator again does not
    // free it.
    pAllocator->AddRef();
    m_pAllocator = pAllocator;
    if (pOld) pOld->Release();
    m_bReadOnly = (BYTE)bReadOnly;
    return NOERROR;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
    // The order sets the reply: while flushing, S_FALSE goes back through Receive, so the sample
    // is dropped without an error code.
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    if (m_bFlushing) return S_FALSE;
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

// A type change must be acceptable to this pin; otherwise the stream cannot
// go on and the graph is told so.
HRESULT CBaseInputPin::CheckTypeChange(const AM_MEDIA_TYPE* pmt) {
    if (pmt && CheckMediaType((const CMediaType*)pmt) == NOERROR) return NOERROR;
    // Set so every later Receive fails with VFW_E_RUNTIME_ERROR until EndFlush or Inactive clears
    // it.
    m_bRunTimeError = true;
    EndOfStream();
    m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
    return VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    CheckPointer(pSample, E_POINTER);
    HRESULT hr = CheckStreaming();
    if (S_OK != hr) return hr;

    IMediaSample2* pSample2 = NULL;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, (void**)&pSample2))) {
        // The properties stay in m_SampleProps after Receive returns.
        hr = pSample2->GetProperties(sizeof(m_SampleProps), (BYTE*)&m_SampleProps);
        pSample2->Release();
        if (FAILED(hr)) return hr;
        if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED)
            return CheckTypeChange(m_SampleProps.pMediaType);
        return NOERROR;
    }

    // A sample without IMediaSample2: assemble the properties one by one.
    std::memset(&m_SampleProps, 0, sizeof(m_SampleProps));
    m_SampleProps.cbData = sizeof(m_SampleProps);
    hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
    if (SUCCEEDED(hr)) {
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
        // GetTime succeeds with a code other than S_OK when only the start time is set, so only
        // NOERROR marks the stop time valid.
        if (hr == NOERROR) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
    }
    if (pSample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    if (pSample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (pSample->IsDiscontinuity() == S_OK)
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    m_SampleProps.lActual = pSample->GetActualDataLength();
    m_SampleProps.cbBuffer = pSample->GetSize();
    pSample->GetPointer(&m_SampleProps.pbBuffer);
    m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
    AM_MEDIA_TYPE* pChanged = NULL;
    if (pSample->GetMediaType(&pChanged) == S_OK) {
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        hr = CheckTypeChange(pChanged);
        // The type from GetMediaType belongs to this caller and is freed after the check.
        DeleteMediaType(pChanged);
        return hr;
    }
    return NOERROR;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                            LONG* nSamplesProcessed) {
    CheckPointer(pSamples, E_POINTER);
    HRESULT hr = S_OK;
    LONG n = 0;
    while (nSamples-- > 0) {
        hr = Receive(pSamples[n]);
        // Stops at the first reply other than S_OK, S_FALSE included; that sample is not counted,
        // so three samples with the second refused report one processed.
        if (hr != S_OK) break;
        n++;
    }
    if (nSamplesProcessed) *nSamplesProcessed = n;
    return hr;
}

// Samples go through Receive on the caller's thread and may wait for
// buffers downstream.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    return S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lck(m_pLock);
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lck(m_pLock);
    m_bFlushing = false;
    // Ending a flush also clears a runtime error, so a stream halted by a bad type change can
    // start again.
    m_bRunTimeError = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::PassNotify(Quality& q) {
    // A quality sink set on the pin takes the message first; otherwise it goes to the connected
    // pin, if that supports IQualityControl.
    if (m_pQSink) return m_pQSink->Notify(m_pFilter, q);
    if (!m_Connected) return VFW_E_NOT_FOUND;
    IQualityControl* pIQC = NULL;
    HRESULT hr = m_Connected->QueryInterface(IID_IQualityControl, (void**)&pIQC);
    if (FAILED(hr)) return VFW_E_NOT_FOUND;
    hr = pIQC->Notify(m_pFilter, q);
    pIQC->Release();
    return hr;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommit comes first, so the allocator stops handing out buffers even if someone else
        // still holds a reference.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // Cleared even when there is no allocator, so the error does not outlast the stop.
    m_bRunTimeError = false;
    if (m_pAllocator == NULL) return VFW_E_NO_ALLOCATOR;
    m_bFlushing = false;
    return m_pAllocator->Decommit();
}
