#include "column_pipeline.h"

#include <algorithm>

namespace kvcanny::detail {
namespace {

class ColumnPipeline {
public:
    ColumnPipeline(const Kernels& kernels, const SmoothingTables& tables, FrameMaps& maps, int band,
                   int x0, int x1, int countFrom, const std::uint8_t* in, std::ptrdiff_t inStep)
        : kernels_(kernels), tables_(tables), m_(maps), band_(band), in_(in), inStep_(inStep),
          x0_(x0), x1_(x1), firstInterior_(2), endInterior_(maps.width - 2),
          n_(maps.interiorHeight()), cs_(maps.columnStride),
          thinner_(kernels, maps, x1, countFrom, maps.histogram[band],
                   /*waitsForBoundary=*/x0 > 2) {
        // Gradients: the band's columns, and the one across each split.
        gradientFirst_ = x0 > firstInterior_ ? x0 - 1 : x0;
        gradientEnd_ = x1 < endInterior_ ? x1 + 1 : x1;
        // The smoothed and vertically smoothed columns those read; the
        // columns outside the interior are all zero and never computed.
        smoothedFirst_ = std::max(firstInterior_, gradientFirst_ - 1);
        smoothedEnd_ = std::min(endInterior_, gradientEnd_ + 1);
        verticalFirst_ = std::max(firstInterior_, smoothedFirst_ - 2);
        verticalEnd_ = std::min(endInterior_, smoothedEnd_ + 2);
    }

    std::int64_t run() {
        // Tick t: vertical pass of column t, horizontal pass of t - 2,
        // gradient of t - 3, thinning of t - 4; each reads only what earlier
        // stages of this or earlier ticks wrote.
        for (int t = verticalFirst_; t < x1_ + 4; ++t) {
            if (t < verticalEnd_) smoothDown(t);
            if (within(t - 2, smoothedFirst_, smoothedEnd_)) smoothAcross(t - 2);
            if (within(t - 3, gradientFirst_, gradientEnd_)) differentiate(t - 3);
            if (within(t - 4, x0_, x1_)) thinner_.thin(t - 4, direction(t - 4));
        }
        return thinner_.survivors();
    }

private:
    static bool within(int x, int first, int end) { return x >= first && x < end; }
    bool interior(int x) const { return within(x, firstInterior_, endInterior_); }

    template <class T> T* slot(T* const* rings, int size, int x) const {
        return rings[band_] + static_cast<std::size_t>(x & (size - 1)) * cs_;
    }
    const std::uint16_t* vertical(int x) const {
        return interior(x) ? slot(m_.verticalRing, FrameMaps::kVerticalRing, x) : m_.zeroColumn;
    }
    const std::uint16_t* smoothed(int x) const {
        return interior(x) ? slot(m_.smoothedRing, FrameMaps::kSmoothedRing, x) : m_.zeroColumn;
    }
    std::uint8_t* direction(int x) const {
        return slot(m_.directionRing, FrameMaps::kDirectionRing, x);
    }

    // Step 1 for column x, green only: the other two channels are
    // overwritten by the edge map before anything reads them.
    void smoothDown(int x) {
        if (x >= greenEnd_) {
            // The second band's first chunk is half as wide, so that the two
            // threads, which run in step, read their chunks from the input
            // in turn rather than both at once.
            const bool firstOfSecond = band_ == 1 && x == verticalFirst_;
            const int chunk = firstOfSecond ? FrameMaps::kGreenChunk / 2 : FrameMaps::kGreenChunk;
            greenFirst_ = x;
            greenEnd_ = std::min(verticalEnd_, x + chunk);
            kernels_.transposeGreen(in_, inStep_, greenFirst_, greenEnd_, m_.height,
                                    m_.greenChunk[band_], cs_);
        }
        const std::uint8_t* g = m_.greenChunk[band_] + (x - greenFirst_) * cs_;
        const std::uint8_t* taps[5] = {g, g + 1, g + 2, g + 3, g + 4};
        kernels_.smoothBytes(taps, slot(m_.verticalRing, FrameMaps::kVerticalRing, x) + 2, n_,
                             tables_);
    }

    // Step 2 for column x. Its rows 0, 1, height - 2 and height - 1 read as
    // 0 in step 3.
    void smoothAcross(int x) {
        const std::uint16_t* taps[5] = {vertical(x - 2) + 2, vertical(x - 1) + 2, vertical(x) + 2,
                                        vertical(x + 1) + 2, vertical(x + 2) + 2};
        std::uint16_t* o = slot(m_.smoothedRing, FrameMaps::kSmoothedRing, x);
        kernels_.smoothWords(taps, o + 2, n_, tables_);
        o[0] = o[1] = o[m_.height - 2] = o[m_.height - 1] = 0;
    }

    // Step 3 for column x; the column across a split goes to the boundary
    // map, since the other band owns it in the magnitude map.
    void differentiate(int x) {
        std::int16_t* magnitude = x < x0_    ? m_.boundary[1]
                                  : x >= x1_ ? m_.boundary[0]
                                             : m_.magnitude + m_.index(x, 0);
        kernels_.gradient(smoothed(x - 1) + 2, smoothed(x) + 2, smoothed(x + 1) + 2, magnitude + 2,
                          direction(x) + 2, n_);
    }

    const Kernels& kernels_;
    const SmoothingTables& tables_;
    FrameMaps& m_;
    const int band_;
    const std::uint8_t* const in_;
    const std::ptrdiff_t inStep_;
    const int x0_, x1_, firstInterior_, endInterior_, n_;
    const std::size_t cs_;
    BandThinner thinner_;
    int gradientFirst_, gradientEnd_, smoothedFirst_, smoothedEnd_, verticalFirst_, verticalEnd_;
    int greenFirst_ = 0, greenEnd_ = 0; // columns in the green chunk
};

} // namespace

std::int64_t filterBand(const Kernels& kernels, const SmoothingTables& tables, FrameMaps& maps,
                        int band, int x0, int x1, int countFrom, const std::uint8_t* in,
                        std::ptrdiff_t inStep) {
    if (x0 >= x1) return 0;
    return ColumnPipeline(kernels, tables, maps, band, x0, x1, countFrom, in, inStep).run();
}

} // namespace kvcanny::detail
