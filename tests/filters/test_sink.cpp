/*
 * Implements a one-pin test renderer. The Input pin accepts media types according to rgbOnly_,
 * stores the connected subtype and frame size when a connection completes, and records each
 * sample's times, length and first and last memory rows into the sink. Every recorded field is
 * guarded by recordLock_, which the test thread also takes through samples(), endOfStreams(),
 * hold() and release(). While held_ is set, Receive records the sample and then blocks the
 * streaming thread until release() clears the flag. End of stream is counted and raised to the
 * graph as EC_COMPLETE.
 */
#include "test_sink.h"

namespace kvfilters {

class TestSink::Input final : public CBaseInputPin {
public:
    explicit Input(TestSink* sink, HRESULT* phr)
        : CBaseInputPin(NAME("test sink input"), sink, &sink->lock_, phr, L"Input"), sink_(sink) {}

    // With rgbOnly_ false any type is accepted. Otherwise the type must be video with an RGB24 or
    // RGB32 subtype and a VIDEOINFOHEADER format.
    HRESULT CheckMediaType(const CMediaType* type) override {
        if (!sink_->rgbOnly_) return S_OK;
        const bool rgb = IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_RGB24) ||
                         IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_RGB32);
        return IsEqualGUID(*type->Type(), MEDIATYPE_Video) && rgb &&
                       IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // Width and height are read only when the format block is large enough. The height keeps its
    // sign, so top-down frames stay negative.
    HRESULT CompleteConnect(IPin* pin) override {
        sink_->subtype_ = m_mt.subtype;
        if (IsEqualGUID(m_mt.formattype, FORMAT_VideoInfo) &&
            m_mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.pbFormat);
            sink_->width_ = info->bmiHeader.biWidth;
            sink_->height_ = info->bmiHeader.biHeight;
        }
        return CBaseInputPin::CompleteConnect(pin);
    }

    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class checks streaming state. Anything other than S_OK leaves the sample
        // unrecorded.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK) return hr;
        SampleRecord record;
        record.timed = SUCCEEDED(sample->GetTime(&record.start, &record.stop));
        record.bytes = sample->GetActualDataLength();
        BYTE* bits = nullptr;
        sample->GetPointer(&bits);
        const LONG rows = sink_->height_ < 0 ? -sink_->height_ : sink_->height_;
        const int bpp = IsEqualGUID(sink_->subtype_, MEDIASUBTYPE_RGB32) ? 4 : 3;
        // Rows are padded to a multiple of 4 bytes: at width 161 in RGB24, 483 bytes round up to
        // 484.
        const LONG stride = ((sink_->width_ * bpp) + 3) & ~3;
        // Rows are copied only when the whole frame fits in the sample. The last memory row starts
        // at stride*(rows-1).
        if (sink_->rgbOnly_ && rows > 0 && record.bytes >= stride * rows) {
            record.firstRow.assign(bits, bits + sink_->width_ * bpp);
            record.lastRow.assign(bits + stride * (rows - 1),
                                  bits + stride * (rows - 1) + sink_->width_ * bpp);
        }
        std::unique_lock<std::mutex> hold(sink_->recordLock_);
        sink_->samples_.push_back(std::move(record));
        // The record is pushed before waiting, so a held sink already shows the sample it is
        // stalling on. The wait releases recordLock_ while blocked.
        sink_->released_.wait(hold, [this] { return !sink_->held_; });
        return S_OK;
    }

    STDMETHODIMP EndOfStream() override {
        {
            std::lock_guard<std::mutex> hold(sink_->recordLock_);
            ++sink_->endOfStreams_;
        }
        // The event is raised outside recordLock_, with the filter itself as the second parameter.
        sink_->NotifyEvent(EC_COMPLETE, S_OK,
                           reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(sink_)));
        return S_OK;
    }

private:
    TestSink* sink_;
};

// The pin shares lock_ with the filter as its state lock.
TestSink::TestSink(bool rgbOnly)
    : CBaseFilter(NAME("test sink"), nullptr, &lock_, GUID_NULL), rgbOnly_(rgbOnly) {
    HRESULT hr = S_OK;
    input_ = new Input(this, &hr);
}

TestSink::~TestSink() {
    // The sink owns its only pin.
    delete input_;
}

CBasePin* TestSink::GetPin(int n) {
    // Only index 0 is a pin; every other index gives null.
    return n == 0 ? input_ : nullptr;
}

void TestSink::hold() {
    std::lock_guard<std::mutex> lock(recordLock_);
    held_ = true;
}

// Wakes every Receive waiting on released_.
void TestSink::release() {
    std::lock_guard<std::mutex> lock(recordLock_);
    held_ = false;
    released_.notify_all();
}

// Returns a copy taken under the lock, so callers can read it while samples keep arriving.
std::vector<SampleRecord> TestSink::samples() {
    std::lock_guard<std::mutex> hold(recordLock_);
    return samples_;
}

int TestSink::endOfStreams() {
    std::lock_guard<std::mutex> hold(recordLock_);
    return endOfStreams_;
}

} // namespace kvfilters
