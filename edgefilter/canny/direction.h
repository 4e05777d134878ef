// The direction band of a gradient, decided in integers.
//
// The bands of theta = atan2(Gy, Gx) + pi split at odd multiples of pi/8, so
// they only ask whether |Gy| / |Gx| is below tan(pi/8) = sqrt 2 - 1 (nearly
// horizontal), above tan(3 pi/8) = sqrt 2 + 1 (nearly vertical), or between
// (a diagonal, rising when Gx and Gy share a sign). With s = |Gx| + |Gy|:
//   |Gy| < (sqrt 2 - 1)|Gx|  <=>  s^2 < 2 Gx^2,   |Gx| < (sqrt 2 - 1)|Gy|  <=>  s^2 < 2 Gy^2.
// No non-zero integer pair sits on an irrational slope, so the strict
// comparisons never tie; Gx = Gy = 0 gives theta = pi, horizontal.
// direction_test.cpp compares this with atan2 for every reachable pair.
#pragma once
#include <cstdint>

namespace kvcanny::detail {

// Band indices of the fast detector; the map stores kCodeHorizontal ... by index.
enum Direction : std::uint8_t { kHorizontal = 0, kRising = 1, kVertical = 2, kFalling = 3 };

inline Direction directionOf(int gx, int gy) {
    const int ax = gx < 0 ? -gx : gx;
    const int ay = gy < 0 ? -gy : gy;
    const int s = ax + ay;
    if (s == 0 || s * s < 2 * ax * ax) return kHorizontal;
    if (s * s < 2 * ay * ay) return kVertical;
    return (gx ^ gy) >= 0 ? kRising : kFalling;
}

} // namespace kvcanny::detail
