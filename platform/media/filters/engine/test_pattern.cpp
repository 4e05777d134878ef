/*
 * Paints one test picture into the caller's buffer. It walks picture rows from top to bottom, maps
 * each to its memory row, and picks a colour for each pixel from the sliding bars, the grey ramp
 * or the moving square. The helper then writes that colour in blue, green, red order.
 */
#include "test_pattern.h"

#include <algorithm>
#include <cstring>

namespace kv::media {

namespace {

struct Bgr {
    uint8_t b, g, r;
};

// Classic bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr Bgr kBars[8] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                          {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};

void put(uint8_t* pixel, Bgr colour, int bytesPerPixel) {
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
    if (bytesPerPixel == 4) pixel[3] = 0;
}

} // namespace

void drawTestPattern(const FrameLayout& layout, int64_t frameNumber, uint8_t* dst) {
    const int width = layout.width, height = layout.height, bpp = layout.bytesPerPixel;
    const int stride = layout.stride();
    // Clearing the whole image first leaves any row padding beyond width times bytes per pixel at
    // zero.
    std::memset(dst, 0, static_cast<size_t>(layout.imageSize()));
    const int barWidth = std::max(1, width / 8);
    const int shift = static_cast<int>(frameNumber % width) * 1;
    const int square = std::max(2, height / 8);
    // With width 640 and height 480 the square is 60 pixels across. At frame 10 it sits at x = 40
    // % 580 = 40, on picture rows 60 to 119.
    const int squareX = static_cast<int>((frameNumber * 4) % std::max(1, width - square));
    for (int y = 0; y < height; ++y) {
        // Picture row: top is 0; memory row depends on the layout.
        const int memoryRow = layout.bottomUp ? height - 1 - y : y;
        uint8_t* row = dst + static_cast<int64_t>(memoryRow) * stride;
        const bool topHalf = y < height / 2;
        for (int x = 0; x < width; ++x) {
            Bgr colour;
            if (topHalf) {
                colour = kBars[((x + shift) / barWidth) % 8];
            } else {
                const auto grey = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
                colour = {grey, grey, grey};
            }
            if (y >= square && y < 2 * square && x >= squareX && x < squareX + square)
                colour = {255, 255, 255};
            put(row + x * bpp, colour, bpp);
        }
    }
}

} // namespace kv::media
