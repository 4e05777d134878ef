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

// Thins the columns up to x1 of one band, one call per column, in order.
// The first band's last column compares with maps.boundary[0], the second
// band's first column as it was before thinning. The second band
// (waitsForBoundary) starts next to a column that the first band is still
// thinning; maps.boundary[1] holds that column's unthinned magnitudes.
class BandThinner {
public:
    // Survivors of magnitude countFrom or more (countFrom >= 1) are counted
    // into histogram.
    BandThinner(const Kernels& kernels, FrameMaps& maps, int x1, int countFrom,
                std::int32_t* histogram, bool waitsForBoundary);

    // direction: the direction codes of column x, row 0 first.
    void thin(int x, const std::uint8_t* direction);

    // Pixels that kept their magnitude, zeros included; pending ones not yet.
    std::int64_t survivors() const { return survivors_; }

private:
    const Kernels& kernels_;
    FrameMaps& maps_;
    int x1_;
    int countFrom_;
    std::int32_t* histogram_;
    std::int64_t survivors_ = 0;
    // While outcomes still pend: column x - 1's values and pending flags.
    bool pendingChain_;
    const std::int16_t* previousValues_ = nullptr;
    std::uint8_t* previousPending_ = nullptr;
    std::uint8_t* pendingHere_ = nullptr;
};

// Settles maps.pending (cleared before each frame) once every column left
// of it is thinned, counting as BandThinner does; returns the survivors
// among them.
std::int64_t settlePending(FrameMaps& maps, int countFrom, std::int32_t* histogram);

// Adds the thinned magnitudes in [1, below) of the whole interior to
// histogram, for a frame whose thinning counted from `below` on; scratch
// holds kHistogramCopies side-by-side histograms.
void countMagnitudesBelow(const Kernels& kernels, const FrameMaps& maps, int below,
                          std::int32_t* scratch, std::int32_t* histogram);

} // namespace kvcanny::detail
