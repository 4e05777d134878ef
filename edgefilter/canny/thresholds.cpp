#include "kvcanny/thresholds.h"

namespace kvcanny {

int lowThreshold(int high) {
    return static_cast<int>(high * kLowFactor + 0.5);
}

Thresholds thresholdsFromHistogram(const std::int32_t* histogram, std::int64_t survivors) {
    // The high threshold is the first magnitude at which the running sum
    // passes 90% of the survivors; with none passing it stays out of reach.
    const auto target =
        static_cast<std::int64_t>(static_cast<double>(survivors) * kHighFraction + 0.5);
    std::int64_t sum = 0;
    int m = 0;
    for (; m < kHistogramBins; ++m) {
        sum += histogram[m];
        if (sum > target) break;
    }
    return Thresholds{m, lowThreshold(m)};
}

} // namespace kvcanny
