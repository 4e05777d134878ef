/*
 * Implements the tee. The input pin copies each sample into a buffer of every connected output and
 * queues it there, and each output's own thread delivers its queue downstream, so branches proceed
 * independently. Receive and EndOfStream are serialized by the receive lock and work on a snapshot
 * of the connected outputs. That snapshot is taken under a list-only mutex, so the streaming
 * thread never waits on the filter lock. Flush and stop reach every output: its queue is emptied,
 * downstream is flushed, and on stop its thread is joined.
 */
#include "inf_tee.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kv::filters {

namespace {
// Buffers per branch: the queue a slow branch may fill before it holds up
// the others.
constexpr LONG kBranchBuffers = 4;
} // namespace

// ---- input ----

CTeeInputPin::CTeeInputPin(CInfTee* tee, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(NAME("Tee input"), tee, lock, phr, L"Input"), tee_(tee) {}

// With no branch connected, any type is accepted; otherwise every connected branch's peer must
// accept it too.
HRESULT CTeeInputPin::CheckMediaType(const CMediaType* type) {
    // Whatever the connected branches can take as well.
    for (CTeeOutputPin* output : tee_->connectedOutputs())
        if (output->GetConnected()->QueryAccept(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CTeeInputPin::BreakConnect() {
    // Branches cannot outlive the type they were connected with.
    for (CTeeOutputPin* output : tee_->connectedOutputs()) {
        output->GetConnected()->Disconnect();
        output->Disconnect();
    }
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP CTeeInputPin::Receive(IMediaSample* sample) {
    CAutoLock hold(tee_->receiveLock());
    // The base check refuses samples while flushing or not streaming. Its result is passed back
    // before anything is copied.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    // Each enqueue may block while that branch's buffers are all in use.
    for (CTeeOutputPin* output : tee_->connectedOutputs())
        output->enqueue(sample);
    return S_OK;
}

STDMETHODIMP CTeeInputPin::EndOfStream() {
    CAutoLock hold(tee_->receiveLock());
    // End of stream is queued as a null marker rather than sent at once, so each branch delivers
    // it after the samples already ahead of it.
    for (CTeeOutputPin* output : tee_->connectedOutputs())
        output->enqueueEndOfStream();
    return S_OK;
}

STDMETHODIMP CTeeInputPin::BeginFlush() {
    CAutoLock hold(m_pLock);
    // The base state is set first so new samples are refused. Then each branch drops its queue and
    // passes the flush on.
    CBaseInputPin::BeginFlush();
    for (CTeeOutputPin* output : tee_->connectedOutputs())
        output->beginFlush();
    return S_OK;
}

STDMETHODIMP CTeeInputPin::EndFlush() {
    CAutoLock hold(m_pLock);
    // This is the reverse of BeginFlush: the branches leave flushing before the input takes
    // samples again.
    for (CTeeOutputPin* output : tee_->connectedOutputs())
        output->endFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTeeInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBasePin::NewSegment(start, stop, rate);
    // The new segment goes straight downstream, not through the queues.
    for (CTeeOutputPin* output : tee_->connectedOutputs())
        output->DeliverNewSegment(start, stop, rate);
    return S_OK;
}

// ---- outputs ----

CTeeOutputPin::CTeeOutputPin(CInfTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseOutputPin(NAME("Tee output"), tee, lock, phr, name), tee_(tee) {}

CTeeOutputPin::~CTeeOutputPin() {
    stopThread();
}

HRESULT CTeeOutputPin::CheckConnect(IPin* pin) {
    // An output has no type to offer until the input is connected.
    if (!tee_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTeeOutputPin::CheckMediaType(const CMediaType* type) {
    if (!tee_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    // Only the exact type of the input connection passes.
    return *type == tee_->input()->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTeeOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (!tee_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    // Exactly one type is offered, at position 0.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = tee_->input()->CurrentMediaType();
    return S_OK;
}

HRESULT CTeeOutputPin::CompleteConnect(IPin* pin) {
    const HRESULT hr = CBaseOutputPin::CompleteConnect(pin);
    // A successful connection may add the next output pin.
    if (SUCCEEDED(hr)) tee_->outputConnected(this);
    return hr;
}

HRESULT CTeeOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES wanted = *request, actual{}, upstream{};
    // The buffer size is the largest of the type's sample size, the upstream allocator's buffer
    // size and 1. For example, a request for 1 buffer, with an upstream buffer of 614400 bytes and
    // a sample size of 0, asks for 4 buffers of 614400 bytes. An allocator that grants less fails
    // the connection.
    LONG size = static_cast<LONG>(m_mt.GetSampleSize());
    IMemAllocator* inputAllocator = nullptr;
    if (SUCCEEDED(tee_->input()->GetAllocator(&inputAllocator))) {
        if (SUCCEEDED(inputAllocator->GetProperties(&upstream)))
            size = std::max(size, upstream.cbBuffer);
        inputAllocator->Release();
    }
    // At least kBranchBuffers buffers are asked for, and their number bounds how far this branch's
    // queue can run ahead.
    wanted.cBuffers = std::max(wanted.cBuffers, kBranchBuffers);
    wanted.cbBuffer = std::max(wanted.cbBuffer, std::max<LONG>(size, 1));
    wanted.cbAlign = std::max<LONG>(wanted.cbAlign, 1);
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer >= wanted.cbBuffer ? S_OK : E_FAIL;
}

HRESULT CTeeOutputPin::Active() {
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> hold(queueLock_);
    // stopping_ is cleared so an output made active again delivers once more. An existing joinable
    // thread is never started twice.
    stopping_ = false;
    if (!thread_.joinable()) thread_ = std::thread([this] { deliveryLoop(); });
    return hr;
}

void CTeeOutputPin::stopThread() {
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        // Queued copies are released under the lock, so the woken thread sees stopping_ and exits
        // without delivering them. Null markers hold no reference.
        stopping_ = true;
        for (IMediaSample* sample : queue_)
            if (sample) sample->Release();
        queue_.clear();
        queueChanged_.notify_all();
    }
    // The join happens outside the lock, because the delivery loop needs that lock to wake up.
    if (thread_.joinable()) thread_.join();
}

HRESULT CTeeOutputPin::Inactive() {
    // Release a renderer holding our thread, and the input thread waiting
    // for one of our buffers, before waiting for the thread.
    const bool running = thread_.joinable();
    if (running) DeliverBeginFlush();
    const HRESULT hr = CBaseOutputPin::Inactive();
    stopThread();
    if (running) DeliverEndFlush();
    return hr;
}

HRESULT CTeeOutputPin::enqueue(IMediaSample* sample) {
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        // Checked before GetDeliveryBuffer, so a flushing or stopping branch never waits for a
        // buffer.
        if (flushing_ || stopping_) return S_FALSE;
    }
    IMediaSample* copy = nullptr;
    HRESULT hr = GetDeliveryBuffer(&copy, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE *from = nullptr, *to = nullptr;
    sample->GetPointer(&from);
    copy->GetPointer(&to);
    // The length is clamped to the copy's size, and a negative length copies nothing.
    const LONG length = std::min(sample->GetActualDataLength(), copy->GetSize());
    std::memcpy(to, from, static_cast<size_t>(std::max<LONG>(length, 0)));
    copy->SetActualDataLength(length);
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timed = sample->GetTime(&start, &stop);
    // S_OK carries both times and VFW_S_NO_STOP_TIME only the start; any other result leaves the
    // copy untimed.
    if (timed == S_OK || timed == VFW_S_NO_STOP_TIME)
        copy->SetTime(&start, timed == S_OK ? &stop : nullptr);
    copy->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    copy->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    copy->SetPreroll(sample->IsPreroll() == S_OK);
    std::lock_guard<std::mutex> hold(queueLock_);
    // Checked again, because a flush or stop may have begun while this thread waited for a buffer
    // or copied. The copy is then dropped.
    if (flushing_ || stopping_) {
        copy->Release();
        return S_FALSE;
    }
    queue_.push_back(copy);
    queueChanged_.notify_all();
    return S_OK;
}

void CTeeOutputPin::enqueueEndOfStream() {
    std::lock_guard<std::mutex> hold(queueLock_);
    // End of stream is dropped while flushing or stopping, like samples.
    if (flushing_ || stopping_) return;
    queue_.push_back(nullptr);
    queueChanged_.notify_all();
}

void CTeeOutputPin::beginFlush() {
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        // The flag is set before the queue is emptied, so enqueue drops anything arriving
        // meanwhile. endFlush clears it only after downstream has ended its flush.
        flushing_ = true;
        for (IMediaSample* sample : queue_)
            if (sample) sample->Release();
        queue_.clear();
        queueChanged_.notify_all();
    }
    DeliverBeginFlush();
}

void CTeeOutputPin::endFlush() {
    DeliverEndFlush();
    std::lock_guard<std::mutex> hold(queueLock_);
    flushing_ = false;
}

void CTeeOutputPin::deliveryLoop() {
    // refused lasts only as long as this thread. The next Active starts a new thread that delivers
    // again.
    bool refused = false;
    for (;;) {
        IMediaSample* sample = nullptr;
        {
            std::unique_lock<std::mutex> hold(queueLock_);
            queueChanged_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over a non-empty queue, because stopThread has already released what
            // was left.
            if (stopping_) return;
            sample = queue_.front();
            queue_.pop_front();
        }
        if (!sample) {
            // A branch that refused samples still receives the end of stream.
            DeliverEndOfStream();
            continue;
        }
        // A branch that refused keeps draining its queue so the input never
        // waits for it.
        if (!refused && Deliver(sample) != S_OK) refused = true;
        sample->Release();
    }
}

// ---- filter ----

CUnknown* WINAPI CInfTee::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CInfTee(outer, phr);
}

CInfTee::CInfTee(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("Infinite Pin Tee"), outer, &lock_, CLSID_InfTee, phr) {
    input_ = new CTeeInputPin(this, &lock_, phr);
    outputs_.push_back(new CTeeOutputPin(this, &lock_, phr, L"Output1"));
}

CInfTee::~CInfTee() {
    // Outputs are deleted first; each destructor stops and joins its delivery thread.
    for (CTeeOutputPin* output : outputs_)
        delete output;
    delete input_;
}

int CInfTee::GetPinCount() {
    CAutoLock hold(&lock_);
    return 1 + static_cast<int>(outputs_.size());
}

CBasePin* CInfTee::GetPin(int n) {
    CAutoLock hold(&lock_);
    if (n == 0) return input_;
    // Pin 0 is the input, and pins 1 to n are the outputs in creation order.
    if (n < 1 || n > static_cast<int>(outputs_.size())) return nullptr;
    return outputs_[static_cast<size_t>(n - 1)];
}

void CInfTee::outputConnected(CTeeOutputPin* pin) {
    CAutoLock hold(&lock_);
    // Only connecting the newest output adds a pin, so reconnecting an earlier one adds nothing.
    // With Output1 alone, the size is 1 and the new pin is Output2.
    if (pin != outputs_.back()) return;
    HRESULT hr = S_OK;
    const std::wstring name = L"Output" + std::to_wstring(outputs_.size() + 1);
    auto* next = new CTeeOutputPin(this, &lock_, &hr, name.c_str());
    // The list also changes under outputsLock_, so a streaming thread taking a snapshot sees it
    // whole.
    std::lock_guard<std::mutex> list(outputsLock_);
    outputs_.push_back(next);
    // Tells pin enumerators that the set of pins has changed.
    IncrementPinVersion();
}

std::vector<CTeeOutputPin*> CInfTee::connectedOutputs() {
    std::lock_guard<std::mutex> list(outputsLock_);
    // The result is a copy, so callers iterate without holding the list mutex.
    std::vector<CTeeOutputPin*> connected;
    for (CTeeOutputPin* output : outputs_)
        if (output->IsConnected()) connected.push_back(output);
    return connected;
}

} // namespace kv::filters
