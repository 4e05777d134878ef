// The smoothing without division against the written form.
//
// With A the outer tap sum, S the inner tap sum and C the centre, the
// written form's true value is R = (A w + 3 S + C u) / n for the doubles
// w, u, n. Its computed value is within 1e-12 of R (five roundings of
// numbers below 4096, then a division). This test shows, over every
// (A, S, C), in exact integer arithmetic, that R is at least 1e-9 from the
// nearest integer unless the taps are balanced, and that the fast form's
// truncation then equals floor(R). The balanced cases are checked against
// the written form directly, for every split of the inner pair. The vector
// kernels' integer offsets are shown to stay within their slack of the true
// value over every (A, S, C), and lanes near a whole number are fed to them.
#include "kernels.h"
#include "wide_kernels.h"
#include "smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kvcanny::detail;
using u128 = unsigned __int128;

// A double as an integer multiple of 2^-scale, exactly.
u128 scaled(double v, int scale) {
    int exponent;
    const double mantissa = std::frexp(v, &exponent); // v = mantissa * 2^exponent
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    return u128(bits) << (scale + exponent - 53);
}

TEST(Smoothing, FastFormEqualsFloorOfTheTrueValueAwayFromBalancedTaps) {
    constexpr int kScale = 60; // every constant is a whole multiple of 2^-60
    const u128 w = scaled(kvcanny::kOuterWeight, kScale);
    const u128 u = scaled(kvcanny::kCentreWeight, kScale);
    const u128 n = scaled(kvcanny::kNormaliser, kScale);
    const u128 three = u128(3) << kScale;
    // 1e-9 of the normaliser, in the same units: the margin R must keep.
    const u128 margin = n / 1000000000u;
    const SmoothingTables& tables = smoothingTables();
    long checked = 0;
    for (int a = 0; a <= 510; ++a)
        for (int s = 0; s <= 510; ++s) {
            // R * n = a w + 3 s + c u as quotient and remainder, stepped along c.
            const u128 start = a * w + s * three;
            u128 floorR = start / n, rest = start % n;
            for (int c = 0; c <= 255; ++c, rest += u) {
                if (rest >= n) rest -= n, ++floorR; // u < n: one step at most
                if (a == 2 * c && s == 2 * c) continue;
                ASSERT_TRUE(rest > margin && n - rest > margin) << a << " " << s << " " << c;
                ASSERT_EQ(smoothTaps(a, s, c, tables), static_cast<int>(floorR))
                    << a << " " << s << " " << c;
                ++checked;
            }
        }
    EXPECT_EQ(checked, 511L * 511 * 256 - 256);
}

TEST(Smoothing, OffsetStaysWithinItsSlackOfTheTrueValue) {
    using i128 = __int128;
    constexpr int kScale = 60;
    const auto w = static_cast<i128>(scaled(kvcanny::kOuterWeight, kScale));
    const auto u = static_cast<i128>(scaled(kvcanny::kCentreWeight, kScale));
    const auto n = static_cast<i128>(scaled(kvcanny::kNormaliser, kScale));
    const i128 three = i128(3) << kScale;
    // |E - (R - C) 2^23| < slack  <=>  |E n - (a w + 3 s + c u - c n) 2^23| < slack n.
    const i128 slack = n * kOffsetSlack;
    for (int a = 0; a <= 510; ++a)
        for (int s = 0; s <= 510; ++s) {
            const i128 outerAndInner = a * w + s * three;
            for (int c = 0; c <= 255; ++c) {
                const i128 fixed = i128(smoothingOffset(a, s, c)) * n;
                const i128 truth = (outerAndInner + c * (u - n)) * (i128(1) << kOffsetBits);
                const i128 error = fixed > truth ? fixed - truth : truth - fixed;
                ASSERT_LT(error, slack) << a << " " << s << " " << c;
            }
        }
    // E fits 32 bits, and so does each multiply-add's sum before the shift.
    const std::int64_t largest = std::int64_t{510} * (kOffsetOuter + kOffsetInner);
    EXPECT_LT(largest, std::int64_t{1} << 31);
    EXPECT_EQ(256 * (kOffsetHighWeights & 0xffff) + (kOffsetLowWeights & 0xffff), kOffsetOuter);
    EXPECT_EQ(256 * (kOffsetHighWeights >> 16) + (kOffsetLowWeights >> 16), kOffsetInner);
}

