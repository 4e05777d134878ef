// Non-maximum suppression over a band of columns.
//
// Thinning runs in place in scan order, so a pixel compares itself with the
// already-thinned value of the neighbour behind it (a suppressed neighbour
// reads 0). That makes each column depend on the one before. With two bands
// the second one starts before the first has finished: where a pixel of the
// second band loses to the unthinned value of a neighbour that the first band
// has yet to settle, its outcome is left pending, and so is any pixel that
// waits on a pending one. Such chains are short; the pending pixels are
// settled in scan order once the first band is done.
#pragma once
#include "frame_maps.h"
#include "kernels.h"

namespace kvcanny::detail {

struct BandSurvivors {
    std::int64_t survivors = 0;
};

// Thins columns [x0, x1) whose left neighbour column is already thinned.
// lastNext, when given, holds the unthinned magnitudes of column x1, which
// another band may be thinning meanwhile.
BandSurvivors thinColumns(const Kernels& kernels, FrameMaps& maps, int x0, int x1,
                          std::int32_t* histogram, const std::int16_t* lastNext = nullptr);

// Thins columns [x0, x1) while column x0 - 1 is still being thinned by
// another band; maps.boundary[1] holds that column's unthinned magnitudes.
BandSurvivors thinAfterBoundary(const Kernels& kernels, FrameMaps& maps, int x0, int x1,
                                std::int32_t* histogram);

// Settles maps.pending once every column left of it is thinned.
BandSurvivors settlePending(FrameMaps& maps, std::int32_t* histogram);

} // namespace kvcanny::detail
