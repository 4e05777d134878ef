// CTransInPlaceFilter and its pins.
#include "streams.h"
#include <cstring>

// m_pTIPFilter is the same filter as the base's pointer, typed so that OutputPin and InputPin can
// be reached.
CTransInPlaceInputPin::CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter,
                                             HRESULT* phr, LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter) {}

// Data leaves with the type it arrived with, so the input offers the types of the downstream peer.
// With no downstream peer there is nothing to offer.
STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = NULL;
    IPin* pPeer = m_pTIPFilter->OutputPin()->GetConnected();
    if (!pPeer) return VFW_E_NOT_CONNECTED;
    return pPeer->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    IPin* pPeer = m_pTIPFilter->OutputPin()->GetConnected();
    // The same type flows out, so the downstream peer must accept it too; with no downstream peer,
    // whatever the filter accepts is enough.
    return pPeer ? pPeer->QueryAccept(pmt) : S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    CheckPointer(ppAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    CTransInPlaceOutputPin* pOut = m_pTIPFilter->OutputPin();
    // Before the output connects, the base class supplies the pin's own allocator.
    if (!pOut->IsConnected()) return CTransformInputPin::GetAllocator(ppAllocator);
    // Proposing downstream's allocator lets upstream fill buffers that can be passed on without a
    // copy; the output pin records it as its own.
    HRESULT hr = pOut->ConnectedIMemInputPin()->GetAllocator(ppAllocator);
    if (SUCCEEDED(hr)) pOut->SetAllocator(*ppAllocator);
    return hr;
}

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    CheckPointer(pAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    CTransInPlaceOutputPin* pOut = m_pTIPFilter->OutputPin();
    // With no downstream peer, only the base class bookkeeping is done.
    if (!pOut->IsConnected()) return CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);

    HRESULT hr = S_OK;
    if (bReadOnly && m_pTIPFilter->m_bModifiesData) {
        // Upstream's samples must not be written: the output needs buffers
        // of its own, as large and as many.
        IMemAllocator* pOutAlloc = pOut->PeekAllocator();
        // The allocator upstream is using can never become the output's, or the filter would write
        // into read-only samples.
        if (pOutAlloc == pAllocator) pOutAlloc = NULL;
        if (pOutAlloc) {
            pOutAlloc->AddRef();
        } else {
            hr = pOut->ConnectedIMemInputPin()->GetAllocator(&pOutAlloc);
            if (SUCCEEDED(hr) && pOutAlloc == pAllocator) {
                // Downstream hands back the very allocator we must not share.
                pOutAlloc->Release();
                pOutAlloc = NULL;
                hr = E_FAIL;
            }
            // InitAllocator is the last resort, used when downstream offers none or offers only
            // the shared one.
            if (FAILED(hr)) hr = pOut->InitAllocator(&pOutAlloc);
        }
        ALLOCATOR_PROPERTIES props, actual;
        if (SUCCEEDED(hr)) hr = pAllocator->GetProperties(&props);
        if (SUCCEEDED(hr)) hr = pOutAlloc->SetProperties(&props, &actual);
        // The output needs at least the upstream count and size, because Copy fails on a sample
        // larger than its destination. Example: upstream 4 buffers of 65536 bytes and actual 3
        // buffers gives E_FAIL.
        if (SUCCEEDED(hr) && (props.cBuffers > actual.cBuffers || props.cbBuffer > actual.cbBuffer))
            hr = E_FAIL;
        // Downstream gets writable buffers, because Copy fills them and the filter may then modify
        // them.
        if (SUCCEEDED(hr)) hr = pOut->ConnectedIMemInputPin()->NotifyAllocator(pOutAlloc, FALSE);
        if (SUCCEEDED(hr)) pOut->SetAllocator(pOutAlloc);
        // Drops the local reference; SetAllocator took its own.
        if (pOutAlloc) pOutAlloc->Release();
    } else {
        // The buffers are shared straight through, so downstream gets the same allocator and the
        // same read-only flag.
        hr = pOut->ConnectedIMemInputPin()->NotifyAllocator(pAllocator, bReadOnly);
        if (SUCCEEDED(hr)) pOut->SetAllocator(pAllocator);
    }
    // The input's own record is updated only after the downstream side is settled; on failure it
    // is left as it was.
    if (FAILED(hr)) return hr;
    return CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    CTransInPlaceOutputPin* pOut = m_pTIPFilter->OutputPin();
    // Passes downstream's requirements upstream; with no downstream peer there are none to give.
    if (!pOut->IsConnected()) return E_NOTIMPL;
    return pOut->ConnectedIMemInputPin()->GetAllocatorRequirements(pProps);
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter,
                                               HRESULT* phr, LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter) {}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = NULL;
    // The mirror of the input pin: the output offers the upstream peer's types.
    IPin* pPeer = m_pTIPFilter->InputPin()->GetConnected();
    if (!pPeer) return VFW_E_NOT_CONNECTED;
    return pPeer->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt) {
    // Uses CheckInputType because the output type must be one the input side would take; the
    // upstream peer must also accept it.
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    IPin* pPeer = m_pTIPFilter->InputPin()->GetConnected();
    return pPeer ? pPeer->QueryAccept(pmt) : S_OK;
}

