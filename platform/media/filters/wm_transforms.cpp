/*
 * Implements the Windows Media video transforms on top of CSimpleTransform. The handler forwards
 * each input sample itself to its output. The decoder copies each sample into a reused AVPacket,
 * feeds media::VideoDecoder, and converts every picture that comes out into an RGB output sample.
 * inputConnected must succeed before transform, because it opens the decoder; otherwise transform
 * returns E_UNEXPECTED. drain pushes a null packet to release buffered pictures, and reset clears
 * both the decoder and the running timestamp.
 */
#include "wm_transforms.h"

#include "filter_ids.h"
#include "media_types.h"

#include <cstring>
#include <string>

namespace kv::filters {

namespace {

// The type must be video with a Windows Media Video subtype, and videoSizeOf must be able to read
// a size from it.
bool isCompressedWmv(const CMediaType& type) {
    LONG width = 0, height = 0;
    return IsEqualGUID(*type.Type(), MEDIATYPE_Video) && isWindowsMediaVideo(*type.Subtype()) &&
           videoSizeOf(type, &width, &height);
}

REFERENCE_TIME frameTimeOf(const CMediaType& type) {
    // The average frame duration, in 100 ns units, from the type's format block.
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.Format())->AvgTimePerFrame;
}

} // namespace

// ---- ASF ICM Handler ----

CUnknown* WINAPI CAsfIcmHandler::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CAsfIcmHandler(outer, phr);
}

CAsfIcmHandler::CAsfIcmHandler(LPUNKNOWN outer, HRESULT* phr)
    : CSimpleTransform(NAME("ASF ICM Handler"), outer, CLSID_AsfIcmHandler, L"In", L"Out", phr) {}