TEST(Smoothing, OffsetOutsideDoubtGivesFloorOfTheTrueValue) {
    // With the bound above, an offset out of doubt lies strictly between two
    // multiples of 2^23 together with the true value; check the whole step
    // against the double form, which the first test ties to floor(R).
    const SmoothingTables& tables = smoothingTables();
    long trusted = 0;
    for (int a = 0; a <= 510; ++a)
        for (int s = 0; s <= 510; ++s)
            for (int c = 0; c <= 255; ++c) {
                const std::int32_t e = smoothingOffset(a, s, c);
                if (offsetInDoubt(e)) continue;
                ASSERT_EQ(c + (e >> kOffsetBits), smoothTaps(a, s, c, tables))
                    << a << " " << s << " " << c;
                ++trusted;
            }
    // Doubt is rare: the exact fallback must stay off the common path.
    EXPECT_GT(trusted, 511L * 511 * 256 * 999 / 1000);
}

TEST(Smoothing, BalancedTapsFollowTheWrittenFormForEverySplit) {
    const SmoothingTables& tables = smoothingTables();
    for (int c = 0; c <= 255; ++c)
        for (int b = std::max(0, 2 * c - 255); b <= std::min(255, 2 * c); ++b)
            for (int a = std::max(0, 2 * c - 255); a <= std::min(255, 2 * c); a += 7)
                ASSERT_EQ(smoothTaps(2 * c, 2 * c, c, tables),
                          smoothAsWritten(a, 2 * c - a, b, 2 * c - b, c))
                    << c << " " << a << " " << b;
    // Flat grey 200 smooths to 199 (the written form rounds just below 200),
    // flat 202 to 202.
    EXPECT_EQ(smoothTaps(400, 400, 200, tables), 199);
    EXPECT_EQ(smoothTaps(404, 404, 202, tables), 202);
}

TEST(Smoothing, RandomTapsAgreeWithTheWrittenForm) {
    const SmoothingTables& tables = smoothingTables();
    std::mt19937 random(11);
    for (int i = 0; i < 2000000; ++i) {
        const int t[5] = {static_cast<int>(random() & 255), static_cast<int>(random() & 255),
                          static_cast<int>(random() & 255), static_cast<int>(random() & 255),
                          static_cast<int>(random() & 255)};
        ASSERT_EQ(smoothTaps(t[0] + t[4], t[1] + t[3], t[2], tables),
                  smoothAsWritten(t[4], t[0], t[3], t[1], t[2]));
    }
}

// Runs every table's smoothing of both kinds of taps over the same values.
template <class Check>
void forEachTapKind(const std::vector<std::uint8_t> (&taps)[5], Check check) {
    const int n = static_cast<int>(taps[0].size());
    const std::uint8_t* bytes[5];
    std::vector<std::uint16_t> wordTaps[5];
    const std::uint16_t* words[5];
    for (int k = 0; k < 5; ++k) {
        bytes[k] = taps[k].data();
        wordTaps[k].assign(taps[k].begin(), taps[k].end());
        words[k] = wordTaps[k].data();
    }
    std::vector<std::uint16_t> out(n);
    for (const Kernels* k : wideKernels()) {
        k->smoothBytes(bytes, out.data(), n, smoothingTables());
        check(out, std::string(k->name) + " bytes");
        k->smoothWords(words, out.data(), n, smoothingTables());
        check(out, std::string(k->name) + " words");
    }
}

