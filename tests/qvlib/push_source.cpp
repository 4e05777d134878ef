/*
 * Builds a one-pin source whose output pin offers a single media type and requests buffers of a
 * fixed size. push() fills a delivery buffer from a PushedSample, sets its times, flags and stream
 * id, and delivers it on the caller's thread. The other stream calls forward to the base pin's
 * Deliver methods. Traffic that comes back upstream to the pin, namely IMediaSeeking queries and
 * quality notices, is recorded under recordLock_ for the getters.
 */
#include "push_source.h"

#include <algorithm>
#include <cstring>

namespace {
const CLSID kPushSourceClsid = {
    0x3b0c1a51, 0x7d2e, 0x4c61, {0x9a, 0x10, 0x5e, 0x7f, 0x11, 0x2c, 0x40, 0x01}};
}

// Output pin that keeps its owner so it can reach the records, along with the type and buffer size
// fixed at construction.
class PushSource::Pin : public CBaseOutputPin {
public:
    Pin(PushSource* owner, HRESULT* phr, const CMediaType& type, LONG bufferSize)
        : CBaseOutputPin(NAME("push source pin"), owner, &owner->lock_, phr, L"Output"),
          owner_(owner), type_(type), bufferSize_(bufferSize) {}

    // Accepts only a type equal in every part to type_; a null type is refused.
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return pmt && *pmt == type_ ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The enumeration yields type_ at position 0 and no more items after it.
    HRESULT GetMediaType(int position, CMediaType* pmt) override {
        if (position < 0) return E_INVALIDARG;
        if (position > 0) return VFW_S_NO_MORE_ITEMS;
        *pmt = type_;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        // At least two buffers, or more if the downstream request already asked for more; the size
        // is always bufferSize_.
        props->cBuffers = std::max<LONG>(props->cBuffers, 2);
        props->cbBuffer = bufferSize_;
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = alloc->SetProperties(props, &actual);
        if (FAILED(hr)) return hr;
        // An allocator that grants smaller buffers fails the connection, even when SetProperties
        // itself succeeded.
        return actual.cbBuffer >= bufferSize_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Counts each seeking query before answering it; the base class gives the actual answer.
        if (riid == IID_IMediaSeeking) {
            std::lock_guard guard(owner_->recordLock_);
            ++owner_->seekingQueries_;
        }
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP Notify(IBaseFilter*, Quality q) override {
        std::lock_guard guard(owner_->recordLock_);
        // Every quality notice is stored in arrival order and accepted with S_OK.
        owner_->notices_.push_back(q);
        return S_OK;
    }

    HRESULT push(const PushedSample& s) {
        IMediaSample* sample = NULL;
        HRESULT hr = GetDeliveryBuffer(&sample, NULL, NULL, 0);
        if (FAILED(hr)) return hr;
        BYTE* data = NULL;
        sample->GetPointer(&data);
        // Copies at most the buffer's size. For example, 5000 bytes pushed into a 4096-byte buffer
        // deliver 4096, and the rest is dropped.
        const LONG length = std::min<LONG>(LONG(s.data.size()), sample->GetSize());
        std::memcpy(data, s.data.data(), size_t(length));
        sample->SetActualDataLength(length);
        REFERENCE_TIME start = s.start, stop = s.stop;
        // An untimed sample gets null pointers, so it carries no times at all, rather than zero
        // times.
        sample->SetTime(s.timed ? &start : NULL, s.timed ? &stop : NULL);
        LONGLONG mediaStart = s.mediaStart, mediaStop = s.mediaStop;
        // Media times are written only when mediaTimed is set.
        if (s.mediaTimed) sample->SetMediaTime(&mediaStart, &mediaStop);
        sample->SetSyncPoint(s.sync);
        sample->SetDiscontinuity(s.discontinuity);
        sample->SetPreroll(s.preroll);
        // Only ids other than AM_STREAM_MEDIA go through the IMediaSample2 path.
        if (s.streamId != AM_STREAM_MEDIA) setStreamId(sample, s.streamId);
        hr = Deliver(sample);
        // Delivery happens on this thread, so by the time the reference is released, downstream
        // has already handled the sample.
        sample->Release();
        return hr;
    }

private:
    // Reads every sample property, changes only dwStreamId and writes them back. A sample that
    // lacks IMediaSample2 is delivered with its id unchanged.
    static void setStreamId(IMediaSample* sample, DWORD id) {
        IMediaSample2* sample2 = NULL;
        if (FAILED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2))))
            return;
        AM_SAMPLE2_PROPERTIES props{};
        sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props));
        props.dwStreamId = id;
        sample2->SetProperties(sizeof props, reinterpret_cast<const BYTE*>(&props));
        sample2->Release();
    }

    PushSource* owner_;
    CMediaType type_;
    LONG bufferSize_;
};

// The filter and its pin share lock_ as their filter lock.
PushSource::PushSource(const CMediaType& type, LONG bufferSize)
    : CBaseFilter(NAME("push source"), NULL, &lock_, kPushSourceClsid), pin_(NULL) {
    HRESULT hr = S_OK;
    pin_ = new Pin(this, &hr, type, bufferSize);
}

PushSource::~PushSource() {
    // The filter owns its single pin and deletes it along with itself.
    delete pin_;
}

CBasePin* PushSource::GetPin(int n) {
    // Index 0 is the only pin; any other index, negative ones included, gives NULL.
    return n == 0 ? pin_ : NULL;
}
IPin* PushSource::output() {
    return pin_;
}

HRESULT PushSource::push(const PushedSample& sample) {
    return pin_->push(sample);
}
HRESULT PushSource::endOfStream() {
    return pin_->DeliverEndOfStream();
}
HRESULT PushSource::beginFlush() {
    return pin_->DeliverBeginFlush();
}
HRESULT PushSource::endFlush() {
    return pin_->DeliverEndFlush();
}
HRESULT PushSource::newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return pin_->DeliverNewSegment(start, stop, rate);
}

// Reads under the lock because NonDelegatingQueryInterface increments the count under it.
int PushSource::seekingQueries() {
    std::lock_guard guard(recordLock_);
    return seekingQueries_;
}

// Returns a copy, so notices that arrive later do not change what the caller holds.
std::vector<Quality> PushSource::qualityNotices() {
    std::lock_guard guard(recordLock_);
    return notices_;
}
