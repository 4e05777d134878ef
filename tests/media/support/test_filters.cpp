// Test filters on the base classes.
#include "test_filters.h"
#include "bitmap_header.h"
#include <cstring>

namespace kvtest {

const GUID CLSID_KvTestSource = {
    0x6d1d2a10, 0x3f55, 0x4b8e, {0x9a, 0x5e, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01}};
const GUID CLSID_KvTestSink = {
    0x6d1d2a10, 0x3f55, 0x4b8e, {0x9a, 0x5e, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02}};

// Builds a VideoInfo video type of the given subtype and size, always at 24 bits per pixel, with
// AvgTimePerFrame 400000 (40 ms in 100 ns units, so 25 frames a second). If the header carries
// that size, DIBSIZE pads each row to 4 bytes: 32x16 gives 96 bytes a row, 1536 in all; 320x240
// gives 230400.
void makeVideoType(CMediaType* mt, const GUID& subtype, int width, int height) {
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    auto* vih = (VIDEOINFOHEADER*)mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
    std::memset(vih, 0, sizeof(VIDEOINFOHEADER));
    vih->AvgTimePerFrame = 400000;
    vih->bmiHeader = bitmapHeader(width, height, 24);
    vih->bmiHeader.biSizeImage = DIBSIZE(vih->bmiHeader);
    mt->SetSampleSize(vih->bmiHeader.biSizeImage);
}

// The source's output pin. The base streaming thread calls FillBuffer for each sample until it
// returns S_FALSE, then sends end of stream.
class TestSource::Stream : public CSourceStream {
public:
    Stream(TestSource* owner, const GUID& subtype, int width, int height, int frames,
           LPCWSTR pinName, HRESULT* phr)
        : CSourceStream(NAME("Test stream"), phr, owner, pinName), owner_(owner), subtype_(subtype),
          width_(width), height_(height), frames_(frames) {}

    HRESULT GetMediaType(CMediaType* mt) override {
        makeVideoType(mt, subtype_, width_, height_);
        return S_OK;
    }
    // Asks for two buffers of one frame each. It fails if the allocator grants smaller buffers,
    // since FillBuffer writes the whole sample.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
        CMediaType mt;
        makeVideoType(&mt, subtype_, width_, height_);
        request->cBuffers = 2;
        request->cbBuffer = (LONG)mt.GetSampleSize();
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = alloc->SetProperties(request, &actual);
        if (FAILED(hr)) return hr;
        return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
    }
    // Announces a segment from time 0 with no end at rate 1 before the first sample goes out.
    HRESULT OnThreadStartPlay() override {
        DeliverNewSegment(0, MAX_TIME, 1.0);
        return S_OK;
    }
    // A negative frame count streams without end. Frame n gets the byte n % 256 throughout and the
    // times n*400000 to (n+1)*400000; for example, frame 2 spans 800000 to 1200000. Only frame 0
    // is marked as a discontinuity.
    HRESULT FillBuffer(IMediaSample* sample) override {
        if (frames_ >= 0 && next_ >= frames_) return S_FALSE;
        BYTE* data = NULL;
        sample->GetPointer(&data);
        std::memset(data, next_ % 256, (size_t)sample->GetSize());
        REFERENCE_TIME start = next_ * 400000LL, stop = start + 400000;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        sample->SetDiscontinuity(next_ == 0);
        next_++;
        // Counted on the owning filter, where it outlives this pin's streaming thread.
        owner_->delivered_++;
        return S_OK;
    }

private:
    TestSource* owner_;
    GUID subtype_;
    int width_, height_, frames_;
    int next_ = 0;
};

// The pin adds itself to the CSource in its constructor, which is why the result of new is not
// kept.
TestSource::TestSource(const GUID& subtype, int width, int height, int frames, LPCWSTR pinName)
    : CSource(NAME("Test source"), NULL, CLSID_KvTestSource) {
    HRESULT hr = S_OK;
    new Stream(this, subtype, width, height, frames, pinName, &hr); // owned by the filter
}

// The object is created with no reference; the AddRef hands exactly one to the caller, who must
// release it.
IBaseFilter* TestSource::create(const GUID& subtype, int width, int height, int frames,
                                LPCWSTR pinName) {
    auto* f = new TestSource(subtype, width, height, frames, pinName);
    f->AddRef();
    return f;
}

