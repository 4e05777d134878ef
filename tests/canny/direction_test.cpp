// The integer direction rule against atan2 over every gradient pair the
// Sobel sums of 8-bit pixels can produce (each component lies in
// [-1020, 1020]; the test takes the whole square, a superset), and the
// vector gradient kernel against the scalar one.
#include "direction.h"
#include "kernels.h"
#include "wide_kernels.h"
#include "kvcanny/constants.h"
#include "kvcanny/reference.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace kvcanny::detail;

constexpr std::uint8_t kCodeOf[4] = {kvcanny::kCodeHorizontal, kvcanny::kCodeRising,
                                     kvcanny::kCodeVertical, kvcanny::kCodeFalling};

TEST(Direction, IntegerRuleMatchesAtan2BandsForEveryGradientPair) {
    long mismatches = 0;
    for (int gx = -1020; gx <= 1020; ++gx)
        for (int gy = -1020; gy <= 1020; ++gy)
            if (kCodeOf[directionOf(gx, gy)] != kvcanny::reference::directionCode(gx, gy)) {
                if (++mismatches <= 5) ADD_FAILURE() << "gx " << gx << " gy " << gy;
            }
    EXPECT_EQ(mismatches, 0);
}

TEST(Direction, BandEdgesAndTheOrigin) {
    // theta = pi for (0, 0) and for (x > 0, 0); 2 pi for (x < 0, 0): horizontal.
    EXPECT_EQ(kvcanny::reference::directionCode(0, 0), kvcanny::kCodeHorizontal);
    EXPECT_EQ(kvcanny::reference::directionCode(-5, 0), kvcanny::kCodeHorizontal);
    EXPECT_EQ(kvcanny::reference::directionCode(0, 7), kvcanny::kCodeVertical);
    EXPECT_EQ(kvcanny::reference::directionCode(3, 3), kvcanny::kCodeRising);
    EXPECT_EQ(kvcanny::reference::directionCode(-3, 3), kvcanny::kCodeFalling);
    // Just either side of tan(pi/8) = 0.41421356...: 41421/100000 and 41422/100000.
    EXPECT_EQ(directionOf(1000, 414), kHorizontal);
    EXPECT_EQ(directionOf(1000, 415), kRising);
}

// Columns of random smoothed values; every kernel table must give the scalar result.
TEST(Direction, VectorGradientKernelMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    std::mt19937 random(3);
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + static_cast<int>(random() % 300);
        std::vector<std::uint16_t> columns[3];
        for (auto& c : columns) {
            c.resize(n + 2);
            // Mix smooth runs with extremes so large and tiny gradients both occur.
            const int mode = static_cast<int>(random() % 3);
            for (auto& b : c)
                b = static_cast<std::uint16_t>(mode == 0   ? random() % 256
                                               : mode == 1 ? (random() & 1) * 255
                                                           : 100 + random() % 5);
        }
        std::vector<std::int16_t> m1(n), m2(n);
        std::vector<std::uint8_t> d1(n), d2(n);
        scalarKernels().gradient(columns[0].data() + 1, columns[1].data() + 1,
                                 columns[2].data() + 1, m1.data(), d1.data(), n);
        for (const Kernels* wide : wideKernels()) {
            wide->gradient(columns[0].data() + 1, columns[1].data() + 1, columns[2].data() + 1,
                           m2.data(), d2.data(), n);
            ASSERT_EQ(m1, m2) << wide->name;
            ASSERT_EQ(d1, d2) << wide->name;
        }
    }
}

} // namespace
