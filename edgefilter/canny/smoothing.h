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
// The vector kernels go one step further and work in integers. Since the
// three shares sum to one, R = C + (A - 2C) a + (S - 2C) s with a = w/n and
// s = 3/n (the doubles' own rounding moves this by under 1e-13). With both
// differences within +-510 and the shares rounded to multiples of 2^-23,
// E = (A - 2C) Wa + (S - 2C) Ws is exact in 32 bits and lies within
// kOffsetSlack of (R - C) 2^23. Where E keeps that far from a multiple of
// 2^23, C + (E >> 23) is floor(R). Balanced taps give E = 0, and the table;
// the few other lanes near a whole number take the double form.
// smoothing_test.cpp checks the bound over every (A, S, C) in exact
// arithmetic. Each share is split into a high part and a low byte,
// W = 256 Wh + Wl, so that 16-bit multiply-adds build E from the pair of
// differences.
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

inline constexpr int kOffsetBits = 23;
inline constexpr std::int32_t kOffsetOuter =
    static_cast<std::int32_t>(kOuterShare * (1 << kOffsetBits) + 0.5);
inline constexpr std::int32_t kOffsetInner =
    static_cast<std::int32_t>(kInnerShare * (1 << kOffsetBits) + 0.5);
// A lane is in doubt when E + kOffsetSlack has no bit set in kOffsetDoubtBits,
// that is when E lies within the slack below or above a multiple of 2^23.
inline constexpr std::int32_t kOffsetSlack = 512;
inline constexpr std::int32_t kOffsetDoubtBits = ((1 << kOffsetBits) - 1) & ~(2 * kOffsetSlack - 1);

// The 16-bit weight pairs of the multiply-adds: the outer difference in the
// low half of each 32-bit lane, the inner one in the high half.
inline constexpr std::int32_t kOffsetHighWeights = (kOffsetOuter >> 8) | (kOffsetInner >> 8) << 16;
inline constexpr std::int32_t kOffsetLowWeights = (kOffsetOuter & 255) | (kOffsetInner & 255) << 16;

// E for one set of taps, as the vector kernels compute it.
inline std::int32_t smoothingOffset(int outerSum, int innerSum, int centre) {
    return (outerSum - 2 * centre) * kOffsetOuter + (innerSum - 2 * centre) * kOffsetInner;
}
inline bool offsetInDoubt(std::int32_t e) {
    return ((e + kOffsetSlack) & kOffsetDoubtBits) == 0;
}

struct SmoothingTables {
    // balancedDrop bit c (byte c / 8, bit c % 8): balanced taps around c give c - 1.
    std::uint8_t balancedDrop[32];
    // The same bits for a 32-entry word lookup: bit c / 32 of word c % 32.
    std::uint16_t balancedDropWords[32];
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
