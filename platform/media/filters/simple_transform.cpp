/*
 * Provides a one-in, one-out filter skeleton. A derived class supplies checkInput, outputTypes,
 * outputBufferSize and transform, and can add drain, reset and inputConnected. Samples on the
 * input pin go to transform under receiveLock_, and end of stream, flushes and new segments are
 * forwarded through the output pin. The output's offered types and buffer size are derived from
 * the input's connected type, so the input must connect first, and breaking the input connection
 * also disconnects the output. Stop and EndFlush call reset under receiveLock_, so it never
 * overlaps transform.
 */
#include "simple_transform.h"

#include <algorithm>

namespace kv::filters {

// ---- input ----

CTransformInput::CTransformInput(CSimpleTransform* filter, CCritSec* lock, HRESULT* phr,
                                 LPCWSTR name)
    : CBaseInputPin(NAME("Transform input"), filter, lock, phr, name), filter_(filter) {}

HRESULT CTransformInput::CheckMediaType(const CMediaType* type) {
    return filter_->checkInput(*type);
}

HRESULT CTransformInput::CompleteConnect(IPin* pin) {
    const HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    // A failure from inputConnected refuses the connection even though the base accepted it.
    return FAILED(hr) ? hr : filter_->inputConnected(m_mt);
}

HRESULT CTransformInput::BreakConnect() {
    CTransformOutput* output = filter_->output();
    // Both ends of the output connection are dropped, since the output's types depend on the input
    // type that is going away.
    if (IPin* peer = output->GetConnected()) {
        peer->Disconnect();
        output->Disconnect();
    }
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP CTransformInput::Receive(IMediaSample* sample) {
    CAutoLock hold(filter_->receiveLock());
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    // With the output unconnected, samples are accepted and discarded with S_OK, so upstream keeps
    // streaming.
    if (!filter_->output()->IsConnected()) return S_OK;
    return filter_->transform(sample);
}

STDMETHODIMP CTransformInput::EndOfStream() {
    CAutoLock hold(filter_->receiveLock());
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // drain runs under the receive lock before end of stream is passed on, so samples it delivers
    // go ahead of it.
    filter_->drain();
    return filter_->output()->IsConnected() ? filter_->output()->DeliverEndOfStream() : S_OK;
}

STDMETHODIMP CTransformInput::BeginFlush() {
    CAutoLock hold(m_pLock);
    // The base flush runs first, so the input refuses new samples before downstream is told to
    // flush.
    CBaseInputPin::BeginFlush();
    return filter_->output()->IsConnected() ? filter_->output()->DeliverBeginFlush() : S_OK;
}

STDMETHODIMP CTransformInput::EndFlush() {
    CAutoLock hold(m_pLock);
    {
        // Waits for any transform in progress before reset clears the derived filter's state.
        CAutoLock streaming(filter_->receiveLock());
        filter_->reset();
    }
    // Downstream leaves the flush only after reset, and before this input accepts samples again.
    if (filter_->output()->IsConnected()) filter_->output()->DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInput::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBasePin::NewSegment(start, stop, rate);
    return filter_->output()->IsConnected()
               ? filter_->output()->DeliverNewSegment(start, stop, rate)
               : S_OK;
}

// ---- output ----

CTransformOutput::CTransformOutput(CSimpleTransform* filter, CCritSec* lock, HRESULT* phr,
                                   LPCWSTR name)
    : CBaseOutputPin(NAME("Transform output"), filter, lock, phr, name), filter_(filter) {}

HRESULT CTransformOutput::CheckConnect(IPin* pin) {
    // The output refuses any connection until the input is connected.
    if (!filter_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutput::CheckMediaType(const CMediaType* type) {
    if (!filter_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    // Each offered type is compared to the proposed one with CMediaType equality.
    for (const CMediaType& offered : filter_->outputTypes(filter_->input()->CurrentMediaType()))
        if (offered == *type) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTransformOutput::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (!filter_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    const std::vector<CMediaType> offered =
        filter_->outputTypes(filter_->input()->CurrentMediaType());
    // A position past the list ends enumeration with VFW_S_NO_MORE_ITEMS.
    if (position >= static_cast<int>(offered.size())) return VFW_S_NO_MORE_ITEMS;
    *type = offered[static_cast<size_t>(position)];
    return S_OK;
}

HRESULT CTransformOutput::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES wanted = *request, actual{}, upstream{};
    IMemAllocator* inputAllocator = nullptr;
    // Without an input allocator, upstream.cbBuffer stays 0 and outputBufferSize receives 0.
    if (SUCCEEDED(filter_->input()->GetAllocator(&inputAllocator))) {
        inputAllocator->GetProperties(&upstream);
        inputAllocator->Release();
    }
    // Example: a request for 1 buffer, 0 bytes, alignment 0, with outputBufferSize returning
    // 614,400, becomes 3 buffers of 614,400 bytes aligned to 1.
    wanted.cBuffers = std::max<LONG>(wanted.cBuffers, 3);
    wanted.cbBuffer = std::max(wanted.cbBuffer, filter_->outputBufferSize(m_mt, upstream.cbBuffer));
    wanted.cbAlign = std::max<LONG>(wanted.cbAlign, 1);
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than asked; buffers smaller than needed refuse the connection.
    return actual.cbBuffer >= wanted.cbBuffer ? S_OK : E_FAIL;
}

// ---- filter ----

CSimpleTransform::CSimpleTransform(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid, LPCWSTR inputName,
                                   LPCWSTR outputName, HRESULT* phr)
    : CBaseFilter(name, outer, &lock_, clsid, phr) {
    // Both pins share the filter's lock_.
    input_ = new CTransformInput(this, &lock_, phr, inputName);
    output_ = new CTransformOutput(this, &lock_, phr, outputName);
}

CSimpleTransform::~CSimpleTransform() {
    delete output_;
    delete input_;
}

CBasePin* CSimpleTransform::GetPin(int n) {
    // Index 0 is the input, 1 the output; anything else is null.
    return n == 0 ? static_cast<CBasePin*>(input_) : n == 1 ? output_ : nullptr;
}

STDMETHODIMP CSimpleTransform::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    // Waits for a transform in progress before reset.
    CAutoLock streaming(&receiveLock_);
    reset();
    return hr;
}

} // namespace kv::filters
