#include "tracing.h"

#include <bit>

namespace kvcanny::detail {
namespace {

// Everything 8-connected to seed through unmarked pixels after it in scan
// order whose magnitude exceeds low. Neighbours are tested all at once into
// a bit set, so the only branches are on the (few) neighbours that join.
void traceFrom(FrameMaps& maps, std::int32_t seed, int low) {
    const auto stride = static_cast<std::int32_t>(maps.columnStride);
    const std::int32_t step[8] = {stride,  stride + 1,  1,  -stride + 1,
                                  -stride, -stride - 1, -1, stride - 1};
    // Pixels further than this after the seed have all their neighbours after it too.
    const std::int32_t nearSeed = stride + 1;
    std::int16_t* magnitude = maps.magnitude;
    std::int32_t* work = maps.trace;
    magnitude[seed] = -1;
    work[0] = seed;
    std::size_t done = 0, queued = 1;
    while (done < queued) {
        const std::int32_t p = work[done++];
        unsigned joining = 0;
        for (int k = 0; k < 8; ++k)
            joining |= unsigned(magnitude[p + step[k]] > low) << k;
        if (p - seed <= nearSeed)
            for (int k = 0; k < 8; ++k)
                if (p + step[k] <= seed) joining &= ~(1u << k);
        for (; joining; joining &= joining - 1) {
            const std::int32_t q = p + step[std::countr_zero(joining)];
            magnitude[q] = -1;
            work[queued++] = q;
        }
    }
}

// Traces reach one column ahead of the seeds' column, which thinning last
// touched a whole map ago: ask for it early.
void prefetchColumn(const std::int16_t* column, int n) {
#if defined(__GNUC__) || defined(__clang__)
    for (int i = 0; i < n; i += 32)
        __builtin_prefetch(column + i, 1);
#else
    (void)column, (void)n;
#endif
}

} // namespace

void traceEdges(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int x0, int x1) {
    const int n = maps.interiorHeight();
    for (int x = x0; x < x1; ++x) {
        if (x + 2 < maps.width) prefetchColumn(maps.magnitude + maps.index(x + 2, 0), maps.height);
        if (maps.columnPeak[x] <= thresholds.high) continue;
        const std::int16_t* column = maps.magnitude + maps.index(x, 2);
        const int seeds = kernels.findAbove(column, n, thresholds.high, maps.positions);
        for (int i = 0; i < seeds; ++i) {
            const auto pixel = static_cast<std::int32_t>(maps.index(x, maps.positions[i] + 2));
            // An earlier trace of this column may have marked it already.
            if (maps.magnitude[pixel] > thresholds.high) traceFrom(maps, pixel, thresholds.low);
        }
    }
}

} // namespace kvcanny::detail
