#include "tracing.h"

#include <bit>

namespace kvcanny::detail {
namespace {

// The part of the maps one trace may touch: [first, end). A neighbour at or
// past end belongs to the next band and is noted as a crossing instead.
struct Reach {
    std::int32_t first;
    std::int32_t end;
    bool notesCrossings;
};

// Edge marks in the magnitude map: any negative value is an edge pixel.
constexpr std::int16_t kMarked = -1;
constexpr std::int16_t kCovered = -2; // reached again from a seed whose trace crossed the split

class Tracer {
public:
    Tracer(FrameMaps& maps, int low, std::int32_t* work)
        : maps_(maps), low_(low), work_(work),
          stride_(static_cast<std::int32_t>(maps.columnStride)), step_{stride_,  stride_ + 1,
                                                                       1,        -stride_ + 1,
                                                                       -stride_, -stride_ - 1,
                                                                       -1,       stride_ - 1} {}

    // Everything 8-connected to seed through unmarked pixels after it in scan
    // order whose magnitude exceeds low, within reach.
    void trace(std::int32_t seed, const Reach& reach) {
        std::int16_t* magnitude = maps_.magnitude;
        magnitude[seed] = kMarked;
        work_[0] = seed;
        std::size_t done = 0, queued = 1;
        while (done < queued) {
            const std::int32_t p = work_[done++];
            unsigned joining = 0;
            if (p - reach.first > stride_ && reach.end - p > stride_ + 1) {
                // Neighbours tested all at once: the only branches left are
                // on the few neighbours that join.
                for (int k = 0; k < 8; ++k)
                    joining |= unsigned(magnitude[p + step_[k]] > low_) << k;
            } else {
                for (int k = 0; k < 8; ++k) {
                    const std::int32_t q = p + step_[k];
                    if (q < reach.first) continue; // before the seed anyway
                    if (q >= reach.end) {
                        if (reach.notesCrossings) noteCrossing(seed, q);
                        continue;
                    }
                    joining |= unsigned(magnitude[q] > low_) << k;
                }
            }
            if (p - seed <= stride_ + 1) // near the seed, some neighbours come before it
                for (int k = 0; k < 8; ++k)
                    if (p + step_[k] <= seed) joining &= ~(1u << k);
            for (; joining; joining &= joining - 1) {
                const std::int32_t q = p + step_[std::countr_zero(joining)];
                magnitude[q] = kMarked;
                work_[queued++] = q;
            }
        }
    }

    // The whole of seed's trace over the frame, passing through pixels marked
    // by either band. Seeds come in scan order, so a pixel an earlier one
    // already covered (kCovered) holds nothing new: everything reachable from
    // it after this seed was reachable after the earlier one too.
    void traceAgain(std::int32_t seed) {
        std::int16_t* magnitude = maps_.magnitude;
        magnitude[seed] = kCovered;
        work_[0] = seed;
        std::size_t done = 0, queued = 1;
        while (done < queued) {
            const std::int32_t p = work_[done++];
            for (int k = 0; k < 8; ++k) {
                const std::int32_t q = p + step_[k];
                if (q > seed && (magnitude[q] > low_ || magnitude[q] == kMarked)) {
                    magnitude[q] = kCovered;
                    work_[queued++] = q;
                }
            }
        }
    }

private:
    void noteCrossing(std::int32_t seed, std::int32_t q) {
        maps_.crossings[2 * maps_.crossingCount] = seed;
        maps_.crossings[2 * maps_.crossingCount + 1] = q;
        ++maps_.crossingCount;
    }

    FrameMaps& maps_;
    const int low_;
    std::int32_t* const work_;
    const std::int32_t stride_;
    const std::int32_t step_[8];
};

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

void traceBand(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int band, int x0,
               int x1) {
    const int n = maps.interiorHeight();
    const bool last = x1 >= maps.width - 2;
    const Reach reach{static_cast<std::int32_t>(maps.index(x0, 0)),
                      static_cast<std::int32_t>(maps.index(last ? maps.width : x1, 0)), !last};
    if (band == 0) maps.crossingCount = 0;
    Tracer tracer(maps, thresholds.low, maps.trace[band]);
    std::int32_t* positions = maps.positions[band];
    for (int x = x0; x < x1; ++x) {
        if (x + 2 < x1) prefetchColumn(maps.magnitude + maps.index(x + 2, 0), maps.height);
        if (maps.columnPeak[x] <= thresholds.high) continue;
        const std::int16_t* column = maps.magnitude + maps.index(x, 2);
        const int seeds = kernels.findAbove(column, n, thresholds.high, positions);
        for (int i = 0; i < seeds; ++i) {
            const auto pixel = static_cast<std::int32_t>(maps.index(x, positions[i] + 2));
            // An earlier trace of this column may have marked it already.
            if (maps.magnitude[pixel] > thresholds.high) tracer.trace(pixel, reach);
        }
    }
}

void traceAcrossSplit(FrameMaps& maps, Thresholds thresholds) {
    Tracer tracer(maps, thresholds.low, maps.trace[0]);
    std::int32_t lastSeed = -1;
    for (std::size_t i = 0; i < maps.crossingCount; ++i) {
        const std::int32_t seed = maps.crossings[2 * i];
        const std::int16_t m = maps.magnitude[maps.crossings[2 * i + 1]];
        if (seed == lastSeed || !(m > thresholds.low || m == kMarked)) continue;
        tracer.traceAgain(seed);
        lastSeed = seed;
    }
}

} // namespace kvcanny::detail
