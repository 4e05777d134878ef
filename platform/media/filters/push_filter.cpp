/*
 * Implements the pins and the streaming thread shared by the pushing filters. Output pins accept
 * only their offered types and size their allocators from those types. deliver obtains one buffer,
 * lets a callback fill it, stamps it and delivers it, and deliverBytes splits larger payloads over
 * several buffers. The filter starts its thread on Pause or Run and, on Stop or destruction, wakes
 * it, flushes downstream and joins it, in an order that keeps the join from waiting on a blocked
 * renderer.
 */
#include "push_filter.h"

#include <algorithm>
#include <cstring>

namespace kv::filters {

// ---- output pin ----

CPushOutputPin::CPushOutputPin(CPushFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                               std::vector<CMediaType> offered, LONG buffers, LONG minBufferBytes)
    : CBaseOutputPin(NAME("Push output pin"), filter, lock, phr, name),
      offered_(std::move(offered)), buffers_(buffers), minBufferBytes_(minBufferBytes) {}

// Only exact matches with an offered type are accepted.
HRESULT CPushOutputPin::CheckMediaType(const CMediaType* type) {
    for (const CMediaType& candidate : offered_)
        if (candidate == *type) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// Positions follow the order of offered_, so the first type is the one proposed first.
HRESULT CPushOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position >= static_cast<int>(offered_.size())) return VFW_S_NO_MORE_ITEMS;
    *type = offered_[static_cast<size_t>(position)];
    return S_OK;
}

HRESULT CPushOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES wanted = *request, actual{};
    wanted.cBuffers = std::max(wanted.cBuffers, buffers_);
    // Buffers are at least as large as the request, the pin's minimum and the connected type's
    // sample size.
    wanted.cbBuffer =
        std::max<LONG>({wanted.cbBuffer, minBufferBytes_, static_cast<LONG>(m_mt.GetSampleSize())});
    wanted.cbAlign = std::max<LONG>(wanted.cbAlign, 1);
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    // Smaller buffers than asked for are refused, because callers fill whole frames into one
    // sample.
    if (actual.cbBuffer < wanted.cbBuffer || actual.cBuffers < 1) return E_FAIL;
    // Kept for deliverBytes, which splits payloads at this size.
    bufferBytes_ = actual.cbBuffer;
    return S_OK;
}

HRESULT CPushOutputPin::deliver(const Fill& fill, const REFERENCE_TIME& start,
                                const REFERENCE_TIME& stop, bool syncPoint) {
    IMediaSample* sample = nullptr;
    // Fails once the allocator is decommitted on Stop, which ends a thread waiting here.
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    const LONG used = fill(buffer, sample->GetSize());
    // A skipped sample is released undelivered and counts as success, so the caller keeps
    // streaming.
    if (used < 0) {
        sample->Release();
        return S_OK;
    }
    sample->SetActualDataLength(used);
    REFERENCE_TIME sampleStart = start, sampleStop = stop;
    sample->SetTime(&sampleStart, &sampleStop);
    sample->SetSyncPoint(syncPoint ? TRUE : FALSE);
    hr = Deliver(sample);
    sample->Release();
    return hr;
}

HRESULT CPushOutputPin::deliverBytes(const BYTE* data, size_t size, REFERENCE_TIME start,
                                     REFERENCE_TIME stop, bool syncPoint) {
    // A chunk of at least one byte keeps the loop finite before the buffer size is known.
    const size_t chunk = static_cast<size_t>(std::max<LONG>(bufferBytes_, 1));
    auto timeAt = [&](size_t offset) {
        return start +
               static_cast<REFERENCE_TIME>(static_cast<double>(stop - start) *
                                           static_cast<double>(offset) / static_cast<double>(size));
    };
    HRESULT hr = S_OK;
    // The loop stops at the first result other than S_OK, so S_FALSE from downstream also ends it.
    // With size 10000, 4096-byte buffers, start 0 and stop 1000000, the pieces are 4096, 4096 and
    // 1808 bytes, stamped 0 to 409600, 409600 to 819200 and 819200 to 1000000.
    for (size_t offset = 0; offset < size && hr == S_OK; offset += chunk) {
        const size_t piece = std::min(chunk, size - offset);
        hr = deliver(
            [&](BYTE* buffer, LONG capacity) {
                // A buffer smaller than the piece gets a truncated copy.
                const size_t copied = std::min(piece, static_cast<size_t>(capacity));
                std::memcpy(buffer, data + offset, copied);
                return static_cast<LONG>(copied);
            },
            timeAt(offset), timeAt(offset + piece), syncPoint && offset == 0);
    }
    return hr;
}

