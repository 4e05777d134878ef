// The detector's inner loops, one table per instruction set. Every entry
// gives the same bytes whichever table runs it; the wider ones end a column
// with a last vector that overlaps the one before, and hand columns shorter
// than one vector to the scalar entries.
//
// Scratch maps are kept column by column (x outer, y inner), the order in
// which thinning and tracing scan the frame, so a column is contiguous and
// the vector lanes run along y.
#pragma once
#include "smoothing.h"

#include <cstddef>
#include <cstdint>

namespace kvcanny::detail {

// Thinning counts survivors into kHistogramCopies histograms side by side,
// kHistogramStride counters apart, so that runs of equal magnitudes do not
// wait on each other's increments. Only bins 1 .. kHistogramBins - 1 count;
// the survivors with magnitude 0 follow from the survivor count. The copies
// lie a quarter of 4 KiB apart modulo 4 KiB: the processor takes addresses
// 4 KiB apart for the same one until it has checked them in full, so small
// magnitudes counted in one copy would wait on the increments of another.
inline constexpr int kHistogramCopies = 4;
inline constexpr int kHistogramStride = (kHistogramBins + 1023 - 256) / 1024 * 1024 + 256;
static_assert(kHistogramStride >= kHistogramBins && kHistogramStride * 4 % 4096 == 1024);

// Counts values into the side-by-side histograms, the copies taking turns,
// so that runs of equal values do not wait on each other's increments;
// binOf gives a value's bin.
template <class BinOf>
inline void countInto(std::int32_t* histograms, const std::int16_t* values, int n, BinOf binOf) {
    static_assert(kHistogramCopies == 4);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        ++histograms[binOf(values[i])];
        ++histograms[kHistogramStride + binOf(values[i + 1])];
        ++histograms[2 * kHistogramStride + binOf(values[i + 2])];
        ++histograms[3 * kHistogramStride + binOf(values[i + 3])];
    }
    for (; i < n; ++i)
        ++histograms[binOf(values[i])];
}

struct Kernels {
    const char* name;
    // gt[(x - x0) * columnStride + y] = green byte of pixel (x, y), for x in
    // [x0, x1), y in [0, rows); row y of the frame starts at frame + y * rowStep,
    // and the step may be negative.
    void (*transposeGreen)(const std::uint8_t* frame, std::ptrdiff_t rowStep, int x0, int x1,
                           int rows, std::uint8_t* gt, std::size_t columnStride);
    // out[i] = smoothing of taps[0..4][i] (offsets -2 .. +2), for i in [0, n),
    // from green bytes (the first pass) or from the first pass's results.
    // Smoothed values are kept in 16 bits, the width the next steps compute in.
    void (*smoothBytes)(const std::uint8_t* const taps[5], std::uint16_t* out, int n,
                        const SmoothingTables& tables);
    void (*smoothWords)(const std::uint16_t* const taps[5], std::uint16_t* out, int n,
                        const SmoothingTables& tables);
    // Sobel gradients of column mid between its neighbours left and right;
    // reads [-1, n] of each, writes magnitude and direction index [0, n).
    void (*gradient)(const std::uint16_t* left, const std::uint16_t* mid,
                     const std::uint16_t* right, std::int16_t* magnitude, std::uint8_t* direction,
                     int n);
    // Thinning of column cur in scan order, in place, between prev (already
    // thinned) and next (not yet). Adds the survivors of magnitude countFrom
    // or more (countFrom >= 1) to histogram; returns the number of
    // survivors, zeros included.
    int (*suppress)(const std::int16_t* prev, std::int16_t* cur, const std::int16_t* next,
                    const std::uint8_t* direction, int n, int countFrom, std::int32_t* histogram);
    // Counts the values of column[0, n) in [1, below) into the
    // kHistogramCopies side-by-side histograms at `histograms`; bin 0 may
    // receive anything and is left to the caller.
    void (*countBelow)(const std::int16_t* column, int n, int below, std::int32_t* histograms);
    // Bit i of above (and strong) set when column[i] > low (> high), for i in
    // [0, n), n a multiple of 32; bit i is bit i % 64 of word (i / 64) * stride.
    void (*classify)(const std::int16_t* column, int n, int low, int high, std::uint64_t* above,
                     std::uint64_t* strong, std::size_t stride);
    // Transposes a 64 x 64 bit matrix in place: afterwards word r holds bit r
    // of every word before, bit c from word c. Turns a block of bitmap
    // columns into pixel rows.
    void (*transposeBits)(std::uint64_t block[64]);
    // Whitens edge pixels of 3 bytes in rows of a zero-filled frame: pixel c
    // of row r, at first + r * rowBytes + 3 c, becomes 255 where bit c of
    // rows[r] is set, for r in [0, count). The vector tables write a row with
    // any bit set whole, all 64 pixels, zeros included, in a few full stores
    // instead of a branch per edge; the scalar one writes the set pixels only,
    // so it serves blocks narrower than 64 pixels.
    void (*writeEdgeRows)(const std::uint64_t* rows, int count, std::uint8_t* first,
                          std::size_t rowBytes);
};

// A table's smoothing for either kind of tap.
inline void smoothWith(const Kernels& k, const std::uint8_t* const taps[5], std::uint16_t* out,
                       int n, const SmoothingTables& tables) {
    k.smoothBytes(taps, out, n, tables);
}
inline void smoothWith(const Kernels& k, const std::uint16_t* const taps[5], std::uint16_t* out,
                       int n, const SmoothingTables& tables) {
    k.smoothWords(taps, out, n, tables);
}

const Kernels& scalarKernels();
// Null when the build or the processor lacks AVX2 (or BMI1 and BMI2).
const Kernels* avx2Kernels();
// The AVX2 table with AVX-512 smoothing, gradients and (with VBMI2) thinning;
// null without AVX-512 (F, BW, VL).
const Kernels* avx512Kernels();
// The widest table this processor runs.
const Kernels& bestKernels();

} // namespace kvcanny::detail
