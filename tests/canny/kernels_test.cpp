// The vector kernel tables against the scalar one, step by step, on column
// lengths around every vector width so that each last, overlapping step runs.
#include "direction.h"
#include "kernels.h"
#include "wide_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <tuple>
#include <vector>

namespace {

using namespace kvcanny::detail;

// The kernels get pointers one entry into each column, so direction[i] belongs to cur[i + 1].
struct ThinningCase {
    std::vector<std::int16_t> prev, cur, next; // one entry of margin at each end
    std::vector<std::uint8_t> direction;
};

// Magnitudes from a small range so that ties and equal neighbours are common,
// and runs of vertical codes with falling magnitudes, which chain each
// lane's outcome to the one above.
ThinningCase thinningCase(std::mt19937& random, int n) {
    ThinningCase c;
    // The range runs from 1 to 40 and values lie in [0, range - 1], so with a range of 1 every
    // magnitude is zero.
    const int range = 1 + static_cast<int>(random() % 40);
    for (auto* column : {&c.prev, &c.cur, &c.next})
        for (int i = 0; i < n + 2; ++i)
            column->push_back(static_cast<std::int16_t>(random() % range));
    const bool chains = random() % 2;
    for (int i = 0; i < n; ++i) {
        // In a chaining case, three draws in four of random() % 4 are non-zero and pick kVertical;
        // the fourth takes a fresh code from 0 to 3. Without chaining, every code is uniform over
        // 0 to 3.
        const unsigned code = chains && random() % 4 ? unsigned{kVertical} : random() % 4;
        c.direction.push_back(static_cast<std::uint8_t>(code));
        // cur[i + 1] is entry i's pixel and cur[i] the one before it, which the previous pass may
        // already have lowered. About two times in three, a positive predecessor is followed by
        // one less, and consecutive hits form descending runs.
        if (chains && i > 0 && c.cur[i] > 0 && random() % 3)
            c.cur[i + 1] = static_cast<std::int16_t>(c.cur[i] - 1);
    }
    return c;
}

TEST(VectorKernels, ThinningMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    std::mt19937 random(9);
    for (int round = 0; round < 600; ++round) {
        // Lengths 1 to 140 cover each vector width and the partial last step after it.
        const int n = 1 + static_cast<int>(random() % 140);
        const ThinningCase c = thinningCase(random, n);
        // Counting from 1 (every non-zero survivor) or from a bound within
        // the magnitudes' range.
        const int countFrom = round % 2 ? 1 : 1 + static_cast<int>(random() % 30);
        // Holds kHistogramCopies histograms laid kHistogramStride apart, all zeroed. Each wide
        // table gets its own fresh buffer below.
        std::vector<std::int32_t> expectedHistogram(kHistogramCopies * kHistogramStride);
        // suppress thins the middle column in place, so every call works on its own copy of cur,
        // and the scalar copy becomes the expectation.
        std::vector<std::int16_t> expected = c.cur;
        const int expectedSurvivors =
            scalarKernels().suppress(c.prev.data() + 1, expected.data() + 1, c.next.data() + 1,
                                     c.direction.data(), n, countFrom, expectedHistogram.data());
        // Bins below countFrom in the first copy must stay empty, because magnitudes under the
        // bound are never counted there.
        for (int m = 0; m < countFrom; ++m)
            ASSERT_EQ(expectedHistogram[m], 0) << "bin " << m << " counted from " << countFrom;
        for (const Kernels* wide : wideKernels()) {
            std::vector<std::int32_t> histogram(kHistogramCopies * kHistogramStride);
            std::vector<std::int16_t> got = c.cur;
            const int survivors =
                wide->suppress(c.prev.data() + 1, got.data() + 1, c.next.data() + 1,
                               c.direction.data(), n, countFrom, histogram.data());
            ASSERT_EQ(got, expected) << wide->name << " n " << n;
            ASSERT_EQ(survivors, expectedSurvivors) << wide->name << " n " << n;
            // The copies may split the counts differently; their sums must agree.
            for (int m = 1; m < kvcanny::kHistogramBins; ++m) {
                int sum = 0;
                for (int copy = 0; copy < kHistogramCopies; ++copy)
                    sum += histogram[copy * kHistogramStride + m];
                ASSERT_EQ(sum, expectedHistogram[m]) << wide->name << " bin " << m;
            }
        }
    }
}

// Bin m summed over the side-by-side copies.
std::vector<int> summedCopies(const std::vector<std::int32_t>& histograms) {
    // The vector starts zeroed, so each bin is the plain sum of its entries across the copies.
    std::vector<int> sums(kvcanny::kHistogramBins);
    for (int m = 0; m < kvcanny::kHistogramBins; ++m)
        for (int copy = 0; copy < kHistogramCopies; ++copy)
            sums[m] += histograms[copy * kHistogramStride + m];
    return sums;
}

TEST(VectorKernels, CountingBelowMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    std::mt19937 random(5);
    // The lengths include 1, the neighbours of 32 and 64, and a long odd one. With below = 1
    // nothing qualifies; 2050 lies above every drawn value, which is at most 2040.
    for (int n : {1, 31, 32, 33, 64, 100, 1077})
        for (int below : {1, 2, 11, 2050}) {
            // Half zeros, as in a thinned column.
            std::vector<std::int16_t> column(n);
            for (auto& m : column)
                m = static_cast<std::int16_t>(random() % 2 ? 0 : random() % 2041);
            std::vector<std::int32_t> expected(kHistogramCopies * kHistogramStride);
            scalarKernels().countBelow(column.data(), n, below, expected.data());
            // The count by hand applies the rule directly: magnitudes from 1 up to below - 1, one
            // bin each.
            std::vector<int> byHand(kvcanny::kHistogramBins);
            for (std::int16_t m : column)
                if (m >= 1 && m < below) ++byHand[m];
            std::vector<int> expectedSums = summedCopies(expected);
            expectedSums[0] = 0; // where the scalar table parks what it skips
            ASSERT_EQ(expectedSums, byHand) << "n " << n << " below " << below;
            for (const Kernels* wide : wideKernels()) {
                std::vector<std::int32_t> got(kHistogramCopies * kHistogramStride);
                wide->countBelow(column.data(), n, below, got.data());
                std::vector<int> sums = summedCopies(got);
                sums[0] = 0;
                ASSERT_EQ(sums, byHand) << wide->name << " n " << n << " below " << below;
            }
        }
}

TEST(VectorKernels, ClassifyingMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    std::mt19937 random(4);
    // Every length is a multiple of 32.
    for (int n : {32, 64, 96, 480, 1088}) {
        std::vector<std::int16_t> column(n);
        for (auto& m : column)
            m = static_cast<std::int16_t>(random() % 2041);
        // The pairs run from all zeros to 1025/2050, which no drawn magnitude reaches, and include
        // 421/842 from the small grey example.
        for (auto [low, high] : {std::pair{0, 0}, {5, 10}, {1025, 2050}, {421, 842}}) {
            // Words three apart, as the bitmaps interleave columns.
            const std::size_t words = (n + 63) / 64 * 3;
            // Both bitmaps start as all ones, so bits and words a table leaves alone are compared
            // as well.
            std::vector<std::uint64_t> above(words, ~0ull), strong(words, ~0ull);
            scalarKernels().classify(column.data(), n, low, high, above.data(), strong.data(), 3);
            for (const Kernels* wide : wideKernels()) {
                std::vector<std::uint64_t> a(words, ~0ull), s(words, ~0ull);
                wide->classify(column.data(), n, low, high, a.data(), s.data(), 3);
                ASSERT_EQ(a, above) << wide->name << " n " << n << " low " << low;
                ASSERT_EQ(s, strong) << wide->name << " n " << n << " high " << high;
            }
        }
    }
}

TEST(VectorKernels, TransposingGreenMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    std::mt19937 random(6);
    // Column spans and row counts on both sides of the 16-pixel blocks.
    for (auto [x0, x1, rows] : {std::tuple{0, 16, 16}, {3, 40, 37}, {5, 6, 70}, {17, 81, 33}}) {
        // Three bytes per pixel up to x1, rounded up to a multiple of 4, plus 4 spare bytes. For
        // example, x1 = 40 gives 123 / 4 * 4 = 120, then 124.
        const std::size_t rowBytes = (3 * x1 + 3) / 4 * 4 + 4;
        std::vector<std::uint8_t> frame(rowBytes * rows);
        for (auto& b : frame)
            b = static_cast<std::uint8_t>(random());
        // The row count is rounded up to a multiple of 32, so 37 rows take 64 bytes in each of the
        // x1 - x0 transposed columns.
        const std::size_t stride = (rows + 31) / 32 * 32;
        // The 0xee fill makes every table's handling of the padding past rows part of the
        // comparison.
        std::vector<std::uint8_t> expected(stride * (x1 - x0), 0xee);
        scalarKernels().transposeGreen(frame.data(), rowBytes, x0, x1, rows, expected.data(),
                                       stride);
        // The same rows read from the last one back (a top-down picture).
        std::vector<std::uint8_t> reversed(frame.size());
        for (int y = 0; y < rows; ++y)
            std::copy_n(&frame[y * rowBytes], rowBytes, &reversed[(rows - 1 - y) * rowBytes]);
        const auto lastRow = static_cast<std::ptrdiff_t>((rows - 1) * rowBytes);
        const auto back = -static_cast<std::ptrdiff_t>(rowBytes);
        // The scalar table is added to the list so that its own reversed read is checked too.
        std::vector<const Kernels*> every = wideKernels();
        every.push_back(&scalarKernels());
        for (const Kernels* kernels : every) {
            std::vector<std::uint8_t> got(stride * (x1 - x0), 0xee);
            kernels->transposeGreen(frame.data(), rowBytes, x0, x1, rows, got.data(), stride);
            ASSERT_EQ(got, expected) << kernels->name << " " << x0 << ".." << x1 << " x " << rows;
            // A pointer to the last stored row with a negative step walks the reversed copy in the
            // original row order, so the result must match the forward one. got is not refilled
            // beforehand.
            kernels->transposeGreen(reversed.data() + lastRow, back, x0, x1, rows, got.data(),
                                    stride);
            ASSERT_EQ(got, expected) << kernels->name << " reversed " << x0 << ".." << x1;
        }
    }
}

TEST(VectorKernels, TransposingBitsMatchesScalar) {
    // Even blocks take plain random words; odd ones AND two random words, giving sparser bits.
    std::mt19937_64 random(8);
    std::vector<std::vector<std::uint64_t>> blocks;
    for (int r = 0; r < 8; ++r) {
        blocks.emplace_back(64);
        for (auto& word : blocks.back())
            word = random() & (r % 2 ? random() : ~0ull);
    }
    // The portable table by definition: bit c of word r comes from bit r of word c.
    for (const auto& block : blocks) {
        std::vector<std::uint64_t> t = block;
        // The transpose works in place on the 64 words.
        scalarKernels().transposeBits(t.data());
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                ASSERT_EQ(t[r] >> c & 1, block[c] >> r & 1) << "row " << r << " column " << c;
    }
    // The skip comes only after the scalar table has been checked against the definition, so that
    // check runs on every machine.
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    for (const auto& block : blocks) {
        std::vector<std::uint64_t> expected = block;
        scalarKernels().transposeBits(expected.data());
        for (const Kernels* wide : wideKernels()) {
            std::vector<std::uint64_t> got = block;
            wide->transposeBits(got.data());
            ASSERT_EQ(got, expected) << wide->name;
        }
    }
}

TEST(VectorKernels, WritingEdgeRowsMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    // Every single pixel (21 and 42 straddle the vector writers' stores),
    // empty and full rows, and random ones; rows padded with guard bytes
    // that no writer may touch.
    std::mt19937_64 random(3);
    std::vector<std::uint64_t> rows;
    // Row c has only bit c set, giving one pixel per row at each of the 64 positions.
    for (int c = 0; c < 64; ++c)
        rows.push_back(std::uint64_t{1} << c);
    rows.push_back(0);
    rows.push_back(~0ull);
    for (int r = 0; r < 30; ++r)
        rows.push_back(random() & random());
    // Each frame row holds 64 three-byte pixels between two 8-byte guards of 0x5a, 208 bytes in
    // all.
    constexpr std::size_t kGuard = 8, kRowBytes = kGuard + 3 * 64 + kGuard;
    const auto frame = [&] {
        std::vector<std::uint8_t> f(rows.size() * kRowBytes, 0);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::fill_n(&f[r * kRowBytes], kGuard, 0x5a);
            std::fill_n(&f[(r + 1) * kRowBytes - kGuard], kGuard, 0x5a);
        }
        return f;
    };
    std::vector<std::uint8_t> expected = frame();
    // The writer starts just past the first guard and steps kRowBytes, so bit row r lands in frame
    // row r.
    scalarKernels().writeEdgeRows(rows.data(), static_cast<int>(rows.size()), &expected[kGuard],
                                  kRowBytes);
    // Row r holds only bit r, so byte 3r + 2 of frame row r must be 255.
    for (std::size_t r = 0; r < 64; ++r) // the single pixels, by hand
        ASSERT_EQ(expected[r * kRowBytes + kGuard + 3 * r + 2], 255);
    for (const Kernels* wide : wideKernels()) {
        // Whole frames are compared, guards included, so any store outside the 192 pixel bytes of
        // a row shows up.
        std::vector<std::uint8_t> got = frame();
        wide->writeEdgeRows(rows.data(), static_cast<int>(rows.size()), &got[kGuard], kRowBytes);
        ASSERT_EQ(got, expected) << wide->name;
    }
}

} // namespace