// Reuses the input's allocator when there is one and sharing is allowed. If downstream refuses it,
// the base class negotiates a separate allocator, and Receive will then copy.
HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    *ppAlloc = NULL;
    CTransInPlaceInputPin* pIn = m_pTIPFilter->InputPin();
    IMemAllocator* pShared = pIn->PeekAllocator();
    // Sharing read-only samples is only allowed to a filter that does not write.
    if (pShared && !(pIn->ReadOnly() && m_pTIPFilter->m_bModifiesData)) {
        HRESULT hr = pPin->NotifyAllocator(pShared, pIn->ReadOnly());
        if (SUCCEEDED(hr)) {
            // The caller receives a reference of its own.
            pShared->AddRef();
            *ppAlloc = pShared;
            return NOERROR;
        }
    }
    return CTransformOutputPin::DecideAllocator(pPin, ppAlloc);
}

void CTransInPlaceOutputPin::SetAllocator(IMemAllocator* pAllocator) {
    // AddRef comes before Release, so setting the same allocator again never drops its count to
    // zero. pAllocator must not be null.
    pAllocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = pAllocator;
}

// The HRESULT argument is not used. m_bModifiesData says whether Transform writes into samples,
// which decides whether read-only buffers can be shared.
CTransInPlaceFilter::CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT*,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData) {}

CBasePin* CTransInPlaceFilter::GetPin(int n) {
    if (m_pInput == NULL) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow)
            CTransInPlaceInputPin(NAME("TransInPlace input pin"), this, &hr, L"Input");
        m_pOutput = new (std::nothrow)
            CTransInPlaceOutputPin(NAME("TransInPlace output pin"), this, &hr, L"Output");
        // Both constructors share hr, so a failure in either shows up in this one check, and both
        // pins are dropped together.
        if (!m_pInput || !m_pOutput || FAILED(hr)) {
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

// Starts from the input allocator's properties and raises each one to downstream's request.
// Example: input 2 x 4096 with align 1 and downstream 3 x 1024 with align 16 give 3 x 4096 with
// align 16.
HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* pAlloc,
                                              ALLOCATOR_PROPERTIES* pProperties) {
    ALLOCATOR_PROPERTIES request = {}, actual;
    IMemAllocator* pInAlloc = InputPin()->PeekAllocator();
    if (m_pInput->IsConnected() && pInAlloc) {
        HRESULT hr = pInAlloc->GetProperties(&request);
        if (FAILED(hr)) return hr;
    }
    // What downstream asked for counts too.
    if (pProperties->cBuffers > request.cBuffers) request.cBuffers = pProperties->cBuffers;
    if (pProperties->cbBuffer > request.cbBuffer) request.cbBuffer = pProperties->cbBuffer;
    if (pProperties->cbAlign > request.cbAlign) request.cbAlign = pProperties->cbAlign;
    // With nothing known from either side, at least one buffer of one byte is asked for.
    if (request.cBuffers < 1) request.cBuffers = 1;
    if (request.cbBuffer < 1) request.cbBuffer = 1;
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // Getting more than asked for is fine; less means samples might not fit, so it fails.
    if (actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer) return E_FAIL;
    return NOERROR;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin*) {
    // Reconnection is needed only once both sides are connected and their types differ.
    if (!m_pInput->IsConnected() || !m_pOutput->IsConnected()) return NOERROR;
    if (m_pInput->CurrentMediaType() == m_pOutput->CurrentMediaType()) return NOERROR;
    // The side connected earlier follows the type of the one just connected.
    if (dir == PINDIR_INPUT) return ReconnectPin(m_pOutput, &m_pInput->CurrentMediaType());
    return ReconnectPin(m_pInput, &m_pOutput->CurrentMediaType());
}

