// The parser and decoder that intelligent connection puts after "File Source
// (Async.)": its input pin "Input" pulls the byte stream through
// IAsyncReader; once connected it has one output pin per stream it can
// decode: "Video" (RGB24, or RGB32 where asked, bottom-up) and "Audio"
// (16-bit PCM); further streams of a kind are "Video 2", "Audio 2", ...
#pragma once
#include "engine/frame_converter.h"
#include "engine/media_decoder.h"
#include "push_filter.h"

#include <memory>

namespace kv::filters {

class CMediaDecoderFilter;

class CDecoderInputPin final : public CBasePin {
public:
    CDecoderInputPin(CMediaDecoderFilter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    CMediaDecoderFilter* decoder_;
};

class CMediaDecoderFilter final : public CPushFilter, private media::DecodeSink {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CMediaDecoderFilter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Input side: open the stream read through the reader and make the
    // output pins; the status explains a refusal.
    HRESULT openStream(IAsyncReader* reader);
    void closeStream();

private:
    explicit CMediaDecoderFilter(LPUNKNOWN outer, HRESULT* phr);
    void streamLoop() override;
    void onStopRequested() override;
    void afterStop() override;
    bool onPicture(int track, const AVFrame& picture, int64_t start, int64_t stop) override;
    bool onAudio(int track, const uint8_t* pcm, size_t bytes, int64_t start, int64_t stop) override;
    bool handle(HRESULT delivered, CPushOutputPin* pin);

    CCritSec lock_;
    CDecoderInputPin* input_ = nullptr;
    std::unique_ptr<media::ByteSource> source_;
    std::unique_ptr<media::MediaDecoder> decoder_;
    std::vector<CPushOutputPin*> pinOfTrack_; // not owned
    std::vector<std::unique_ptr<CPushOutputPin>> retired_;
    // One per track: a scaler shared by two video streams of different sizes
    // would be made anew for every picture.
    std::vector<media::FrameConverter> converterOfTrack_;
};

} // namespace kv::filters
