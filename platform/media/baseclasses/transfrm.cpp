// CTransformFilter and its pins.
#include "streams.h"
#include <cstddef>
#include <cwchar>

// The pin uses the filter's m_csFilter as its object lock, so pin and filter state changes are
// serialised by one lock.
CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter,
                                       HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

// The id here matches the one FindPin looks for.
STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id) {
    return AMGetWideString(L"In", Id);
}

// The filter's own hook can veto first; the base check runs only when the filter accepts the peer.
HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

// The filter hears of the disconnection before the base class clears the pin's connection state.
HRESULT CTransformInputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

// Only S_OK passes the filter's test; any other value, S_FALSE included, is returned unchanged.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* mtIn) {
    HRESULT hr = m_pTransformFilter->CheckInputType(mtIn);
    if (S_OK != hr) return hr;
    // A reconnection of the input must still suit the connected output.
    CTransformOutputPin* pOut = m_pTransformFilter->m_pOutput;
    if (pOut && pOut->IsConnected())
        return m_pTransformFilter->CheckTransform(mtIn, &pOut->CurrentMediaType());
    return hr;
}

// The base class stores the type first, so the filter's hook only sees types that were actually
// accepted.
HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
    HRESULT hr = CBasePin::SetMediaType(mt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

// m_csReceive serialises samples with EndOfStream and with Stop, which takes the same lock to wait
// for a sample in progress. The base Receive checks the streaming state and fills SampleProps,
// which the filter's Receive then reads.
STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
    CAutoLock lck(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (S_OK == hr) hr = m_pTransformFilter->Receive(pSample);
    return hr;
}

// Holding the receive lock keeps end of stream from overtaking a sample still being processed;
// CheckStreaming refuses it when the pin is not streaming.
STDMETHODIMP CTransformInputPin::EndOfStream() {
    CAutoLock lck(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (S_OK == hr) hr = m_pTransformFilter->EndOfStream();
    return hr;
}

// Takes the filter lock rather than the receive lock, so it does not wait for a Receive in
// progress. The base class enters the flushing state before the flush goes downstream.
STDMETHODIMP CTransformInputPin::BeginFlush() {
    CAutoLock lck(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* pOut = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !pOut || !pOut->IsConnected()) return VFW_E_NOT_CONNECTED;
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lck(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* pOut = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !pOut || !pOut->IsConnected()) return VFW_E_NOT_CONNECTED;
    // The reverse order of BeginFlush: downstream leaves flushing first, and only then does the
    // base class accept samples again.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                            double dRate) {
    // The base class's result is ignored; only the downstream delivery decides the return value.
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

// m_pPosition stays null until someone asks for a seeking interface.
CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter,
                                         HRESULT* phr, LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter), m_pPosition(NULL) {}

CTransformOutputPin::~CTransformOutputPin() {
    // Drops the reference taken when the pass-through was created in NonDelegatingQueryInterface.
    if (m_pPosition) m_pPosition->Release();
}

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        // The pin lock keeps two threads from each creating a pass-through; it is created once, on
        // the first seeking request, and forwards seeking to the input pin.
        CAutoLock lck(m_pLock);
        if (m_pPosition == NULL) {
            // Aggregated by this pin: the pass-through answers as the pin.
            HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, (IPin*)m_pTransformFilter->m_pInput,
                                           &m_pPosition);
            if (FAILED(hr)) return hr;
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id) {
    return AMGetWideString(L"Out", Id);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
    CTransformInputPin* pIn = m_pTransformFilter->m_pInput;
    // The output's type is derived from the input's, so the output cannot connect before the input
    // has.
    if (!pIn || !pIn->IsConnected()) return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mtOut) {
    CTransformInputPin* pIn = m_pTransformFilter->m_pInput;
    // Every candidate output type is judged by CheckTransform against the type now on the input.
    if (!pIn || !pIn->IsConnected()) return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&pIn->CurrentMediaType(), mtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    // Buffer sizes depend on the transform, so the filter decides them.
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CTransformInputPin* pIn = m_pTransformFilter->m_pInput;
    // Nothing to offer until the input type is known.
    if (!pIn || !pIn->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q) {
    // S_FALSE from AlterQuality means the filter did not handle the message, so it goes upstream
    // through the input pin. Any other value, failures included, stops it here.
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    if (hr != S_FALSE) return hr;
    return m_pTransformFilter->m_pInput->PassNotify(q);
}

// The pins start as null and are created on the first GetPin call.
CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), m_bEOSDelivered(FALSE), m_bSampleSkipped(FALSE),
      m_bQualityChanged(FALSE), m_pInput(NULL), m_pOutput(NULL) {}

CTransformFilter::~CTransformFilter() {
    // The filter owns both pins and deletes them with itself.
    delete m_pInput;
    delete m_pOutput;
}

// Creates both pins on the first call. If either fails, both are deleted and left null, so the
// next call tries again from scratch. Index 0 is the input, 1 the output, and anything else gives
// null.
CBasePin* CTransformFilter::GetPin(int n) {
    if (m_pInput == NULL) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow)
            CTransformInputPin(NAME("Transform input pin"), this, &hr, L"XForm In");
        if (m_pInput == NULL || FAILED(hr)) {
            delete m_pInput;
            m_pInput = NULL;
            return NULL;
        }
        m_pOutput = new (std::nothrow)
            CTransformOutputPin(NAME("Transform output pin"), this, &hr, L"XForm Out");
        if (m_pOutput == NULL || FAILED(hr)) {
            delete m_pInput;
            m_pInput = NULL;
            delete m_pOutput;
            m_pOutput = NULL;
            return NULL;
        }
    }
    if (n == 0) return m_pInput;
    if (n == 1) return m_pOutput;
    return NULL;
}

STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    *ppPin = NULL;
    // The ids are the ones the pins report from QueryId. A null from GetPin can only mean pin
    // creation failed, hence E_OUTOFMEMORY. The returned pin carries a reference the caller must
    // release.
    if (std::wcscmp(Id, L"In") == 0)
        *ppPin = GetPin(0);
    else if (std::wcscmp(Id, L"Out") == 0)
        *ppPin = GetPin(1);
    else
        return VFW_E_NOT_FOUND;
    if (*ppPin == NULL) return E_OUTOFMEMORY;
    (*ppPin)->AddRef();
    return NOERROR;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lck1(&m_csFilter);
    if (m_State == State_Stopped) return NOERROR;
    // With either side unconnected, Pause never calls StartStreaming, so only the state and the
    // end-of-stream flag are reset.
    if (m_pInput == NULL || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return NOERROR;
    }
    // Decommitting the input allocator first makes upstream's next
    // GetBuffer fail, so no new sample starts; then wait for the one in
    // progress by taking the receive lock.
    m_pInput->Inactive();
    CAutoLock lck2(&m_csReceive);
    // Once the receive lock is held no Receive is delivering, so the output can be deactivated
    // without cutting a delivery short.
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    // The state changes only if StopStreaming succeeds. On failure both pins are already inactive,
    // but the filter keeps its old state.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lck(&m_csFilter);
    HRESULT hr = NOERROR;
    if (m_State == State_Paused) {
        // nothing changes
    } else if (m_pInput == NULL || !m_pInput->IsConnected()) {
        // Nothing will ever arrive: tell downstream the stream is over, once.
        if (m_pOutput && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // Streaming is started only when coming from Stopped, not from Running, and under the
        // receive lock so it cannot overlap a Receive.
        if (m_State == State_Stopped) {
            CAutoLock lck2(&m_csReceive);
            hr = StartStreaming();
        }
        // The base class changes the state only after StartStreaming has succeeded.
        if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    }
    // Reset on every call, the failure paths included, so a new run begins without a pending skip
    // and can report a quality change once again.
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) {
    // A filter that does not override this gets E_UNEXPECTED through DeliverTransformed, and no
    // sample is delivered.
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample,
                                                 IMediaSample** ppOutSample) {
    *ppOutSample = NULL;
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // AM_GBF_PREVFRAMESKIPPED tells the allocator the last frame was dropped; AM_GBF_NOTASYNCPOINT
    // is added whenever the input sample is not a splice point.
    DWORD dwFlags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) dwFlags |= AM_GBF_NOTASYNCPOINT;
    IMediaSample* pOutSample = NULL;
    // Start and stop times are offered to the allocator only when their valid flags are set on the
    // input.
    HRESULT hr = m_pOutput->GetDeliveryBuffer(
        &pOutSample, (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &pProps->tStart : NULL,
        (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : NULL, dwFlags);
    if (FAILED(hr)) return hr;

    IMediaSample2* pOutSample2 = NULL;
    if (SUCCEEDED(pOutSample->QueryInterface(IID_IMediaSample2, (void**)&pOutSample2))) {
        // Everything up to the stream id; the output keeps its own buffer
        // length and its own type-changed state.
        const DWORD cb = (DWORD)offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
        AM_SAMPLE2_PROPERTIES outProps;
        hr = pOutSample2->GetProperties(cb, (BYTE*)&outProps);
        if (SUCCEEDED(hr)) {
            outProps.dwTypeSpecificFlags = pProps->dwTypeSpecificFlags;
            // Example: output flags TYPECHANGED and input flags SPLICEPOINT|TIMEVALID|TYPECHANGED
            // give TYPECHANGED from the output plus SPLICEPOINT|TIMEVALID from the input.
            outProps.dwSampleFlags = (outProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) |
                                     (pProps->dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
            outProps.tStart = pProps->tStart;
            outProps.tStop = pProps->tStop;
            // cbData tells SetProperties how many leading bytes of the structure are filled in.
            outProps.cbData = cb;
            hr = pOutSample2->SetProperties(cb, (const BYTE*)&outProps);
        }
        pOutSample2->Release();
        // On failure the output sample is released here, so the caller gets null and has nothing
        // to release.
        if (FAILED(hr)) {
            pOutSample->Release();
            return hr;
        }
    } else {
        // Without IMediaSample2 only the times and three flags are carried over; type-specific
        // flags are not.
        if (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID)
            pOutSample->SetTime(&pProps->tStart, &pProps->tStop);
        if (pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) pOutSample->SetSyncPoint(TRUE);
        if (pProps->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) pOutSample->SetDiscontinuity(TRUE);
        if (pProps->dwSampleFlags & AM_SAMPLE_PREROLL) pOutSample->SetPreroll(TRUE);
    }
    // A discontinuity restarts the stream: the skip is no longer news.
    if (pProps->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) m_bSampleSkipped = FALSE;

    LONGLONG mediaStart, mediaEnd;
    // The media time is copied only when the input sample has one.
    if (pSample->GetMediaTime(&mediaStart, &mediaEnd) == NOERROR)
        pOutSample->SetMediaTime(&mediaStart, &mediaEnd);
    *ppOutSample = pOutSample;
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // Control samples of other streams go through untouched.
    if (pProps->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    IMediaSample* pOutSample = NULL;
    HRESULT hr = InitializeOutputSample(pSample, &pOutSample);
    // When no output buffer can be had, the error goes back upstream and Transform is never
    // called.
    if (FAILED(hr)) return hr;
    hr = DeliverTransformed(Transform(pSample, pOutSample), pOutSample);
    // Released whether or not delivery succeeded; this method held the only reference it took.
    pOutSample->Release();
    return hr;
}

// NOERROR delivers the sample and clears the skip flag. S_FALSE drops it. Any other value, other
// success codes included, is returned without delivering.
HRESULT CTransformFilter::DeliverTransformed(HRESULT hrTransform, IMediaSample* pSample) {
    if (hrTransform == NOERROR) {
        m_bSampleSkipped = FALSE;
        return m_pOutput->Deliver(pSample);
    }
    if (hrTransform != S_FALSE) return hrTransform;
    // Dropped for quality: the next output buffer is asked for with
    // AM_GBF_PREVFRAMESKIPPED, and the graph hears once that quality
    // changed.
    m_bSampleSkipped = TRUE;
    // m_bQualityChanged is cleared only in Pause, so EC_QUALITY_CHANGE is sent at most once per
    // pause.
    if (!m_bQualityChanged) {
        NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
        m_bQualityChanged = TRUE;
    }
    // A dropped sample still reports success, so upstream keeps sending.
    return NOERROR;
}

HRESULT CTransformFilter::EndOfStream() {
    // Before the pins exist there is nothing downstream, and end of stream counts as done; the
    // flush and segment methods below follow the same rule.
    if (m_pOutput == NULL) return NOERROR;
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
    if (m_pOutput == NULL) return NOERROR;
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
    if (m_pOutput == NULL) return NOERROR;
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (m_pOutput == NULL) return NOERROR;
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}
