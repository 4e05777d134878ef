// Step 5 of the detector: both hysteresis thresholds from the histogram of
// the magnitudes that survived thinning. Shared by the reference and the
// fast detector; it runs once per frame and costs nothing worth tuning.
#pragma once
#include "kvcanny/constants.h"

#include <cstdint>

namespace kvcanny {

// histogram has kHistogramBins counters; survivors is their sum.
Thresholds thresholdsFromHistogram(const std::int32_t* histogram, std::int64_t survivors);

// The low threshold that goes with a high one.
int lowThreshold(int high);

} // namespace kvcanny
