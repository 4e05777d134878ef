// Hysteresis: edges grow from pixels above the high threshold through pixels
// above the low one.
//
// Scanning in scan order, the written algorithm zeroes every pixel it passes
// that is not yet part of an edge, so a trace started at seed s can only
// enter pixels that come after s in scan order. Here the passed pixels are
// not zeroed; the trace compares pixel ids instead, which are in scan order.
// Once the thresholds are known only three facts about a pixel matter: over
// the low threshold, over the high one, already part of an edge. They are
// kept as bitmaps (FrameMaps::above ...), an eighth of the magnitude map's
// size, so a trace wandering across columns finds its neighbours in cache.
// A trace marks a pixel by clearing its bit in `above`, which no later test
// passes, and works from a list instead of recursion.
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

// Fills the bitmaps of columns [x0, x1) from the thinned magnitudes.
void classifyColumns(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int x0,
                     int x1);

// Marks the edges grown from the seeds of band `band`'s columns [x0, x1),
// reading and writing only those columns (and, for the last band, those to
// its right). The first band notes its crossings into maps.crossings.
void traceBand(FrameMaps& maps, int band, int x0, int x1);

// Once both bands are traced: continues the traces that crossed the split.
void traceAcrossSplit(FrameMaps& maps);

// Sets the three bytes of every edge pixel of columns [x0, x1) to 255 in the
// row-major frame out. Blocks of 64 x 64 pixels are turned from column to
// row order first, so the frame is written row by row.
void renderEdges(const FrameMaps& maps, int x0, int x1, std::uint8_t* out);

} // namespace kvcanny::detail
