// The test filters.
#include "sdk_filters.h"
#include "bitmap_header.h"
#include <cstring>

namespace sdktest {

// One class id passed by all the filters in this file; each is made by its create function with
// new, not looked up through it.
static const GUID CLSID_SdkTestFilter = {
    0x2b0f6a31, 0x7c1e, 0x4d0a, {0x8e, 0x41, 0x5a, 0x13, 0x77, 0x20, 0x9c, 0x01}};

void videoType(CMediaType* mt, const GUID& subtype, int width, int height) {
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    auto* vih = (VIDEOINFOHEADER*)mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
    // Zeroed so that every header field not set below stays 0.
    std::memset(vih, 0, sizeof(VIDEOINFOHEADER));
    vih->AvgTimePerFrame = FrameSource::FrameTime;
    vih->bmiHeader = bitmapHeader(width, height, 24);
    // DIBSIZE pads each row to four bytes: at 16x16 and 24 bits a row is 48 bytes, so 768 bytes a
    // frame, the frameBytes the example test reads.
    vih->bmiHeader.biSizeImage = DIBSIZE(vih->bmiHeader);
    mt->SetSampleSize(vih->bmiHeader.biSizeImage);
}

static bool isVideo(const CMediaType* mt, const GUID& subtype) {
    // The length check means imageSize and the filters can read a full VIDEOINFOHEADER from any
    // type that passes.
    return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) && IsEqualGUID(*mt->Subtype(), subtype) &&
           IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo) &&
           mt->FormatLength() >= sizeof(VIDEOINFOHEADER);
}

static LONG imageSize(const CMediaType& mt) {
    // Only for types built by videoType or accepted by isVideo, whose format block is a
    // VIDEOINFOHEADER.
    return (LONG)((VIDEOINFOHEADER*)mt.Format())->bmiHeader.biSizeImage;
}

static HRESULT sizeAllocator(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request, LONG size) {
    // Asks for two buffers of one frame each; the allocator may change the request, so the result
    // is judged on what it actually set.
    request->cBuffers = 2;
    request->cbBuffer = size;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = alloc->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    // Buffers smaller than a frame are refused with E_FAIL, since each sample must hold a whole
    // image; larger buffers or another count pass.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

class FrameSource::Stream : public CSourceStream {
public:
    Stream(FrameSource* owner, const Options& options, HRESULT* phr)
        : CSourceStream(NAME("Frame stream"), phr, owner, L"Output"), options_(options) {}

    HRESULT GetMediaType(CMediaType* mt) override {
        videoType(mt, options_.subtype, 16, 16);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
        // m_mt is the type the output pin connected with, offered by GetMediaType above.
        return sizeAllocator(alloc, request, imageSize(m_mt));
    }
    // The usual negotiation, with the read-only flag the options ask for.
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override {
        HRESULT hr = CSourceStream::DecideAllocator(pPin, ppAlloc);
        if (FAILED(hr) || !options_.readOnly) return hr;
        // The base negotiation has already notified the pin; this second call gives the same
        // allocator with bReadOnly TRUE.
        return pPin->NotifyAllocator(*ppAlloc, TRUE);
    }
    HRESULT OnThreadStartPlay() override {
        // Reset on each start of play, so a re-run graph sends its frames again from 0, announced
        // by a segment starting at 0 at rate 1.
        next_ = 0;
        DeliverNewSegment(0, MAX_TIME, 1.0);
        return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        // S_FALSE once all frames are sent; CSourceStream then ends the stream downstream instead
        // of delivering this sample.
        if (next_ >= options_.frames) return S_FALSE;
        BYTE* data = NULL;
        sample->GetPointer(&data);
        std::memset(data, next_ % 256, (size_t)sample->GetSize());
        // Frame 2, for example, runs from 800000 to 1200000 in 100 ns units.
        REFERENCE_TIME start = next_ * FrameTime, stop = start + FrameTime;
        sample->SetTime(&start, &stop);
        // With keyEvery 3, frames 0, 3 and 6 are sync points; only frame 0 is marked a
        // discontinuity.
        sample->SetSyncPoint(next_ % options_.keyEvery == 0);
        sample->SetDiscontinuity(next_ == 0);
        next_++;
        return S_OK;
    }

private:
    Options options_;
    int next_ = 0;
};

FrameSource::FrameSource(const Options& options)
    : CSource(NAME("Frame source"), NULL, CLSID_SdkTestFilter) {
    HRESULT hr = S_OK;
    new Stream(this, options, &hr); // owned by the filter
}

FrameSource* FrameSource::create(const Options& options) {
    // Returned with the one reference the caller must release; the same holds for every create
    // below.
    auto* f = new FrameSource(options);
    f->AddRef();
    return f;
}

InvertTransform::InvertTransform() : CTransformFilter(NAME("Invert"), NULL, CLSID_SdkTestFilter) {}

InvertTransform* InvertTransform::create() {
    auto* f = new InvertTransform();
    f->AddRef();
    return f;
}

HRESULT InvertTransform::CheckInputType(const CMediaType* mtIn) {
    return isVideo(mtIn, MEDIASUBTYPE_RGB24) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT InvertTransform::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    return *mtIn == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT InvertTransform::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return sizeAllocator(pAlloc, pProp, imageSize(m_pInput->CurrentMediaType()));
}

// Offers one output type, the input's current one, at position 0; positions from 1 answer
// VFW_S_NO_MORE_ITEMS and negatives E_INVALIDARG.
HRESULT InvertTransform::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT InvertTransform::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    BYTE *src = NULL, *dst = NULL;
    pIn->GetPointer(&src);
    pOut->GetPointer(&dst);
    // Works on the input's actual length, not the buffer size, and gives the output that length; a
    // byte of 10 becomes 245.
    LONG n = pIn->GetActualDataLength();
    for (LONG i = 0; i < n; i++)
        dst[i] = (BYTE)(255 - src[i]);
    pOut->SetActualDataLength(n);
    transformed++;
    return S_OK;
}