// The sink's only pin. It takes the filter's lock for state changes and the sink's receive lock
// for streaming calls.
class TestSink::Pin : public CBaseInputPin {
public:
    Pin(TestSink* sink, const GUID& subtype, HRESULT* phr)
        : CBaseInputPin(NAME("Sink pin"), sink, &sink->filterLock_, phr, L"Input"), sink_(sink),
          subtype_(subtype) {}
    // Accepts any video type with the configured subtype, without looking at the format block;
    // S_FALSE rejects.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) && IsEqualGUID(*mt->Subtype(), subtype_)
                   ? S_OK
                   : S_FALSE;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        CAutoLock lock(&sink_->receiveLock_);
        // The base Receive checks the streaming state and handles type changes. Any result other
        // than S_OK is passed back without counting the sample.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK) return hr;
        BYTE* data = NULL;
        sample->GetPointer(&data);
        // Keeps the first byte, which the test source sets to the frame index mod 256.
        sink_->lastFirstByte = data[0];
        if (sample->IsDiscontinuity() == S_OK) sink_->discontinuitySeen = true;
        sink_->received++;
        return S_OK;
    }
    // Each end of stream raises EC_COMPLETE, which is what the tests' WaitForCompletion returns
    // on.
    STDMETHODIMP EndOfStream() override {
        CAutoLock lock(&sink_->receiveLock_);
        HRESULT hr = CheckStreaming();
        if (hr != S_OK) return hr;
        sink_->endOfStreams++;
        sink_->NotifyEvent(EC_COMPLETE, S_OK, 0);
        return S_OK;
    }
    // Counts the flush before the base pin starts refusing samples.
    STDMETHODIMP BeginFlush() override {
        sink_->flushes++;
        return CBaseInputPin::BeginFlush();
    }

private:
    TestSink* sink_;
    GUID subtype_;
};

TestSink::TestSink(const GUID& subtype)
    : CBaseFilter(NAME("Test sink"), NULL, &filterLock_, CLSID_KvTestSink) {
    HRESULT hr = S_OK;
    pin_ = new Pin(this, subtype, &hr);
}

TestSink::~TestSink() {
    delete pin_;
}

TestSink* TestSink::create(const GUID& subtype) {
    auto* f = new TestSink(subtype);
    f->AddRef();
    return f;
}

// The sink has exactly one pin, at index 0.
CBasePin* TestSink::GetPin(int n) {
    return n == 0 ? pin_ : NULL;
}

// Accepts only VideoInfo video of the filter's input subtype whose format block is large enough
// for a VIDEOINFOHEADER. The output pin's type and buffer size are read from that header.
class TestTransform::InputPin : public CBaseInputPin {
public:
    InputPin(TestTransform* f, HRESULT* phr)
        : CBaseInputPin(NAME("Transform input"), f, &f->filterLock_, phr, L"Input"), f_(f) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) &&
                       IsEqualGUID(*mt->Subtype(), f_->inSubtype_) &&
                       IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo) &&
                       mt->FormatLength() >= sizeof(VIDEOINFOHEADER)
                   ? S_OK
                   : S_FALSE;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    TestTransform* f_;
};

