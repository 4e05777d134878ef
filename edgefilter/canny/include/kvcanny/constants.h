// The detector's fixed numbers. They are IEEE 754 doubles written out in
// full so every build, on every machine, rounds through the same values.
#pragma once

namespace kvcanny {

// Five-tap smoothing weights, outer to centre, and their sum.
inline constexpr double kOuterWeight = 1.4142135623730951; // sqrt(2)
inline constexpr int kInnerWeight = 3;
inline constexpr double kCentreWeight = 3.872983346207417; // sqrt(15)
inline constexpr double kNormaliser = 12.701410470953608;  // 2 sqrt(2) + sqrt(15) + 6

// Hysteresis thresholds from the survivors' magnitude histogram.
inline constexpr double kHighFraction = 0.9;
inline constexpr double kLowFactor = 0.5;
inline constexpr int kHistogramBins = 2050;

// Direction bands: theta = atan2(Gy, Gx) + pi against k pi / 8, k odd.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDirectionBounds[8] = {
    0.39269908169872414, 1.1780972450961724, 1.9634954084936207, 2.748893571891069,
    3.5342917352885173,  4.319689898685965,  5.105088062083414,  5.890486225480862};

// Direction codes as they are stored in the direction map.
inline constexpr unsigned char kCodeHorizontal = 0; // compare left and right
inline constexpr unsigned char kCodeRising = 80;    // compare (x-1,y-1) and (x+1,y+1)
inline constexpr unsigned char kCodeVertical = 160; // compare up and down
inline constexpr unsigned char kCodeFalling = 255;  // compare (x+1,y-1) and (x-1,y+1)

// Thresholds of a frame that has no survivors (no interior): nothing seeds.
inline constexpr int kNoSurvivorHigh = 2050;
inline constexpr int kNoSurvivorLow = 1025;

struct Thresholds {
    int high = kNoSurvivorHigh;
    int low = kNoSurvivorLow;
    bool operator==(const Thresholds&) const = default;
};

} // namespace kvcanny
