/*
 * Builds synthetic BGR frames with rows padded to 4 bytes. blank allocates the zeroed buffer, put
 * writes one clipped and clamped pixel, and the three generators paint through them. Each
 * generator seeds its own xorshift state from the seed, so equal seeds and sizes give equal bytes.
 * scene paints in layers, each over the last: gradient, shapes, strokes, then noise.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>

namespace kvcanny::testing {
namespace {

// A small, fast, reproducible generator (xorshift32).
struct Random {
    std::uint32_t state;
    // A zero state stays zero and returns 0 on every call.
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // n must be at least 1; n = 1 always gives 0.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

Frame blank(int width, int height) {
    Frame f{width, height, rowBytesFor(width), {}};
    f.bytes.assign(static_cast<std::size_t>(f.rowBytes) * height, 0);
    return f;
}

void put(Frame& f, int x, int y, int b, int g, int r) {
    // Pixels off the frame are dropped, so shapes and strokes may overhang its edges.
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
    std::uint8_t* p = &f.bytes[static_cast<std::size_t>(y) * f.rowBytes + 3 * x];
    p[0] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
}

} // namespace

int rowBytesFor(int width) {
    // Three bytes a pixel, rounded up to a multiple of 4: width 5 gives 15, padded to 16.
    return (width * 3 + 3) / 4 * 4;
}

Frame uniform(int width, int height, std::uint8_t grey) {
    Frame f = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(f, x, y, grey, grey, grey);
    return f;
}

Frame noise(int width, int height, std::uint32_t seed) {
    Frame f = blank(width, height);
    Random random{seed * 2654435761u + 1};
    // Padding bytes get noise as well.
    for (auto& b : f.bytes)
        b = static_cast<std::uint8_t>(random.next() >> 24);
    return f;
}

Frame scene(int width, int height, std::uint32_t seed) {
    Frame f = blank(width, height);
    Random random{seed * 2654435761u + 7};
    // Lit background: a soft diagonal gradient.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With width 100 and height 50, x + y = 75 gives 40 + 9000 / 150 = 100; blue and red
            // are offset from it and clamped by put.
            const int level = 40 + 120 * (x + y) / std::max(1, width + height);
            put(f, x, y, level + 20, level, level - 10);
        }
    // An eighth of the shorter side, at least 4: a 64 x 48 frame gives 6.
    const int unit = std::max(4, std::min(width, height) / 8);
    // Filled rectangles and discs in assorted colours.
    for (int i = 0; i < 12; ++i) {
        const int cx = random.below(width), cy = random.below(height);
        // Half-extents run from unit / 2 to unit / 2 + 2 unit - 1, so never below 2.
        const int rx = unit / 2 + random.below(unit * 2), ry = unit / 2 + random.below(unit * 2);
        const int b = random.below(256), g = random.below(256), r = random.below(256);
        // Odd shapes are ellipses, even ones filled rectangles.
        const bool disc = i % 2;
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                if (!disc || dx * dx + dy * dy <= 1.0) put(f, x, y, b, g, r);
            }
    }
    // Lines of text-like strokes: short dark bars, vertical and slanted.
    for (int line = 0; line < 6; ++line) {
        const int y0 = random.below(std::max(1, height - unit));
        int x = random.below(std::max(1, width / 2));
        // Glyphs step right by unit / 2 + 2 until 24 are drawn or the right edge is reached.
        for (int glyph = 0; glyph < 24 && x < width; ++glyph, x += unit / 2 + 2) {
            // Slant -1, 0 or 1 shifts each stroke row sideways by t / 3.
            const int slant = random.below(3) - 1;
            for (int t = 0; t < unit; ++t)
                for (int w = 0; w < 2; ++w)
                    put(f, x + w + slant * t / 3, y0 + t, 20, 20, 20);
            // About half the glyphs get a horizontal bar at mid height.
            if (random.below(2))
                for (int t = 0; t < unit / 2; ++t)
                    put(f, x + t, y0 + unit / 2, 20, 20, 20);
        }
    }
    // Sensor noise on every byte.
    for (auto& byte : f.bytes) {
        // Each byte moves by -4 to 4, clamped to 0..255.
        const int n = static_cast<int>(random.next() % 9) - 4;
        byte = static_cast<std::uint8_t>(std::clamp(byte + n, 0, 255));
    }
    return f;
}

} // namespace kvcanny::testing
