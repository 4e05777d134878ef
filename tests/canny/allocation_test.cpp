// Frames allocate nothing, on either thread: every scratch buffer is made when
// the geometry is configured. The frame that asks most of that promise is one
// where thinning on the second band must wait on the first for a long chain
// of pixels: brightness that rises as a parabola to the left, so the gradient
// magnitudes fall steadily across the split and each pixel loses only to its
// still-pending neighbour behind it (some 4,000 pending pixels in this frame).
#include "detector_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

} // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The compiler sees a free of what operator new returned; here that is malloc.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace kvtest_canny;

// Every row alike: d (d + 1) / 2 for d = x0 - x up to 22, that is a parabola
// whose differences are whole numbers, 253 further left and 0 right of x0.
Frame parabolaToTheLeft(int width, int height, int x0) {
    Frame f{width, height, kvcanny::testing::rowBytesFor(width), {}};
    f.bytes.assign(static_cast<std::size_t>(f.rowBytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = std::min(x0 - x, 22);
            const int v = d > 0 ? d * (d + 1) / 2 : 0;
            for (int k = 0; k < 3; ++k)
                f.bytes[static_cast<std::size_t>(y) * f.rowBytes + 3 * x + k] =
                    static_cast<std::uint8_t>(v);
        }
    return f;
}

TEST(Allocation, FramesAllocateNothingEvenWhenThinningWaitsAcrossTheSplit) {
    // Split at column 80; the magnitudes fall from about column 76 to 96.
    const Frame f = parabolaToTheLeft(160, 240, 96);
    const Result expected = runReference(f);
    kvcanny::EdgeDetector d(2);
    ASSERT_TRUE(d.configure(f.width, f.height, f.rowBytes, f.bytes.size()));
    std::vector<std::uint8_t> out(f.bytes.size());
    for (int frame = 0; frame < 3; ++frame) {
        std::fill(out.begin(), out.end(), 0);
        counting = true;
        const kvcanny::Thresholds t = d.detect(f.bytes.data(), out.data());
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "frame " << frame;
        EXPECT_EQ(t, expected.thresholds);
        EXPECT_TRUE(out == expected.out) << "frame " << frame;
    }
}

} // namespace