HRESULT CAsfIcmHandler::checkInput(const CMediaType& type) {
    return isCompressedWmv(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

std::vector<CMediaType> CAsfIcmHandler::outputTypes(const CMediaType& input) {
    return {input};
}

LONG CAsfIcmHandler::outputBufferSize(const CMediaType&, LONG) {
    // Samples are delivered as they came, so the output allocator only needs a token size.
    return 1; // the output's own buffers go unused: samples pass through
}

HRESULT CAsfIcmHandler::transform(IMediaSample* input) {
    // The data leaves unchanged in the same type, so the sample itself goes on.
    return output()->Deliver(input);
}

// ---- WMVideo Decoder DMO ----

CUnknown* WINAPI CWmvDecoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CWmvDecoder(outer, phr);
}

CWmvDecoder::CWmvDecoder(LPUNKNOWN outer, HRESULT* phr)
    : CSimpleTransform(NAME("WMVideo Decoder DMO"), outer, CLSID_WmvDecoderDmo, L"in0", L"out0",
                       phr),
      packet_(av_packet_alloc()) {}

CWmvDecoder::~CWmvDecoder() {
    av_packet_free(&packet_);
}

HRESULT CWmvDecoder::checkInput(const CMediaType& type) {
    if (!isCompressedWmv(type)) return VFW_E_TYPE_NOT_ACCEPTED;
    AVCodecParameters* codec = codecOfVideoType(type);
    // A type is refused when no decoder exists for its codec id, even though its subtype matched.
    // The parameters are freed either way.
    const bool known = codec && avcodec_find_decoder(codec->codec_id);
    avcodec_parameters_free(&codec);
    return known ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

std::vector<CMediaType> CWmvDecoder::outputTypes(const CMediaType& input) {
    LONG width = 0, height = 0;
    videoSizeOf(input, &width, &height);
    const REFERENCE_TIME frameTime = frameTimeOf(input);
    // RGB24 is listed first and RGB32 second, both at the input's size and frame duration.
    return {rgbVideoType(width, height, 3, frameTime), rgbVideoType(width, height, 4, frameTime)};
}

LONG CWmvDecoder::outputBufferSize(const CMediaType& output, LONG) {
    return static_cast<LONG>(output.GetSampleSize());
}

HRESULT CWmvDecoder::inputConnected(const CMediaType& type) {
    frameTime_ = frameTimeOf(type);
    AVCodecParameters* codec = codecOfVideoType(type);
    std::string error;
    // On failure decoder_ stays null and the reason is written to the debugger output. The
    // connection is then refused with VFW_E_UNSUPPORTED_VIDEO.
    decoder_ = codec ? media::VideoDecoder::open(*codec, 1, &error) : nullptr;
    avcodec_parameters_free(&codec);
    if (decoder_) return S_OK;
    OutputDebugStringA((std::string(kDebugPrefix) + "WMV decoder: " + error + "\n").c_str());
    return VFW_E_UNSUPPORTED_VIDEO;
}

HRESULT CWmvDecoder::deliverPictures() {
    media::FrameLayout layout;
    // The layout comes from the connected output type, which fixes the byte size and pixel format
    // of every picture below.
    if (!rgbLayoutOf(output()->CurrentMediaType(), &layout)) return VFW_E_NOT_CONNECTED;
    while (AVFrame* picture = decoder_->receive()) {
        // Pictures come out in presentation order; their packet times travel
        // through the decoder in pts.
        REFERENCE_TIME start = picture->best_effort_timestamp != AV_NOPTS_VALUE
                                   ? picture->best_effort_timestamp
                                   : nextStart_;
        // The end time is at least one unit past the start, even when frameTime_ is 0. nextStart_
        // then dates the next picture that has no timestamp. For example, a picture at 0 with a
        // 400000-unit (40 ms) frame time ends at 400000, and an untimed successor starts there.
        const REFERENCE_TIME stop = start + std::max<REFERENCE_TIME>(frameTime_, 1);
        nextStart_ = stop;
        IMediaSample* sample = nullptr;
        HRESULT hr = output()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) return hr;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        // A buffer too small for the layout, or a failed conversion, drops only this picture; the
        // loop goes on to the next one.
        if (sample->GetSize() < layout.imageSize() ||
            !converter_.convert(*picture, layout, buffer)) {
            sample->Release();
            continue;
        }
        sample->SetActualDataLength(static_cast<LONG>(layout.imageSize()));
        REFERENCE_TIME end = stop;
        sample->SetTime(&start, &end);
        sample->SetSyncPoint(TRUE);
        hr = output()->Deliver(sample);
        sample->Release();
        // Any result other than S_OK, S_FALSE included, stops delivery and is passed up.
        if (hr != S_OK) return hr;
    }
    return S_OK;
}

HRESULT CWmvDecoder::transform(IMediaSample* input) {
    if (!decoder_) return E_UNEXPECTED;
    BYTE* data = nullptr;
    input->GetPointer(&data);
    const LONG length = input->GetActualDataLength();
    // av_new_packet allocates length bytes plus FFmpeg's input padding and resets the packet's
    // fields. An untimed sample therefore leaves pts unset, and deliverPictures falls back to
    // nextStart_.
    if (av_new_packet(packet_, length) < 0) return E_OUTOFMEMORY;
    std::memcpy(packet_->data, data, static_cast<size_t>(length));
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(input->GetTime(&start, &stop))) packet_->pts = start;
    if (input->IsSyncPoint() == S_OK) packet_->flags |= AV_PKT_FLAG_KEY;
    // A damaged packet is skipped; the stream goes on with the next one.
    decoder_->send(packet_);
    // Unreferencing frees the data, so the next av_new_packet starts from an empty packet.
    av_packet_unref(packet_);
    return deliverPictures();
}

void CWmvDecoder::drain() {
    // There is nothing to flush without a decoder, and nowhere to send pictures without a
    // connected output.
    if (!decoder_ || !output()->IsConnected()) return;
    decoder_->send(nullptr);
    deliverPictures();
    // After the null packet the decoder is reset so it accepts packets again.
    decoder_->reset();
}

void CWmvDecoder::reset() {
    if (decoder_) decoder_->reset();
    // Untimed pictures after a reset are dated from 0 again.
    nextStart_ = 0;
}

} // namespace kv::filters
