#include "thinning.h"

#include "direction.h"

#include <cstring>
#include <utility>

namespace kvcanny::detail {
namespace {

// Offsets (dx, dy) of the neighbour ahead and the neighbour behind, per direction.
struct Compared {
    int aheadDx, aheadDy, behindDx, behindDy;
};
constexpr Compared kCompared[4] = {
    {1, 0, -1, 0},  // horizontal
    {1, 1, -1, -1}, // rising
    {0, 1, 0, -1},  // vertical
    {1, -1, -1, 1}, // falling
};

// One column thinned pixel by pixel, tracking which outcomes are pending.
// previousValues/previousPending describe column x - 1 (its thinned value,
// or its unthinned value while pending). Returns whether any pixel pends.
bool thinColumnWithPending(FrameMaps& maps, int x, const std::uint8_t* direction,
                           const std::int16_t* previousValues, const std::uint8_t* previousPending,
                           std::uint8_t* pendingHere, int countFrom, std::int64_t& survivors,
                           std::int32_t* histogram) {
    const std::size_t stride = maps.columnStride;
    std::int16_t* column = maps.magnitude + maps.index(x, 0);
    const std::int16_t* next = column + stride;
    bool anyPending = false;
    std::memset(pendingHere, 0, stride);
    for (int y = 2; y <= maps.height - 3; ++y) {
        const Compared c = kCompared[direction[y]];
        const std::int16_t m = column[y];
        const int ahead = c.aheadDx ? next[y + c.aheadDy] : column[y + c.aheadDy];
        if (m < ahead) {
            column[y] = 0;
            continue;
        }
        const int by = y + c.behindDy;
        const int behind = c.behindDx ? previousValues[by] : column[by];
        const bool behindPending = c.behindDx ? previousPending[by] : pendingHere[by];
        if (m < behind) {
            if (!behindPending) {
                column[y] = 0;
                continue;
            }
            // Survives exactly when the neighbour behind ends up suppressed.
            const auto behindIndex = static_cast<std::int32_t>(maps.index(x + c.behindDx, by));
            maps.pending.push_back({static_cast<std::int32_t>(maps.index(x, y)), behindIndex});
            pendingHere[y] = 1;
            anyPending = true;
            continue;
        }
        ++survivors;
        if (m >= countFrom) ++histogram[m];
    }
    return anyPending;
}

} // namespace

BandThinner::BandThinner(const Kernels& kernels, FrameMaps& maps, int x1, int countFrom,
                         std::int32_t* histogram, bool waitsForBoundary)
    : kernels_(kernels), maps_(maps), x1_(x1), countFrom_(countFrom), histogram_(histogram),
      pendingChain_(waitsForBoundary) {
    if (!pendingChain_) return;
    // Every pixel of the boundary column counts as pending until its band ends.
    previousPending_ = maps.pendingFlags[0];
    pendingHere_ = maps.pendingFlags[1];
    std::memset(previousPending_, 0, maps.columnStride);
    std::memset(previousPending_ + 2, 1, maps.interiorHeight());
    previousValues_ = maps.boundary[1];
}

void BandThinner::thin(int x, const std::uint8_t* direction) {
    FrameMaps& m = maps_;
    std::int16_t* column = m.magnitude + m.index(x, 0);
    if (pendingChain_) {
        pendingChain_ = thinColumnWithPending(m, x, direction, previousValues_, previousPending_,
                                              pendingHere_, countFrom_, survivors_, histogram_);
        previousValues_ = column;
        std::swap(previousPending_, pendingHere_);
        return;
    }
    // The last column of the first band compares with the second band's
    // first column as it was before thinning.
    const bool acrossSplit = x == x1_ - 1 && x1_ < m.width - 2;
    const std::int16_t* next = acrossSplit ? m.boundary[0] : column + m.columnStride;
    survivors_ += kernels_.suppress(column - m.columnStride + 2, column + 2, next + 2,
                                    direction + 2, m.interiorHeight(), countFrom_, histogram_);
}

std::int64_t settlePending(FrameMaps& maps, int countFrom, std::int32_t* histogram) {
    std::int64_t settled = 0;
    for (const PendingPixel& p : maps.pending) {
        const std::int16_t m = maps.magnitude[p.pixel];
        if (m < maps.magnitude[p.behind]) {
            maps.magnitude[p.pixel] = 0;
            continue;
        }
        ++settled;
        if (m >= countFrom) ++histogram[m];
    }
    return settled;
}

void countMagnitudesBelow(const Kernels& kernels, const FrameMaps& maps, int below,
                          std::int32_t* scratch, std::int32_t* histogram) {
    std::memset(scratch, 0, kHistogramCopies * kHistogramStride * sizeof *scratch);
    for (int x = 2; x < maps.width - 2; ++x)
        kernels.countBelow(maps.magnitude + maps.index(x, 2), maps.interiorHeight(), below,
                           scratch);
    for (int m = 1; m < below; ++m)
        for (int copy = 0; copy < kHistogramCopies; ++copy)
            histogram[m] += scratch[copy * kHistogramStride + m];
}

} // namespace kvcanny::detail
