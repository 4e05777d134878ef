// Shows that the detector's results hang on floating-point expressions being
// rounded as written: the same reference source, built with contraction into
// fused multiply-adds, gives other results on flat grey frames, whose
// smoothing sits exactly on an integer before rounding. If this test ever
// finds no difference, the exactness tests would not notice contraction.
#include "detector_fixture.h"

#include <gtest/gtest.h>

extern "C" void kvcanny_detect_contracted(int width, int height, int rowBytes, std::size_t bytes,
                                          const std::uint8_t* in, std::uint8_t* out, int* high,
                                          int* low);

namespace {

using namespace kvtest_canny;

TEST(Contraction, FusedMultiplyAddChangesTheResult) {
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "processor has no fused multiply-add";
    int differing = 0;
    for (int grey = 1; grey < 256; ++grey) {
        const Frame f = kvcanny::testing::uniform(20, 12, static_cast<std::uint8_t>(grey));
        const Result exact = runReference(f);
        std::vector<std::uint8_t> out(f.bytes.size(), 0);
        Thresholds fused;
        kvcanny_detect_contracted(f.width, f.height, f.rowBytes, f.bytes.size(), f.bytes.data(),
                                  out.data(), &fused.high, &fused.low);
        if (fused != exact.thresholds || out != exact.out) ++differing;
        // The exact build agrees with the fast detector on every one of them.
        ASSERT_EQ(runFast(f).out, exact.out) << grey;
    }
    EXPECT_GT(differing, 0);
}

} // namespace
