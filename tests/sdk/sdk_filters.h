// Small filters on the public base classes, each exposing what the tests
// check: how many samples it saw, copied, dropped or rendered, and when.
#pragma once
#include "streams.h"
#include <atomic>
#include <mutex>
#include <vector>

namespace sdktest {

// RGB24 video, width x height, with a VIDEOINFOHEADER.
void videoType(CMediaType* mt, const GUID& subtype, int width, int height);

// Pushes `frames` frames of 16x16 video; every byte of frame n is n. Frame n
// runs from n*FrameTime; every `keyEvery`-th frame is a sync point. With
// readOnly the downstream pin is told the samples must not be written.
class FrameSource : public CSource {
public:
    static constexpr REFERENCE_TIME FrameTime = 400000; // 40 ms
    struct Options {
        GUID subtype;
        int frames;
        int keyEvery;
        bool readOnly;
    };
    static FrameSource* create(const Options& options); // with one reference

private:
    explicit FrameSource(const Options& options);
    class Stream;
};

// Writes 255 - byte into the output sample: the input and output are
// different buffers, whatever the allocators.
class InvertTransform : public CTransformFilter {
public:
    static InvertTransform* create(); // with one reference
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    std::atomic<int> transformed{0}, starts{0}, stops{0};

private:
    InvertTransform();
};

// Adds one to every byte in place and counts the samples it had to work on
// as copies (a sample other than the one that arrived).
class AddOneInPlace : public CTransInPlaceFilter {
public:
    static AddOneInPlace* create(bool modifiesData); // with one reference
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT Transform(IMediaSample* pSample) override;

    std::atomic<int> transformed{0}, copies{0};

private:
    explicit AddOneInPlace(bool modifiesData);
    IMediaSample* arrived_ = nullptr;
};

// Copies each frame; drops frames the way CVideoTransformFilter decides.
class CopyVideoTransform : public CVideoTransformFilter {
public:
    static CopyVideoTransform* create(); // with one reference
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    using CVideoTransformFilter::ShouldSkipFrame;

private:
    CopyVideoTransform();
};

// Records every rendered sample: its first byte, start time, the clock's
// stream time when rendered, and whether it was a discontinuity. With
// ownAllocator its pin refuses any allocator but its own.
class RecordingRenderer : public CBaseRenderer {
public:
    static RecordingRenderer* create(bool ownAllocator = false); // with one reference
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DoRenderSample(IMediaSample* pSample) override;

    struct Rendered {
        int firstByte;
        REFERENCE_TIME start;
        REFERENCE_TIME streamTimeAtRender; // -1 without a clock
        bool discontinuity;
    };
    std::vector<Rendered> rendered();
    REFERENCE_TIME startTime() { return m_tStart; }

private:
    explicit RecordingRenderer(bool ownAllocator);
    class OwnAllocatorPin;
    std::mutex mutex_;
    std::vector<Rendered> rendered_;
};

} // namespace sdktest
