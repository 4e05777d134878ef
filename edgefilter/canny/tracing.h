// Hysteresis: edges grow from pixels above the high threshold through pixels
// above the low one.
//
// Scanning in scan order, the written algorithm zeroes every pixel it passes
// that is not yet part of an edge, so a trace started at seed s can only
// enter pixels that come after s in scan order. Here the passed pixels are
// not zeroed; the trace compares map indices instead, which are in scan
// order. A trace marks a pixel by setting its magnitude to -1, which no
// threshold test passes again, and works from a list instead of recursion.
#pragma once
#include "frame_maps.h"
#include "kernels.h"

namespace kvcanny::detail {

// Marks (magnitude -1) every edge pixel grown from the seeds of columns
// [x0, x1). The output frame is written afterwards, row by row, by the
// kernels' renderEdges: writing it pixel by pixel as the traces wander
// would miss the cache on nearly every pixel.
void traceEdges(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int x0, int x1);

} // namespace kvcanny::detail
