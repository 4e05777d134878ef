// The two transforms of the Windows Media chain behind "Windows Media source
// filter": "ASF ICM Handler" ("In" -> "Out") passes compressed Windows Media
// Video through unchanged, and "WMVideo Decoder DMO" ("in0" -> "out0")
// decodes WMV1/2/3 to RGB24 (RGB32 offered too), bottom-up. Both accept only
// Windows Media Video, so each connects only where its formats fit.
#pragma once
#include "engine/frame_converter.h"
#include "engine/video_decoder.h"
#include "simple_transform.h"

#include <memory>

namespace kv::filters {

class CAsfIcmHandler final : public CSimpleTransform {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    HRESULT checkInput(const CMediaType& type) override;
    std::vector<CMediaType> outputTypes(const CMediaType& input) override;
    LONG outputBufferSize(const CMediaType& output, LONG inputBufferSize) override;
    HRESULT transform(IMediaSample* input) override;

private:
    CAsfIcmHandler(LPUNKNOWN outer, HRESULT* phr);
};

class CWmvDecoder final : public CSimpleTransform {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CWmvDecoder() override;
    HRESULT checkInput(const CMediaType& type) override;
    std::vector<CMediaType> outputTypes(const CMediaType& input) override;
    LONG outputBufferSize(const CMediaType& output, LONG inputBufferSize) override;
    HRESULT inputConnected(const CMediaType& type) override;
    HRESULT transform(IMediaSample* input) override;
    void drain() override;
    void reset() override;

private:
    CWmvDecoder(LPUNKNOWN outer, HRESULT* phr);
    HRESULT deliverPictures();

    std::unique_ptr<media::VideoDecoder> decoder_;
    media::FrameConverter converter_;
    AVPacket* packet_ = nullptr;
    REFERENCE_TIME frameTime_ = 0;
    REFERENCE_TIME nextStart_ = 0;
};

} // namespace kv::filters