TEST(Smoothing, VectorKernelMatchesScalar) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(random() % 200);
        std::vector<std::uint8_t> taps[5];
        const int base = static_cast<int>(random() % 256);
        for (auto& t : taps) {
            t.resize(n);
            // Half the rounds nearly flat, so balanced taps are common.
            for (auto& b : t)
                b = static_cast<std::uint8_t>(round % 2 ? random() : base + (random() % 3 == 0));
        }
        const std::uint8_t* p[5] = {taps[0].data(), taps[1].data(), taps[2].data(), taps[3].data(),
                                    taps[4].data()};
        std::vector<std::uint16_t> expected(n);
        scalarKernels().smoothBytes(p, expected.data(), n, smoothingTables());
        forEachTapKind(taps, [&](const std::vector<std::uint16_t>& got, const std::string& kernel) {
            ASSERT_EQ(got, expected) << kernel;
        });
    }
}

TEST(Smoothing, VectorKernelsTakeTheExactPathNearWholeNumbers) {
    if (wideKernels().empty()) GTEST_SKIP() << "no vector kernels on this machine";
    // Tap sets whose offset lands within the slack of a multiple of 2^23
    // without being balanced: the vector kernels cannot trust their integer
    // result there.
    std::vector<std::uint8_t> taps[5];
    const auto add = [&taps](const int(&t)[5]) {
        for (int k = 0; k < 5; ++k)
            taps[k].push_back(static_cast<std::uint8_t>(t[k]));
    };
    const auto inDoubt = [](int a, int s, int c) {
        return !(a == 2 * c && s == 2 * c) && offsetInDoubt(smoothingOffset(a, s, c));
    };
    // First every such set whose integer result is in fact wrong, each the
    // only lane in doubt of a step of 32, at a place that moves from step to
    // step: a kernel that missed the exact path for any part of its step
    // gets some of them wrong.
    const int plain[5] = {10, 20, 30, 40, 50};
    ASSERT_FALSE(inDoubt(plain[0] + plain[4], plain[1] + plain[3], plain[2]));
    int wrong = 0;
    for (int a = 0; a <= 510; ++a)
        for (int s = 0; s <= 510; ++s)
            for (int c = 0; c <= 255; ++c) {
                if (!inDoubt(a, s, c)) continue;
                const int t[5] = {a / 2, s / 2, c, s - s / 2, a - a / 2};
                const std::int32_t e = smoothingOffset(a, s, c);
                if (c + (e >> kOffsetBits) == smoothAsWritten(t[0], t[4], t[1], t[3], t[2]))
                    continue;
                for (int lane = 0; lane < 32; ++lane)
                    add(lane == wrong % 32 ? t : plain);
                ++wrong;
            }
    ASSERT_GT(wrong, 100);
    // Then others in doubt from across the whole range, each followed by
    // balanced taps around a centre that drops, which the exact path must
    // lower as well.
    std::vector<int> dropping;
    for (int c = 0; c <= 255; ++c)
        if (smoothingTables().drops(c)) dropping.push_back(c);
    ASSERT_FALSE(dropping.empty());
    const std::size_t start = taps[0].size();
    for (int a = 0; a <= 510 && taps[0].size() - start < 8000; a += 3)
        for (int s = 0; s <= 510; ++s)
            for (int c = 0; c <= 255; ++c) {
                if (!inDoubt(a, s, c)) continue;
                add({a / 2, s / 2, c, s - s / 2, a - a / 2});
                const int d = dropping[taps[0].size() / 2 % dropping.size()];
                add({d, d, d, d, d});
            }
    ASSERT_GT(taps[0].size() - start, 2000u);
    const int n = static_cast<int>(taps[0].size());
    std::vector<std::uint16_t> expected(n);
    for (int i = 0; i < n; ++i)
        expected[i] = static_cast<std::uint16_t>(
            smoothAsWritten(taps[0][i], taps[4][i], taps[1][i], taps[3][i], taps[2][i]));
    forEachTapKind(taps, [&](const std::vector<std::uint16_t>& got, const std::string& kernel) {
        ASSERT_EQ(got, expected) << kernel;
    });
}

} // namespace
