/*
 * Records a copy of each sample that reaches its single video input pin, under one mutex, with the
 * sample's timing, flags, stream id and attached type, and counts end-of-stream, flush and segment
 * calls. Receive and Stop share receiveLock_, so a stop waits for the sample being recorded. The
 * accessors return copies taken under the mutex. A type set through askForType before connecting
 * makes the pin hand upstream an allocator that stamps that type on every buffer.
 */
#include "recording_sink.h"

namespace {
const CLSID kRecordingSinkClsid = {
    0x3b0c1a51, 0x7d2e, 0x4c61, {0x9a, 0x10, 0x5e, 0x7f, 0x11, 0x2c, 0x40, 0x02}};
}

// Stamps a type change on every buffer it hands out.
class TypeAskingAllocator : public CMemAllocator {
public:
    TypeAskingAllocator(const CMediaType& type, HRESULT* phr)
        : CMemAllocator(NAME("type asking allocator"), NULL, phr), type_(type) {}
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override {
        HRESULT hr = CMemAllocator::GetBuffer(sample, start, stop, flags);
        // The sample keeps this type, so GetMediaType on it answers S_OK with this type when it
        // comes back to Receive.
        if (SUCCEEDED(hr)) (*sample)->SetMediaType(&type_);
        return hr;
    }

private:
    CMediaType type_;
};

class RecordingSink::Pin : public CBaseInputPin {
public:
    Pin(RecordingSink* owner, HRESULT* phr)
        : CBaseInputPin(NAME("recording sink pin"), owner, &owner->lock_, phr, L"Input"),
          owner_(owner) {}

    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return pmt && *pmt->Type() == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    STDMETHODIMP Receive(IMediaSample* sample) override {
        CAutoLock receiving(&owner_->receiveLock_);
        // The base call refuses samples while flushing or stopped and fills SampleProps, which the
        // stream id below is read from. Anything other than S_OK is passed back unrecorded.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK) return hr;
        ReceivedSample r;
        r.identity = sample;
        BYTE* data = NULL;
        sample->GetPointer(&data);
        // Copies the actual data length, not the whole buffer.
        r.data.assign(data, data + sample->GetActualDataLength());
        r.timeResult = sample->GetTime(&r.start, &r.stop);
        r.mediaTimeResult = sample->GetMediaTime(&r.mediaStart, &r.mediaStop);
        r.sync = sample->IsSyncPoint();
        r.discontinuity = sample->IsDiscontinuity();
        r.preroll = sample->IsPreroll();
        r.streamId = SampleProps()->dwStreamId;
        AM_MEDIA_TYPE* type = NULL;
        // Without a type change this returns S_FALSE and leaves type null; a returned type is
        // owned here and freed after the copy.
        r.typeResult = sample->GetMediaType(&type);
        if (type) {
            r.type = *type;
            DeleteMediaType(type);
        }
        std::lock_guard guard(owner_->recordLock_);
        owner_->samples_.push_back(std::move(r));
        return S_OK;
    }
    STDMETHODIMP EndOfStream() override {
        // Counts the call and answers S_OK whether or not the pin is streaming.
        std::lock_guard guard(owner_->recordLock_);
        ++owner_->endOfStreams_;
        return S_OK;
    }
    STDMETHODIMP BeginFlush() override {
        {
            std::lock_guard guard(owner_->recordLock_);
            ++owner_->beginFlushes_;
        }
        // Counted before the base sets the flushing state that makes Receive refuse samples.
        return CBaseInputPin::BeginFlush();
    }
    STDMETHODIMP EndFlush() override {
        {
            std::lock_guard guard(owner_->recordLock_);
            ++owner_->endFlushes_;
        }
        return CBaseInputPin::EndFlush();
    }
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        {
            std::lock_guard guard(owner_->recordLock_);
            owner_->segments_.push_back({start, stop, rate});
        }
        return CBaseInputPin::NewSegment(start, stop, rate);
    }

    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override {
        // Without a requested type, the base allocator is used.
        if (!askFor_.IsValid()) return CBaseInputPin::GetAllocator(allocator);
        CheckPointer(allocator, E_POINTER);
        if (!m_pAllocator) {
            HRESULT hr = S_OK;
            // Created once and kept in m_pAllocator with one reference; each caller gets a
            // reference of its own below.
            m_pAllocator = new TypeAskingAllocator(askFor_, &hr);
            m_pAllocator->AddRef();
        }
        *allocator = m_pAllocator;
        m_pAllocator->AddRef();
        return S_OK;
    }

    ALLOCATOR_PROPERTIES allocatorProperties() {
        ALLOCATOR_PROPERTIES props{};
        // All zero when no allocator has been set.
        if (m_pAllocator) m_pAllocator->GetProperties(&props);
        return props;
    }
    HRESULT sendQuality(const Quality& q) {
        if (!m_Connected) return VFW_E_NOT_CONNECTED;
        IQualityControl* upstream = NULL;
        // The notice goes to the IQualityControl of the connected upstream pin, with this filter
        // as the sender.
        HRESULT hr =
            m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&upstream));
        if (FAILED(hr)) return hr;
        hr = upstream->Notify(owner_, q);
        upstream->Release();
        return hr;
    }

    // Empty until askForType is called. GetAllocator reads it during connection, so it has to be
    // set before connecting.
    CMediaType askFor_;

private:
    RecordingSink* owner_;
};

RecordingSink::RecordingSink()
    : CBaseFilter(NAME("recording sink"), NULL, &lock_, kRecordingSinkClsid), pin_(NULL) {
    HRESULT hr = S_OK;
    pin_ = new Pin(this, &hr);
}

RecordingSink::~RecordingSink() {
    delete pin_;
}

CBasePin* RecordingSink::GetPin(int n) {
    return n == 0 ? pin_ : NULL;
}
IPin* RecordingSink::input() {
    return pin_;
}

std::vector<ReceivedSample> RecordingSink::samples() {
    std::lock_guard guard(recordLock_);
    return samples_;
}
int RecordingSink::endOfStreams() {
    std::lock_guard guard(recordLock_);
    return endOfStreams_;
}
int RecordingSink::beginFlushes() {
    std::lock_guard guard(recordLock_);
    return beginFlushes_;
}
int RecordingSink::endFlushes() {
    std::lock_guard guard(recordLock_);
    return endFlushes_;
}
std::vector<SegmentEvent> RecordingSink::segments() {
    std::lock_guard guard(recordLock_);
    return segments_;
}
ALLOCATOR_PROPERTIES RecordingSink::allocatorProperties() {
    return pin_->allocatorProperties();
}
HRESULT RecordingSink::sendQuality(const Quality& q) {
    return pin_->sendQuality(q);
}
void RecordingSink::askForType(const CMediaType& type) {
    pin_->askFor_ = type;
}

STDMETHODIMP RecordingSink::Stop() {
    // Waits for any Receive in progress before the state changes.
    CAutoLock receiving(&receiveLock_);
    return CBaseFilter::Stop();
}