HRESULT InvertTransform::StartStreaming() {
    starts++;
    return S_OK;
}

HRESULT InvertTransform::StopStreaming() {
    stops++;
    return S_OK;
}

AddOneInPlace::AddOneInPlace(bool modifiesData)
    : CTransInPlaceFilter(NAME("Add one"), NULL, CLSID_SdkTestFilter, NULL, modifiesData) {}

AddOneInPlace* AddOneInPlace::create(bool modifiesData) {
    auto* f = new AddOneInPlace(modifiesData);
    f->AddRef();
    return f;
}

HRESULT AddOneInPlace::CheckInputType(const CMediaType* mtIn) {
    return isVideo(mtIn, MEDIASUBTYPE_RGB24) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AddOneInPlace::Receive(IMediaSample* pSample) {
    // Remembers the sample as it came in, before the base class transforms either it or a copy of
    // it.
    arrived_ = pSample;
    return CTransInPlaceFilter::Receive(pSample);
}

HRESULT AddOneInPlace::Transform(IMediaSample* pSample) {
    // A different sample here means the base class copied the input, which is what copies counts.
    if (pSample != arrived_) copies++;
    BYTE* data = NULL;
    pSample->GetPointer(&data);
    LONG n = pSample->GetActualDataLength();
    for (LONG i = 0; i < n; i++)
        data[i]++;
    transformed++;
    return S_OK;
}

CopyVideoTransform::CopyVideoTransform()
    : CVideoTransformFilter(NAME("Copy video"), NULL, CLSID_SdkTestFilter) {}

CopyVideoTransform* CopyVideoTransform::create() {
    auto* f = new CopyVideoTransform();
    f->AddRef();
    return f;
}

HRESULT CopyVideoTransform::CheckInputType(const CMediaType* mtIn) {
    return isVideo(mtIn, MEDIASUBTYPE_RGB24) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CopyVideoTransform::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    return *mtIn == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CopyVideoTransform::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return sizeAllocator(pAlloc, pProp, imageSize(m_pInput->CurrentMediaType()));
}

HRESULT CopyVideoTransform::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT CopyVideoTransform::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    BYTE *src = NULL, *dst = NULL;
    pIn->GetPointer(&src);
    pOut->GetPointer(&dst);
    LONG n = pIn->GetActualDataLength();
    // Copies only the input's actual length into an output buffer that DecideBufferSize sized to a
    // whole frame.
    std::memcpy(dst, src, (size_t)n);
    pOut->SetActualDataLength(n);
    return S_OK;
}

// Refuses any allocator it did not hand out itself, so the filter upstream
// cannot pass its own samples through.
class RecordingRenderer::OwnAllocatorPin : public CRendererInputPin {
public:
    OwnAllocatorPin(CBaseRenderer* renderer, HRESULT* phr)
        : CRendererInputPin(renderer, phr, L"In") {}
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override {
        HRESULT hr = CRendererInputPin::GetAllocator(ppAllocator);
        // Records the allocator this pin handed out, the only one NotifyAllocator will then take.
        if (SUCCEEDED(hr)) own_ = *ppAllocator;
        return hr;
    }
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override {
        // Before GetAllocator has succeeded own_ is null, so every non-null allocator is refused.
        if (pAllocator != own_) return E_FAIL;
        return CRendererInputPin::NotifyAllocator(pAllocator, bReadOnly);
    }

private:
    IMemAllocator* own_ = nullptr;
};

RecordingRenderer::RecordingRenderer(bool ownAllocator)
    : CBaseRenderer(CLSID_SdkTestFilter, NAME("Recording renderer"), NULL, NULL) {
    // A derived renderer brings its own pin by making it here.
    if (ownAllocator) {
        HRESULT hr = S_OK;
        m_pInputPin = new OwnAllocatorPin(this, &hr);
    }
}

RecordingRenderer* RecordingRenderer::create(bool ownAllocator) {
    auto* f = new RecordingRenderer(ownAllocator);
    f->AddRef();
    return f;
}

HRESULT RecordingRenderer::CheckMediaType(const CMediaType* pmt) {
    return isVideo(pmt, MEDIASUBTYPE_RGB24) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT RecordingRenderer::DoRenderSample(IMediaSample* pSample) {
    Rendered r = {};
    BYTE* data = NULL;
    pSample->GetPointer(&data);
    // -1 marks an empty sample, since a real first byte is 0 to 255.
    r.firstByte = pSample->GetActualDataLength() > 0 ? data[0] : -1;
    REFERENCE_TIME stop;
    // -1 when the sample carries no time.
    if (FAILED(pSample->GetTime(&r.start, &stop))) r.start = -1;
    CRefTime now;
    r.streamTimeAtRender = SUCCEEDED(StreamTime(now)) ? (REFERENCE_TIME)now : -1;
    r.discontinuity = pSample->IsDiscontinuity() == S_OK;
    // The lock covers only the append; the test thread reads the vector through rendered().
    std::lock_guard<std::mutex> lock(mutex_);
    rendered_.push_back(r);
    return S_OK;
}

std::vector<RecordingRenderer::Rendered> RecordingRenderer::rendered() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can inspect it while rendering goes on.
    return rendered_;
}

} // namespace sdktest
