// Writes one video frame as a PNG file with FFmpeg's PNG encoder.
#pragma once
#include <cstdint>
#include <string>

namespace graphrun {

struct FrameView {
    const uint8_t* bits; // memory row 0
    int width, height;   // height positive
    int stride;          // bytes per memory row
    int bytesPerPixel;   // 3 (B,G,R) or 4 (B,G,R,X)
    bool bottomUp;       // memory row 0 is the picture's bottom row
};

// False with *error set when encoding or writing fails.
bool writePng(const FrameView& frame, const std::string& path, std::string* error);

} // namespace graphrun
