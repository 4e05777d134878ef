// A source of top-down RGB32 frames, 40 ms each, whose pixels a function
// paints: the pictures the example renderers are fed.
#pragma once
#include "streams.h"

#include <cstring>
#include <functional>

namespace sdkrender {

// A CSource with one output stream. The filter keeps the size, frame count and painter, and the
// stream reads them through its owner pointer to build the media type, size the buffers and fill
// each sample.
class Rgb32Source : public CSource {
public:
    // In 100 ns units, 400000 is 40 ms, or 25 frames a second. It sets both AvgTimePerFrame and
    // every sample's time stamps.
    static constexpr REFERENCE_TIME FrameTime = 400000;
    // paint(pixels, frame) fills one width x height frame, top row first.
    using Painter = std::function<void(BYTE* pixels, int frame)>;

    // With one reference.
    static Rgb32Source* create(const CLSID& clsid, int width, int height, int frames,
                               Painter paint) {
        // The constructor is private, so create is the only way to build one, and the caller owns
        // the reference taken here.
        auto* f = new Rgb32Source(clsid, width, height, frames, std::move(paint));
        f->AddRef();
        return f;
    }

private:
    class Stream : public CSourceStream {
    public:
        Stream(Rgb32Source* owner, HRESULT* phr)
            : CSourceStream(NAME("RGB32 frames"), phr, owner, L"Output"), owner_(owner) {}
        HRESULT GetMediaType(CMediaType* mt) override {
            mt->InitMediaType();
            mt->SetType(&MEDIATYPE_Video);
            mt->SetSubtype(&MEDIASUBTYPE_RGB32);
            mt->SetFormatType(&FORMAT_VideoInfo);
            auto* vih = (VIDEOINFOHEADER*)mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
            std::memset(vih, 0, sizeof(*vih));
            vih->AvgTimePerFrame = FrameTime;
            // The negative height makes the frames top-down, matching the painter's top-row-first
            // pixels.
            vih->bmiHeader = {sizeof(BITMAPINFOHEADER),
                              owner_->width_,
                              -owner_->height_,
                              1,
                              32,
                              BI_RGB,
                              0,
                              0,
                              0,
                              0,
                              0};
            // DIBSIZE uses the height's magnitude; for a 160 x 120 picture that is 160 x 120 x 4 =
            // 76800 bytes.
            vih->bmiHeader.biSizeImage = DIBSIZE(vih->bmiHeader);
            mt->SetSampleSize(vih->bmiHeader.biSizeImage);
            return S_OK;
        }
        // Asks for two buffers of one whole frame each. The properties the allocator actually
        // grants are not checked.
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
            request->cBuffers = 2;
            request->cbBuffer = frameBytes();
            ALLOCATOR_PROPERTIES actual;
            return alloc->SetProperties(request, &actual);
        }
        // The count restarts at each run, so a graph run again plays every frame from the first.
        HRESULT OnThreadStartPlay() override {
            next_ = 0;
            return S_OK;
        }
        HRESULT FillBuffer(IMediaSample* sample) override {
            // Returning S_FALSE after the last frame ends the stream, and the renderer can then
            // signal EC_COMPLETE.
            if (next_ >= owner_->frames_) return S_FALSE;
            BYTE* data = NULL;
            sample->GetPointer(&data);
            owner_->paint_(data, next_);
            sample->SetActualDataLength(frameBytes());
            // Frame n covers n x 40 ms up to (n + 1) x 40 ms, so frame 2 runs from 800000 to
            // 1200000.
            REFERENCE_TIME start = next_ * FrameTime, stop = start + FrameTime;
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            next_++;
            return S_OK;
        }

    private:
        // Each 32-bit row is width x 4 bytes, already a multiple of 4, so this equals the
        // biSizeImage in the media type.
        LONG frameBytes() const { return owner_->width_ * owner_->height_ * 4; }
        Rgb32Source* owner_;
        int next_ = 0;
    };

    Rgb32Source(const CLSID& clsid, int width, int height, int frames, Painter paint)
        : CSource(NAME("RGB32 source"), NULL, clsid), width_(width), height_(height),
          frames_(frames), paint_(std::move(paint)) {
        HRESULT hr = S_OK;
        new Stream(this, &hr); // owned by the filter
    }

    // These are read by the stream through owner_ for as long as the filter lives.
    int width_, height_, frames_;
    Painter paint_;
};

} // namespace sdkrender
