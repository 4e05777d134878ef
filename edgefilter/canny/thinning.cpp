#include "thinning.h"

#include "direction.h"

#include <cstring>

namespace kvcanny::detail {

BandSurvivors thinColumns(const Kernels& kernels, FrameMaps& maps, int x0, int x1,
                          std::int32_t* histogram, const std::int16_t* lastNext) {
    BandSurvivors band;
    const int n = maps.interiorHeight();
    for (int x = x0; x < x1; ++x) {
        std::int16_t* cur = maps.magnitude + maps.index(x, 2);
        const std::int16_t* next = lastNext && x == x1 - 1 ? lastNext + 2 : cur + maps.columnStride;
        band.survivors += kernels.suppress(cur - maps.columnStride, cur, next,
                                           maps.direction + maps.index(x, 2), n, histogram);
    }
    return band;
}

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
bool thinColumnWithPending(FrameMaps& maps, int x, const std::int16_t* previousValues,
                           const std::uint8_t* previousPending, std::uint8_t* pendingHere,
                           BandSurvivors& band, std::int32_t* histogram) {
    const std::size_t stride = maps.columnStride;
    std::int16_t* column = maps.magnitude + maps.index(x, 0);
    const std::int16_t* next = column + stride;
    const std::uint8_t* direction = maps.direction + maps.index(x, 0);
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
        ++band.survivors;
        if (m > 0) ++histogram[m];
    }
    return anyPending;
}

} // namespace

BandSurvivors thinAfterBoundary(const Kernels& kernels, FrameMaps& maps, int x0, int x1,
                                std::int32_t* histogram) {
    BandSurvivors band;
    maps.pending.clear();
    if (x0 >= x1) return band;
    // Every pixel of the boundary column counts as pending until its band ends.
    std::uint8_t* previousPending = maps.pendingFlags[0];
    std::uint8_t* pendingHere = maps.pendingFlags[1];
    std::memset(previousPending, 0, maps.columnStride);
    std::memset(previousPending + 2, 1, maps.interiorHeight());
    const std::int16_t* previousValues = maps.boundary[1];
    int x = x0;
    for (; x < x1; ++x) {
        const bool anyPending = thinColumnWithPending(maps, x, previousValues, previousPending,
                                                      pendingHere, band, histogram);
        previousValues = maps.magnitude + maps.index(x, 0);
        std::swap(previousPending, pendingHere);
        if (!anyPending) {
            ++x;
            break;
        }
    }
    const BandSurvivors rest = thinColumns(kernels, maps, x, x1, histogram);
    band.survivors += rest.survivors;
    return band;
}

BandSurvivors settlePending(FrameMaps& maps, std::int32_t* histogram) {
    BandSurvivors settled;
    for (const PendingPixel& p : maps.pending) {
        const std::int16_t m = maps.magnitude[p.pixel];
        if (m < maps.magnitude[p.behind]) {
            maps.magnitude[p.pixel] = 0;
            continue;
        }
        ++settled.survivors;
        if (m > 0) ++histogram[m];
    }
    return settled;
}

} // namespace kvcanny::detail