// ---- filter ----

CPushFilter::CPushFilter(LPCTSTR name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid,
                         HRESULT* phr)
    : CBaseFilter(name, outer, lock, clsid, phr) {}

// Stopping is set under the lock so a thread in waitUntilRunning wakes; onStopRequested unblocks
// reads; flushing releases a renderer holding a sample; and Inactive decommits the allocators so
// GetDeliveryBuffer fails. Only then can the join finish.
void CPushFilter::joinStreaming() {
    // The graph stops filters before releasing them; this covers a filter
    // released while running outside a graph.
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(stateLock_);
            stopping_ = true;
            stateChanged_.notify_all();
        }
        onStopRequested();
        for (CPushOutputPin* pin : outputs_)
            if (pin->IsConnected()) pin->DeliverBeginFlush();
        for (CPushOutputPin* pin : outputs_)
            pin->Inactive();
        thread_.join();
    }
}

CPushFilter::~CPushFilter() {
    // The thread uses the pins, so it is joined before they are deleted.
    joinStreaming();
    for (CPushOutputPin* pin : outputs_)
        delete pin;
}

void CPushFilter::startThread() {
    if (thread_.joinable()) return;
    // Reset before the thread exists, so the new loop does not see the previous stop.
    stopping_ = false;
    thread_ = std::thread([this] { streamLoop(); });
}

STDMETHODIMP CPushFilter::Pause() {
    const HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr)) {
        // Paused is not running: a live source in waitUntilRunning keeps waiting until Run.
        setRunning(false);
        startThread();
    }
    return hr;
}

STDMETHODIMP CPushFilter::Run(REFERENCE_TIME start) {
    const HRESULT hr = CBaseFilter::Run(start);
    if (SUCCEEDED(hr)) {
        setRunning(true);
        startThread();
    }
    return hr;
}

STDMETHODIMP CPushFilter::Stop() {
    // Wakes the thread and releases downstream before the base Stop.
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(stateLock_);
            stopping_ = true;
            running_ = false;
            stateChanged_.notify_all();
        }
        onStopRequested();
        for (CPushOutputPin* pin : outputs_)
            if (pin->IsConnected()) pin->DeliverBeginFlush();
    }
    // Decommitting the allocators releases a thread waiting for a buffer.
    const HRESULT hr = CBaseFilter::Stop();
    if (thread_.joinable()) {
        thread_.join();
        for (CPushOutputPin* pin : outputs_) {
            if (pin->IsConnected()) pin->DeliverEndFlush();
            // Refusals last for one run only; the next run feeds every connected pin again.
            pin->refused = false;
        }
        afterStop();
        // Cleared last, after afterStop has rewound, so a later start sees a settled filter.
        stopping_ = false;
    }
    return hr;
}

void CPushFilter::setRunning(bool running) {
    std::lock_guard<std::mutex> hold(stateLock_);
    running_ = running;
    stateChanged_.notify_all();
}

bool CPushFilter::waitUntilRunning() {
    std::unique_lock<std::mutex> hold(stateLock_);
    stateChanged_.wait(hold, [this] { return stopping_ || running_; });
    // A stop wins even if running is also set.
    return !stopping_;
}

bool CPushFilter::anyOutputTakes() const {
    return std::any_of(outputs_.begin(), outputs_.end(),
                       [](const CPushOutputPin* pin) { return pin->takesSamples(); });
}

// Pins that refused samples or are unconnected get no end of stream.
void CPushFilter::deliverEndOfStream() {
    for (CPushOutputPin* pin : outputs_)
        if (pin->takesSamples()) pin->DeliverEndOfStream();
}

} // namespace kv::filters
