/*
 * Scalar versions of the per-column detector steps, bundled into the table that scalarKernels
 * returns. transposeGreen copies the green byte of each 3-byte pixel into column-major buffers, so
 * the later kernels walk one image column as a contiguous array. smooth, gradient and suppress
 * work on such columns and on the columns beside them. classify packs thresholded magnitudes into
 * 64-bit words, transposeBits transposes a 64-by-64 bit block, and writeEdgeRows paints each set
 * bit of a row word as a 255-filled pixel.
 */
#include "direction.h"
#include "kernels.h"

#include <bit>
#include <cstring>

namespace kvcanny::detail {
namespace {

// Pixel x's green byte sits at 3 x + 1; column x lands at (x - x0) * columnStride in gt, with its
// rows contiguous.
void transposeGreen(const std::uint8_t* frame, std::ptrdiff_t rowStep, int x0, int x1, int rows,
                    std::uint8_t* gt, std::size_t columnStride) {
    for (int x = x0; x < x1; ++x) {
        const std::uint8_t* green = frame + 3 * std::ptrdiff_t{x} + 1;
        std::uint8_t* column = gt + (x - x0) * columnStride;
        for (int y = 0; y < rows; ++y)
            column[y] = green[y * rowStep];
    }
}

// Taps 0 and 4, and taps 1 and 3, are summed first, so smoothTaps sees only outer pair, inner pair
// and centre.
template <class Tap>
void smooth(const Tap* const taps[5], std::uint16_t* out, int n, const SmoothingTables& tables) {
    for (int i = 0; i < n; ++i)
        out[i] = smoothTaps(taps[0][i] + taps[4][i], taps[1][i] + taps[3][i], taps[2][i], tables);
}

// gx differences across the three columns and gy differences along mid; reading i - 1 and i + 1
// needs one valid element past each end. Example: right 10 above left everywhere gives gx = 20 +
// 10 + 10 = 40, gy = 0, magnitude 40.
void gradient(const std::uint16_t* left, const std::uint16_t* mid, const std::uint16_t* right,
              std::int16_t* magnitude, std::uint8_t* direction, int n) {
    for (int i = 0; i < n; ++i) {
        const int gx =
            2 * (right[i] - left[i]) + right[i + 1] + right[i - 1] - left[i + 1] - left[i - 1];
        const int gy =
            2 * (mid[i + 1] - mid[i - 1]) + right[i + 1] + left[i + 1] - right[i - 1] - left[i - 1];
        magnitude[i] = static_cast<std::int16_t>((gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy));
        direction[i] = directionOf(gx, gy);
    }
}

// Thins cur in place with the reference's neighbour choice: prev is already thinned and cur[i - 1]
// was thinned earlier in this loop, so a neighbour zeroed there reads as 0. Ties survive; every
// survivor is returned in the count, but only those from countFrom up enter histogram.
int suppress(const std::int16_t* prev, std::int16_t* cur, const std::int16_t* next,
             const std::uint8_t* direction, int n, int countFrom, std::int32_t* histogram) {
    int survivors = 0;
    for (int i = 0; i < n; ++i) {
        int ahead, behind; // the neighbour not yet thinned, and the one already thinned
        switch (direction[i]) {
        case kHorizontal:
            ahead = next[i], behind = prev[i];
            break;
        case kRising:
            ahead = next[i + 1], behind = prev[i - 1];
            break;
        case kVertical:
            ahead = cur[i + 1], behind = cur[i - 1];
            break;
        default:
            ahead = next[i - 1], behind = prev[i + 1];
            break;
        }
        const std::int16_t m = cur[i];
        if (m < ahead || m < behind) {
            cur[i] = 0;
            continue;
        }
        ++survivors;
        if (m >= countFrom) ++histogram[m];
    }
    return survivors;
}

// Without a branch per value: those outside [1, below) count into the
// unused bin 0.
void countBelow(const std::int16_t* column, int n, int below, std::int32_t* histograms) {
    countInto(histograms, column, n, [below](std::int16_t m) { return m < below ? m : 0; });
}

void classify(const std::int16_t* column, int n, int low, int high, std::uint64_t* above,
              std::uint64_t* strong, std::size_t stride) {
    // A last partial word keeps zeros past n; successive words of one column lie stride words
    // apart.
    for (int word = 0; word * 64 < n; ++word) {
        std::uint64_t a = 0, s = 0;
        for (int bit = 0; bit < 64 && word * 64 + bit < n; ++bit) {
            const int m = column[word * 64 + bit];
            a |= std::uint64_t{m > low} << bit;
            s |= std::uint64_t{m > high} << bit;
        }
        above[word * stride] = a;
        strong[word * stride] = s;
    }
}

// Exchanges ever smaller squares: at distance j, the high j bits of each
// word k whose bit j is clear swap with the low j bits of word k + j.
void transposeBits(std::uint64_t a[64]) {
    std::uint64_t mask = 0x00000000ffffffffu;
    // The update halves j before mask ^= mask << j, so the low-32 mask becomes 0x0000ffff0000ffff
    // at j = 16, when k runs 0 to 15 and then 32 to 47.
    for (int j = 32; j != 0; j >>= 1, mask ^= mask << j)
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & mask;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

void writeEdgeRows(const std::uint64_t* rows, int count, std::uint8_t* first,
                   std::size_t rowBytes) {
    // edges &= edges - 1 clears the lowest set bit, so each edge bit b of row r costs one 3-byte
    // memset at 3 b.
    for (int r = 0; r < count; ++r)
        for (std::uint64_t edges = rows[r]; edges; edges &= edges - 1)
            std::memset(first + r * rowBytes + 3 * std::countr_zero(edges), 255, 3);
}

} // namespace

// A function-local static, built once and shared by every caller.
const Kernels& scalarKernels() {
    static const Kernels kernels{.name = "scalar",
                                 .transposeGreen = transposeGreen,
                                 .smoothBytes = smooth<std::uint8_t>,
                                 .smoothWords = smooth<std::uint16_t>,
                                 .gradient = gradient,
                                 .suppress = suppress,
                                 .countBelow = countBelow,
                                 .classify = classify,
                                 .transposeBits = transposeBits,
                                 .writeEdgeRows = writeEdgeRows};
    return kernels;
}

} // namespace kvcanny::detail
