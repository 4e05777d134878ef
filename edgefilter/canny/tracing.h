// Hysteresis: edges grow from pixels above the high threshold through pixels
// above the low one.
//
// Scanning in scan order, the written algorithm zeroes every pixel it passes
// that is not yet part of an edge, so a trace started at seed s can only
// enter pixels that come after s in scan order. Once the thresholds are
// known only three facts about a pixel matter: over the low threshold, over
// the high one, already part of an edge. They are kept as bitmaps
// (FrameMaps::above ...), an eighth of the magnitude map's size, so a trace
// wandering across columns finds its neighbours in cache. The scan clears
// the pixels it passes from `above`, and a trace marks a pixel the same
// way, so a trace is a plain connected walk through what `above` still
// holds. It works from a stack of bitmap words instead of recursion.
//
// Tracing runs on one thread. Split into bands, the traces of a band that
// reach into the next must be continued once both are done, and the weak
// pixels of a real picture form networks that span the frame: continuing
// them cost as much as the second thread saved. A second thread writes the
// edges out instead, close behind the traces: a trace never marks a pixel
// before its seed, so the columns left of the seed column are final.
#pragma once
#include "frame_maps.h"
#include "kernels.h"

#include <atomic>

namespace kvcanny::detail {

// Fills the bitmaps of columns [x0, x1) from the thinned magnitudes.
void classifyColumns(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int x0,
                     int x1);

// Marks the edges grown from every seed of the frame. Publishes in
// finalColumns how many of the first columns no trace will change any more.
void traceEdges(FrameMaps& maps, std::atomic<int>& finalColumns);

// Sets the three bytes of every edge pixel to 255 in the row-major frame
// out, each block of columns as soon as finalColumns covers it. Blocks of 64
// x 64 pixels are turned from column to row order first, so the frame is
// written row by row.
void renderEdges(const FrameMaps& maps, const std::atomic<int>& finalColumns, std::uint8_t* out);

} // namespace kvcanny::detail
