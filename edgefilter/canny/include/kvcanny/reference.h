// The detector exactly as its six steps read, with no shortcut of any kind:
// double arithmetic in the written order, atan2 against the band bounds, the
// maps in frame order, and the recursive trace run on an explicit stack.
// It is slow; it exists so the fast detector can be checked against it.
#pragma once
#include "kvcanny/constants.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The namespace can be renamed at build time so that a second copy, built
// with other floating-point flags, can sit beside this one in a test.
#ifndef KVCANNY_REFERENCE
#define KVCANNY_REFERENCE reference
#endif

namespace kvcanny::KVCANNY_REFERENCE {

// The direction code (0, 80, 160, 255) of a gradient by the atan2 band rule.
std::uint8_t directionCode(int gx, int gy);

class Detector {
public:
    // Geometry as the filter base gives it. Frames are bottom-up or top-down
    // alike here: rows are memory rows. Requires height >= 0 and
    // frameBytes >= rowBytes * height; frameBytes is the filter's gSrcSize
    // after its clipping to the picture size.
    void initVars(int width, int height, int rowBytes, std::size_t frameBytes);

    // out must hold frameBytes bytes and arrive zero-filled, as the filter
    // base hands it over: the smoothed frame is built in it, and the
    // gradients read its border rows and columns, which smoothing leaves as
    // they are. Every byte is written.
    void transformFrame(const std::uint8_t* in, std::uint8_t* out);

    Thresholds thresholds() const { return thresholds_; }

private:
    void smoothVertically(const std::uint8_t* in);
    void smoothHorizontally(std::uint8_t* out);
    void gradients(const std::uint8_t* out);
    void suppressNonMaxima(std::vector<std::int32_t>& histogram, std::int64_t& survivors);
    void hysteresis();
    void trace(int x, int y);
    void mark(int x, int y);
    int neighbourMagnitude(int x, int y, int dx, int dy) const;

    int xImage_ = 0, yImage_ = 0, nRow_ = 0;
    std::size_t gSrcSize_ = 0;
    std::vector<std::uint8_t> edge_;
    std::vector<std::uint8_t> direction_;
    std::vector<std::int16_t> magnitude_;
    Thresholds thresholds_;
};

} // namespace kvcanny::KVCANNY_REFERENCE
