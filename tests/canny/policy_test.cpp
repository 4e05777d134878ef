// Geometry the filter base may hand over that has no plain reading: top-down
// frames, buffers smaller than the picture, and scratch memory that cannot be had.
#include "detector_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kvtest_canny;
using kvcanny::testing::scene;

namespace {

TEST(Policy, TopDownFrameIsDetectedByMemoryRow) {
    const Frame f = scene(90, 70, 4);
    const Result expected = runReference(f);
    kvcanny::EdgeDetector d;
    const Result got = runFast(d, f, -f.height);
    EXPECT_EQ(d.frameBytes(), f.bytes.size());
    EXPECT_EQ(got.thresholds, expected.thresholds);
    EXPECT_TRUE(got.out == expected.out);
}

TEST(Policy, BufferSmallerThanTheFrameIsLeftBlack) {
    const Frame full = scene(40, 30, 2);
    for (std::size_t missing :
         {std::size_t{1}, std::size_t(full.rowBytes), full.bytes.size() / 2}) {
        // Exactly the buffer's bytes, so any read past it trips the sanitizers.
        const std::size_t size = full.bytes.size() - missing;
        const std::vector<std::uint8_t> in(full.bytes.begin(), full.bytes.begin() + size);
        std::vector<std::uint8_t> out(size, 0);
        kvcanny::EdgeDetector d;
        ASSERT_TRUE(d.configure(full.width, full.height, full.rowBytes, size));
        EXPECT_EQ(d.frameBytes(), size);
        EXPECT_EQ(d.detect(in.data(), out.data()), (Thresholds{2050, 1025}));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(Policy, LargerBufferIsClippedToThePicture) {
    Frame f = scene(40, 30, 3);
    const std::size_t picture = f.bytes.size();
    f.bytes.resize(picture + 100, 7);
    kvcanny::EdgeDetector d;
    ASSERT_TRUE(d.configure(f.width, f.height, f.rowBytes, f.bytes.size()));
    EXPECT_EQ(d.frameBytes(), picture);
}

TEST(Policy, WithoutScratchMemoryFramesPassUntouched) {
    // Scratch for this geometry runs to terabytes: refused, as when memory is short.
    kvcanny::EdgeDetector d;
    EXPECT_FALSE(d.configure(1 << 20, 1 << 20, 3 << 20, std::size_t{3} << 40));
    std::uint8_t in[16] = {9, 9, 9}, out[16] = {};
    EXPECT_EQ(d.detect(in, out), (Thresholds{2050, 1025}));
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](std::uint8_t b) { return b == 0; }));
    // A later geometry that fits works again.
    const Frame f = scene(20, 12, 1);
    EXPECT_EQ(runFast(d, f, f.height).out, runReference(f).out);
}

} // namespace
