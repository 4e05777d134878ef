// The detector's scratch maps for one frame geometry, column by column.
//
// Every map has `width` columns of `columnStride` entries; entry (x, y) sits
// at x * columnStride + y. Entries outside the interior (2 <= x <= width - 3,
// 2 <= y <= height - 3) are zero from allocation on and never written, which
// is what the steps read there.
#pragma once
#include "kvcanny/constants.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvcanny::detail {

// A pixel whose thinning waits for its already-thinned neighbour, which a
// different band decides (see thinning.cpp).
struct PendingPixel {
    std::int32_t pixel;
    std::int32_t behind;
};

struct FrameMaps {
    int width = 0, height = 0;
    std::size_t rowBytes = 0;
    std::size_t columnStride = 0;

    // Smoothing and gradients stream through each band column by column
    // (column_pipeline.cpp), so only a few columns of each stage exist at a
    // time, per band: the green bytes of up to kGreenChunk columns and rings
    // of vertically smoothed and smoothed columns (in 16 bits, the width the
    // next steps compute in) and of direction columns.
    static constexpr int kGreenChunk = 64;
    static constexpr int kVerticalRing = 8;
    static constexpr int kSmoothedRing = 4;
    static constexpr int kDirectionRing = 4;
    std::uint8_t* greenChunk[2] = {};
    std::uint16_t* verticalRing[2] = {};
    std::uint16_t* smoothedRing[2] = {};
    std::uint8_t* directionRing[2] = {};
    std::uint16_t* zeroColumn = nullptr; // stands for the columns outside the interior

    std::int16_t* magnitude = nullptr;
    // Unthinned magnitudes of the column each band reads across the split:
    // [0] the second band's first column, [1] the first band's last column.
    std::int16_t* boundary[2] = {};

    // Hysteresis works on bitmaps. A 64-bit word holds 64 rows of one
    // column; the words of one band of 64 rows lie side by side, column
    // after column, so that a pixel's neighbours in the columns beside it
    // are in the words beside its own. Pixel (x, y) is bit y % 64 of word
    // word(x, y).
    // above: magnitude over the low threshold, and neither passed by the
    // scan for seeds nor yet part of an edge; strong: over the high
    // threshold; edges: the edge pixels, final in the words the scan for
    // seeds has left. With two tracing bands (tracing.h), `above` is what
    // the first band's traces walk, in every column, and secondAbove what
    // the second band's walk, in its own columns only.
    std::size_t bitWords = 0; // words per column
    std::uint64_t* above = nullptr;
    std::uint64_t* secondAbove = nullptr;
    std::uint64_t* strong = nullptr;
    std::uint64_t* edges = nullptr;
    // Per tracing band: the pixels a trace has reached in a word it has yet
    // to visit, and the words it has yet to visit.
    std::uint64_t* traceSeeds[2] = {};
    std::int32_t* trace[2] = {};
    std::int32_t* histogram[2] = {};    // per band
    std::uint8_t* pendingFlags[2] = {}; // previous and current column of the second band
    std::vector<PendingPixel> pending;  // capacity reserved by reservePending

    // False when memory is short or the maps would need more than 2^31 entries.
    bool allocate(int width, int height, std::size_t rowBytes);
    // Room for `pixels` pending pixels, so that no frame allocates. A chain of
    // pending pixels falls in magnitude at every step, yet on a smooth ramp of
    // magnitudes it may cover most of the second band: callers reserve for
    // all of it (address space only, until a frame needs it). False when
    // memory is short.
    bool reservePending(std::size_t pixels);
    bool empty() const { return !storage_; }

    int interiorWidth() const { return width - 4; }
    int interiorHeight() const { return height - 4; }
    std::size_t index(int x, int y) const { return x * columnStride + y; }
    std::size_t word(int x, int y) const { return (y >> 6) * static_cast<std::size_t>(width) + x; }

private:
    std::unique_ptr<std::uint8_t[]> storage_;
};

} // namespace kvcanny::detail
