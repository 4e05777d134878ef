// Turns decoded pictures of any pixel format into one of the packed RGB
// layouts on libswscale. The scaler context is kept between frames and made
// again only when the source format or size changes.
#pragma once
#include "frame_layout.h"

#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace kv::media {

class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes the picture into dst (layout.imageSize() bytes), scaling when the
    // sizes differ. False when the source format cannot be converted.
    bool convert(const AVFrame& picture, const FrameLayout& layout, uint8_t* dst);

private:
    SwsContext* scaler_ = nullptr;
    int srcFormat_ = -1, srcWidth_ = 0, srcHeight_ = 0, srcRange_ = -1;
    FrameLayout dstLayout_;
    std::vector<uint8_t> scratch_;
};

} // namespace kv::media
