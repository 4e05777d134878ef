// The detector's worked examples, on both the reference and the fast detector.
#include "detector_fixture.h"
#include "kvcanny/thresholds.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvtest_canny;
using kvcanny::testing::uniform;

namespace {

// Each test runs once per name in the instantiation below, and run maps that name to a detector.
class Examples : public ::testing::TestWithParam<const char*> {
protected:
    // Any name other than the three tested falls through to two threads and the best instruction
    // set, which is how fast-2 is served.
    Result run(const Frame& f) {
        const std::string which = GetParam();
        if (which == "reference") return runReference(f);
        if (which == "fast-1") return runFast(f, 1);
        if (which == "portable") return runFast(f, 2, kvcanny::InstructionSet::Portable);
        return runFast(f, 2);
    }
};

bool allBlack(const std::vector<std::uint8_t>& out) {
    return std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; });
}

// These sizes are all at most 4 on a side or one pixel thin. Each one must give 2050 and 1025 and
// a black output.
TEST_P(Examples, FramesWithoutInteriorHaveUnreachableThresholdsAndNoEdges) {
    for (auto [w, h] :
         {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 9}, {9, 4}, {1, 40}, {40, 1}}) {
        const Result r = run(uniform(w, h, 200));
        EXPECT_EQ(r.thresholds, (Thresholds{2050, 1025})) << w << "x" << h;
        EXPECT_TRUE(allBlack(r.out)) << w << "x" << h;
    }
}

TEST_P(Examples, BlackFramesSurviveWithMagnitudeZero) {
    // 5x5 has one interior pixel: one survivor, target 1, no bin exceeds it.
    EXPECT_EQ(run(uniform(5, 5, 0)).thresholds, (Thresholds{2050, 1025}));
    // Up to 5 survivors the target equals the count: still out of reach.
    EXPECT_EQ(run(uniform(9, 5, 0)).thresholds, (Thresholds{2050, 1025}));
    // From 6 interior pixels on, all survive at 0, and 0 does not exceed 0.
    for (auto [w, h] : {std::pair{10, 5}, {6, 7}, {64, 48}}) {
        const Result r = run(uniform(w, h, 0));
        EXPECT_EQ(r.thresholds, (Thresholds{0, 0})) << w << "x" << h;
        EXPECT_TRUE(allBlack(r.out)) << w << "x" << h;
    }
}

TEST_P(Examples, GreyFrameEdgesFollowTheInteriorOutline) {
    const Frame f = uniform(160, 120, 200);
    const Result r = run(f);
    EXPECT_EQ(r.thresholds, (Thresholds{0, 0}));
    std::vector<std::pair<int, int>> expected;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // The interior starts two pixels in from every side. Edges are expected on its top and
            // bottom rows and on its right column 157. On the left they are expected at columns 2
            // and 4 but not 3, so the outline is not mirror-symmetric.
            const bool inside = x >= 2 && x <= 157 && y >= 2 && y <= 117;
            const bool onRow = y == 2 || y == 117;
            const bool onColumn = x == 2 || x == 4 || x == 157;
            if (inside && (onRow || onColumn)) expected.emplace_back(x, y);
        }
    EXPECT_EQ(edgePixels(f, r.out), expected);
}

TEST_P(Examples, SmallGreyFrameGetsItsThresholdsFromTheHistogram) {
    const Frame f = uniform(20, 12, 200);
    const Result r = run(f);
    // The low threshold 421 is exactly half of 842, so the rounding up in lowThreshold plays no
    // part here.
    EXPECT_EQ(r.thresholds, (Thresholds{842, 421}));
    std::vector<std::pair<int, int>> expected;
    // The whole border of the box x 2..17, y 2..9 is expected, all four sides this time.
    for (int y = 2; y <= 9; ++y)
        for (int x = 2; x <= 17; ++x)
            if (x == 2 || x == 17 || y == 2 || y == 9) expected.emplace_back(x, y);
    EXPECT_EQ(edgePixels(f, r.out), expected);
}

INSTANTIATE_TEST_SUITE_P(Detectors, Examples,
                         ::testing::Values("reference", "fast-1", "fast-2", "portable"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so fast-1
                             // becomes fast_1.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(Thresholds, LowIsHalfTheHighRoundedUp) {
    // 7 gives 4, which is 3.5 rounded up; 8 halves exactly.
    EXPECT_EQ(kvcanny::lowThreshold(7), 4);
    EXPECT_EQ(kvcanny::lowThreshold(8), 4);
    EXPECT_EQ(kvcanny::lowThreshold(0), 0);
}

TEST(Thresholds, HighIsWhereTheRunningSumPassesNinetyPercent) {
    std::vector<std::int32_t> histogram(kvcanny::kHistogramBins, 0);
    histogram[3] = 5;
    histogram[10] = 4;
    histogram[40] = 1;
    // 10 survivors: target 9; the sum is 5 at 3, 9 at 10 (not above), 10 at 40.
    EXPECT_EQ(kvcanny::thresholdsFromHistogram(histogram.data(), 10), (Thresholds{40, 20}));
    histogram[40] = 0;
    // With bin 40 emptied, the running sum first passes 9 at bin 2049, so the high threshold is
    // 2049 and the low is its rounded-up half, 1025.
    histogram[2049] = 1;
    EXPECT_EQ(kvcanny::thresholdsFromHistogram(histogram.data(), 10), (Thresholds{2049, 1025}));
}

} // namespace
