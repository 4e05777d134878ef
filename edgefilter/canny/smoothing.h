// The five-tap smoothing step, exact but without a division.
//
// The written form is trunc(((a + e) w + 3 b + 3 d + c u) / n) in doubles,
// for the taps a b c d e. Its true value is R = (A w + 3 S + C u) / n with
// A = a + e, S = b + d, C = c: the rounding of the written form moves it by
// less than 1e-12. Over every possible (A, S, C), R lies at least 2.5e-6 away
// from an integer, except when the taps are balanced (A = S = 2C): then R is
// C to within 1e-15 and the rounding decides between C and C - 1, in a way
// that depends on C alone. So:
//   balanced taps  -> a 256-entry table built from the written form;
//   any other taps -> trunc(A w/n + S 3/n + C u/n), whose own error is below
//                     1e-13, far inside the 2.5e-6 margin.
// smoothing_test.cpp checks both claims over every (A, S, C).
//
// The vector kernels go one step further and work in 32-bit fixed point:
// V = A Wa + S Ws + C Wc with the three shares rounded to multiples of
// 2^-24 lies within kFixedSlack of R 2^24 (each share is off by at most half
// a unit, times at most 510 + 510 + 255). Where V's fraction keeps that far
// from a whole number, V >> 24 is floor(R); the few lanes where it does not,
// and are not balanced, take the double form above. smoothing_test.cpp
// checks the bound over every (A, S, C) in exact arithmetic.
#pragma once
#include "kvcanny/constants.h"

#include <cstdint>

namespace kvcanny::detail {

inline constexpr double kOuterShare = kOuterWeight / kNormaliser;
inline constexpr double kInnerShare = kInnerWeight / kNormaliser;
inline constexpr double kCentreShare = kCentreWeight / kNormaliser;

// The written form, for one set of taps (outer pair, inner pair, centre).
inline int smoothAsWritten(int outer1, int outer2, int inner1, int inner2, int centre) {
    return static_cast<int>(((outer1 + outer2) * kOuterWeight + kInnerWeight * inner1 +
                             kInnerWeight * inner2 + centre * kCentreWeight) /
                            kNormaliser);
}

inline constexpr int kFixedBits = 24;
inline constexpr std::uint32_t kFixedOne = std::uint32_t{1} << kFixedBits;
inline constexpr std::uint32_t kFixedOuter =
    static_cast<std::uint32_t>(kOuterShare * kFixedOne + 0.5);
inline constexpr std::uint32_t kFixedInner =
    static_cast<std::uint32_t>(kInnerShare * kFixedOne + 0.5);
inline constexpr std::uint32_t kFixedCentre =
    static_cast<std::uint32_t>(kCentreShare * kFixedOne + 0.5);
inline constexpr std::uint32_t kFixedSlack = 640;

struct SmoothingTables {
    // balancedDrop bit c (byte c / 8, bit c % 8): balanced taps around c give c - 1.
    std::uint8_t balancedDrop[32];
    bool drops(int centre) const { return (balancedDrop[centre >> 3] >> (centre & 7)) & 1; }
};

const SmoothingTables& smoothingTables();

inline std::uint8_t smoothTaps(int outerSum, int innerSum, int centre, const SmoothingTables& t) {
    if (outerSum == 2 * centre && innerSum == 2 * centre)
        return static_cast<std::uint8_t>(centre - (t.drops(centre) ? 1 : 0));
    const double r = outerSum * kOuterShare + innerSum * kInnerShare + centre * kCentreShare;
    return static_cast<std::uint8_t>(static_cast<int>(r));
}

} // namespace kvcanny::detail
