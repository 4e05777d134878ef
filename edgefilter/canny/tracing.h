// Hysteresis: edges grow from pixels above the high threshold through pixels
// above the low one.
//
// Scanning in scan order, the written algorithm zeroes every pixel it passes
// that is not yet part of an edge, so a trace started at seed s can only
// enter pixels that come after s in scan order. Here the passed pixels are
// not zeroed; the trace compares map indices instead, which are in scan
// order. A trace marks a pixel by making its magnitude negative, which no
// threshold test passes, and works from a list instead of recursion.
//
// Two bands trace at once. A trace from a seed of some column only reaches
// that column and those after it, so the second band's traces stay inside
// it and come out as written. The first band's traces stop at the split and
// note where they would have crossed; after both are done, each seed whose
// trace really crosses is traced once more over the whole frame, passing
// through pixels either band marked (they were above low too). That adds
// exactly what crossing the split could reach, because anything a trace
// reaches is also reached from the earlier seed whose marks stopped it.
#pragma once
#include "frame_maps.h"
#include "kernels.h"

namespace kvcanny::detail {

// Marks the edges grown from the seeds of band `band`'s columns [x0, x1),
// reading and writing only those columns (and, for the last band, those to
// its right). The first band notes its crossings into maps.crossings.
void traceBand(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int band, int x0,
               int x1);

// Once both bands are traced: continues the traces that crossed the split.
void traceAcrossSplit(FrameMaps& maps, Thresholds thresholds);

// The output frame is written afterwards, row by row, by the kernels'
// renderEdges: writing it pixel by pixel as the traces wander would miss the
// cache on nearly every pixel.

} // namespace kvcanny::detail
