// The uncompressed video layouts the filters deliver: packed B,G,R (24-bit)
// or B,G,R,X (32-bit), rows padded to 4 bytes, bottom-up for a positive
// bitmap height (memory row 0 is the picture's bottom row).
#pragma once
#include <cstdint>

namespace kv::media {

struct FrameLayout {
    int width = 0;
    int height = 0;        // rows; always positive here
    int bytesPerPixel = 3; // 3 or 4
    bool bottomUp = true;

    int stride() const { return (width * bytesPerPixel + 3) & ~3; }
    int64_t imageSize() const { return static_cast<int64_t>(stride()) * height; }
};

} // namespace kv::media