// Can connect only after the input pin. Its single offered type is the input's type with the
// subtype replaced by RGB24.
class TestTransform::OutputPin : public CBaseOutputPin {
public:
    OutputPin(TestTransform* f, HRESULT* phr)
        : CBaseOutputPin(NAME("Transform output"), f, &f->filterLock_, phr, L"Output"), f_(f) {}
    HRESULT CheckConnect(IPin* pin) override {
        // E_UNEXPECTED before the input is connected, so a graph must build the upstream side
        // first.
        if (!f_->input_->IsConnected()) return E_UNEXPECTED;
        return CBaseOutputPin::CheckConnect(pin);
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        // With the input unconnected, the list of types is empty.
        if (!f_->input_->IsConnected()) return VFW_S_NO_MORE_ITEMS;
        if (position < 0) return E_INVALIDARG;
        if (position > 0) return VFW_S_NO_MORE_ITEMS;
        *mt = f_->input_->CurrentMediaType();
        // The format block, including the 24-bit header, is kept from the input, so only the
        // subtype changes.
        mt->SetSubtype(&MEDIASUBTYPE_RGB24);
        return S_OK;
    }
    HRESULT CheckMediaType(const CMediaType* mt) override {
        CMediaType mine;
        // When no type can be offered yet, every proposal is refused with E_INVALIDARG.
        if (GetMediaType(0, &mine) != S_OK) return E_INVALIDARG;
        return mine == *mt ? S_OK : S_FALSE;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
        CMediaType mt = f_->input_->CurrentMediaType();
        request->cBuffers = 2;
        // Sized from the input's biSizeImage, so one output buffer holds a whole input frame.
        request->cbBuffer = (LONG)((VIDEOINFOHEADER*)mt.Format())->bmiHeader.biSizeImage;
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = alloc->SetProperties(request, &actual);
        if (FAILED(hr)) return hr;
        return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
    }
    HRESULT deliverPassing(IMediaSample* sample) { return Deliver(sample); }
    // Takes a buffer from the downstream allocator, copies the input data into it, and carries
    // over the times and the sync and discontinuity flags. Our reference to the buffer is dropped
    // whatever Deliver returns.
    HRESULT deliverCopy(IMediaSample* in) {
        IMediaSample* out = NULL;
        HRESULT hr = GetDeliveryBuffer(&out, NULL, NULL, 0);
        if (FAILED(hr)) return hr;
        BYTE *src = NULL, *dst = NULL;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        LONG n = in->GetActualDataLength();
        // Clamps to the buffer size, so a larger input sample is cut off rather than overrunning
        // the buffer.
        if (n > out->GetSize()) n = out->GetSize();
        std::memcpy(dst, src, (size_t)n);
        out->SetActualDataLength(n);
        REFERENCE_TIME start, stop;
        // Times are copied only when the input has both start and stop, which GetTime signals with
        // S_OK.
        if (in->GetTime(&start, &stop) == S_OK) out->SetTime(&start, &stop);
        out->SetSyncPoint(in->IsSyncPoint() == S_OK);
        out->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
        hr = Deliver(out);
        out->Release();
        return hr;
    }

private:
    TestTransform* f_;
};

// Runs under the receive lock. A frame is counted only after the base pin accepts it, and is then
// forwarded by passing or copying according to the mode.
STDMETHODIMP TestTransform::InputPin::Receive(IMediaSample* sample) {
    CAutoLock lock(&f_->receiveLock_);
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    f_->frames++;
    return f_->mode_ == Pass ? f_->output_->deliverPassing(sample)
                             : f_->output_->deliverCopy(sample);
}

STDMETHODIMP TestTransform::InputPin::EndOfStream() {
    CAutoLock lock(&f_->receiveLock_);
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // Passes end of stream downstream once the base pin confirms it is streaming.
    return f_->output_->DeliverEndOfStream();
}

// The input is flushed first so it refuses new samples, then the flush goes downstream. EndFlush
// reverses the order: downstream ends first, then this input resumes.
STDMETHODIMP TestTransform::InputPin::BeginFlush() {
    CAutoLock lock(&f_->filterLock_);
    CBaseInputPin::BeginFlush();
    return f_->output_->DeliverBeginFlush();
}

STDMETHODIMP TestTransform::InputPin::EndFlush() {
    CAutoLock lock(&f_->filterLock_);
    HRESULT hr = f_->output_->DeliverEndFlush();
    CBaseInputPin::EndFlush();
    return hr;
}

// Both pins are made here; the mode chosen now decides for the filter's lifetime whether samples
// are passed on or copied.
TestTransform::TestTransform(LPUNKNOWN outer, REFCLSID clsid, const GUID& inSubtype, Mode mode)
    : CBaseFilter(NAME("Test transform"), outer, &filterLock_, clsid), inSubtype_(inSubtype),
      mode_(mode) {
    HRESULT hr = S_OK;
    input_ = new InputPin(this, &hr);
    output_ = new OutputPin(this, &hr);
}

// The filter owns both pins and deletes them with itself.
TestTransform::~TestTransform() {
    delete input_;
    delete output_;
}

// Index 0 is the input and 1 the output; any other index has no pin.
CBasePin* TestTransform::GetPin(int n) {
    if (n == 0) return input_;
    if (n == 1) return output_;
    return NULL;
}

} // namespace kvtest
