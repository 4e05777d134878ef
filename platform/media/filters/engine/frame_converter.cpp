#include "frame_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kv::media {

namespace {

// MJPEG decodes to the deprecated "J" formats, which swscale warns about and
// treats as limited range unless told otherwise: use the plain format and
// say that the samples are full range.
AVPixelFormat plainFormat(AVPixelFormat format, bool* fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        *fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        *fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        *fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Rows of a multiple of this many pixels are written exactly by every
// conversion routine of swscale; others are written in whole blocks.
constexpr int kSimdPixels = 16;

bool sameLayout(const FrameLayout& a, const FrameLayout& b) {
    return a.width == b.width && a.height == b.height && a.bytesPerPixel == b.bytesPerPixel;
}

} // namespace

FrameConverter::~FrameConverter() {
    sws_freeContext(scaler_);
}

bool FrameConverter::convert(const AVFrame& picture, const FrameLayout& layout, uint8_t* dst) {
    if (picture.width <= 0 || picture.height <= 0 || layout.width <= 0 || layout.height <= 0)
        return false;
    bool fullRange = picture.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source =
        plainFormat(static_cast<AVPixelFormat>(picture.format), &fullRange);
    const int range = fullRange ? 1 : 0;
    if (!scaler_ || srcFormat_ != picture.format || srcWidth_ != picture.width ||
        srcHeight_ != picture.height || srcRange_ != range || !sameLayout(dstLayout_, layout)) {
        sws_freeContext(scaler_);
        const AVPixelFormat target = layout.bytesPerPixel == 4 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
        scaler_ = sws_getContext(picture.width, picture.height, source, layout.width, layout.height,
                                 target, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) {
            srcFormat_ = -1;
            return false;
        }
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(scaler_, coefficients, range, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
        srcFormat_ = picture.format;
        srcWidth_ = picture.width;
        srcHeight_ = picture.height;
        srcRange_ = range;
        dstLayout_ = layout;
    }
    const int stride = layout.stride();
    const int used = layout.width * layout.bytesPerPixel;
    if (layout.width % kSimdPixels == 0) {
        // Bottom-up: start at the last memory row and walk backwards, so the
        // picture's top row lands in the last row of the buffer.
        uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        if (layout.bottomUp) {
            planes[0] = dst + static_cast<int64_t>(stride) * (layout.height - 1);
            strides[0] = -stride;
        }
        if (sws_scale(scaler_, picture.data, picture.linesize, 0, picture.height, planes,
                      strides) != layout.height)
            return false;
    } else {
        // swscale's vector code writes whole blocks of pixels past the end
        // of a row whose width is not a multiple of the block: convert into
        // roomy scratch rows and copy only the row's own bytes.
        const int scratchStride = (used + 2 * kSimdPixels * 4 + 63) & ~63;
        scratch_.resize(static_cast<size_t>(scratchStride) * (layout.height + 1));
        uint8_t* planes[4] = {scratch_.data(), nullptr, nullptr, nullptr};
        int strides[4] = {scratchStride, 0, 0, 0};
        if (sws_scale(scaler_, picture.data, picture.linesize, 0, picture.height, planes,
                      strides) != layout.height)
            return false;
        for (int row = 0; row < layout.height; ++row) {
            const int memoryRow = layout.bottomUp ? layout.height - 1 - row : row;
            std::memcpy(dst + static_cast<int64_t>(memoryRow) * stride,
                        scratch_.data() + static_cast<int64_t>(row) * scratchStride, used);
        }
    }
    // Keep the row padding defined: frames are compared and hashed downstream.
    if (used != stride)
        for (int row = 0; row < layout.height; ++row)
            std::memset(dst + static_cast<int64_t>(row) * stride + used, 0, stride - used);
    return true;
}

} // namespace kv::media
