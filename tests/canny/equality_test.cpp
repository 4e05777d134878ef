// The fast detector against the reference, byte for byte.
#include "detector_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvtest_canny;
using kvcanny::InstructionSet;
using kvcanny::testing::noise;
using kvcanny::testing::scene;
using kvcanny::testing::uniform;

namespace {

struct Variant {
    int threads;
    InstructionSet set;
};
constexpr Variant kVariants[] = {
    {1, InstructionSet::Best}, {2, InstructionSet::Best}, {2, InstructionSet::Portable}};

void expectSameAsReference(const Frame& f, const char* what) {
    const Result expected = runReference(f);
    for (const Variant& v : kVariants) {
        const Result got = runFast(f, v.threads, v.set);
        ASSERT_EQ(got.thresholds, expected.thresholds)
            << what << " " << f.width << "x" << f.height << " threads " << v.threads;
        ASSERT_TRUE(got.out == expected.out)
            << what << " " << f.width << "x" << f.height << " threads " << v.threads;
    }
}

TEST(Equality, EverySmallSize) {
    for (int h = 1; h <= 12; ++h)
        for (int w = 1; w <= 12; ++w) {
            expectSameAsReference(noise(w, h, w * 31 + h), "noise");
            expectSameAsReference(scene(w, h, w + h), "scene");
        }
}

TEST(Equality, ThinAndOddShapes) {
    for (auto [w, h] : {std::pair{1, 37},
                        {37, 1},
                        {5, 64},
                        {64, 5},
                        {6, 33},
                        {33, 6},
                        {17, 19},
                        {31, 29},
                        {65, 7},
                        {7, 65}})
        expectSameAsReference(noise(w, h, w ^ h), "noise");
}

TEST(Equality, ScenesOfManySizes) {
    // Widths of every remainder mod 4 (row padding 0-3 bytes) and on both
    // sides of the vector widths; wide enough ones run in two bands.
    for (auto [w, h] : {std::pair{67, 45},
                        {68, 46},
                        {69, 47},
                        {70, 48},
                        {97, 61},
                        {128, 96},
                        {161, 121},
                        {203, 77},
                        {320, 240}})
        for (std::uint32_t seed : {1u, 2u})
            expectSameAsReference(scene(w, h, seed), "scene");
}

TEST(Equality, NoiseAndFlatFrames) {
    for (auto [w, h] : {std::pair{70, 50}, {129, 67}, {250, 40}}) {
        expectSameAsReference(noise(w, h, 5), "noise");
        for (int grey : {0, 1, 11, 200, 255})
            expectSameAsReference(uniform(w, h, grey), "flat");
    }
}

// Callers holding rows in another layout (top-down, as image libraries keep
// them, or cut from a wider picture) pass the row step instead of copying:
// the bytes must be those of the packed bottom-up frame.
TEST(Equality, RowsReadWhereTheyLie) {
    for (auto [w, h] : {std::pair{70, 50}, {129, 67}}) {
        const Frame f = scene(w, h, 3);
        const Result expected = runReference(f);
        const std::size_t row = 3 * static_cast<std::size_t>(w);
        for (std::size_t pad : {std::size_t{0}, std::size_t{13}}) {
            const std::size_t step = row + pad;
            std::vector<std::uint8_t> topDown(step * h, 0x5a);
            for (int y = 0; y < h; ++y)
                std::memcpy(&topDown[(h - 1 - y) * step], &f.bytes[y * f.rowBytes], row);
            for (const Variant& v : kVariants) {
                kvcanny::EdgeDetector d(v.threads, v.set);
                ASSERT_TRUE(d.configure(f.width, f.height, f.rowBytes, f.bytes.size()));
                std::vector<std::uint8_t> out(f.bytes.size(), 0);
                const auto lastRow = static_cast<std::ptrdiff_t>((h - 1) * step);
                const Thresholds t = d.detect(topDown.data() + lastRow,
                                              -static_cast<std::ptrdiff_t>(step), out.data());
                EXPECT_EQ(t, expected.thresholds) << w << "x" << h << " pad " << pad;
                EXPECT_TRUE(out == expected.out) << w << "x" << h << " pad " << pad;
            }
        }
    }
}

// One detector over a sequence of frames, as a video feeds it: each frame's
// thinning counts only the magnitudes near the previous frame's threshold,
// so the sequence rises and falls steeply, both ways, through frames
// without any survivor.
TEST(Equality, FrameSequences) {
    const auto dimmed = [](Frame f, int divisor) {
        for (auto& b : f.bytes)
            b = static_cast<std::uint8_t>(b / divisor);
        return f;
    };
    const int w = 203, h = 77;
    const std::vector<Frame> frames = {
        scene(w, h, 1), scene(w, h, 1),           dimmed(scene(w, h, 1), 6), noise(w, h, 2),
        scene(w, h, 2), uniform(w, h, 11),        dimmed(scene(w, h, 3), 3), scene(w, h, 3),
        noise(w, h, 4), dimmed(scene(w, h, 4), 9)};
    std::vector<Result> expected;
    for (const Frame& f : frames)
        expected.push_back(runReference(f));
    bool steepFall = false;
    for (std::size_t i = 1; i < frames.size(); ++i)
        steepFall |= expected[i].thresholds.high < expected[i - 1].thresholds.high * 3 / 4;
    ASSERT_TRUE(steepFall) << "the sequence must make a threshold fall steeply";
    for (const Variant& v : kVariants) {
        kvcanny::EdgeDetector d(v.threads, v.set);
        ASSERT_TRUE(d.configure(w, h, frames[0].rowBytes, frames[0].bytes.size()));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            std::vector<std::uint8_t> out(frames[i].bytes.size(), 0);
            const Thresholds t = d.detect(frames[i].bytes.data(), out.data());
            ASSERT_EQ(t, expected[i].thresholds) << "frame " << i << " threads " << v.threads;
            ASSERT_TRUE(out == expected[i].out) << "frame " << i << " threads " << v.threads;
        }
    }
}

} // namespace