// Returns a new sample whose reference the caller must release, or NULL on any failure.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* pSource) {
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    DWORD dwFlags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) dwFlags |= AM_GBF_NOTASYNCPOINT;
    IMediaSample* pDest = NULL;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(
        &pDest, (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &pProps->tStart : NULL,
        (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : NULL, dwFlags);
    if (FAILED(hr)) return NULL;

    LONG lSourceSize = pSource->GetActualDataLength();
    // A source too big for the destination buffer fails the copy rather than truncating it.
    if (lSourceSize > pDest->GetSize()) {
        pDest->Release();
        return NULL;
    }
    BYTE *pSourceBuffer = NULL, *pDestBuffer = NULL;
    pSource->GetPointer(&pSourceBuffer);
    pDest->GetPointer(&pDestBuffer);
    if (lSourceSize > 0) std::memcpy(pDestBuffer, pSourceBuffer, (size_t)lSourceSize);
    pDest->SetActualDataLength(lSourceSize);

    REFERENCE_TIME tStart, tStop;
    HRESULT hrTime = pSource->GetTime(&tStart, &tStop);
    // NOERROR carries both times, VFW_S_NO_STOP_TIME carries the start only, and any other result
    // sets no time.
    if (hrTime == NOERROR)
        pDest->SetTime(&tStart, &tStop);
    else if (hrTime == VFW_S_NO_STOP_TIME)
        pDest->SetTime(&tStart, NULL);
    pDest->SetSyncPoint(pSource->IsSyncPoint() == S_OK);
    pDest->SetPreroll(pSource->IsPreroll() == S_OK);
    pDest->SetDiscontinuity(pSource->IsDiscontinuity() == S_OK);
    AM_MEDIA_TYPE* pMediaType = NULL;
    // GetMediaType hands back a copy, which is freed here once the destination has its own.
    if (pSource->GetMediaType(&pMediaType) == S_OK) {
        pDest->SetMediaType(pMediaType);
        DeleteMediaType(pMediaType);
    }
    LONGLONG mediaStart, mediaEnd;
    if (pSource->GetMediaTime(&mediaStart, &mediaEnd) == NOERROR)
        pDest->SetMediaTime(&mediaStart, &mediaEnd);
    return pDest;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    if (pProps->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    // With separate allocators, upstream's sample cannot go downstream, so Transform runs on a
    // copy in an output buffer.
    const bool copying = UsingDifferentAllocators();
    if (copying) {
        pSample = Copy(pSample);
        // Any failure to copy is reported as E_UNEXPECTED.
        if (pSample == NULL) return E_UNEXPECTED;
    }
    const HRESULT hr = DeliverTransformed(Transform(pSample), pSample);
    // Only the copy is released here; the original sample belongs to the caller.
    if (copying) pSample->Release();
    return hr;
}
