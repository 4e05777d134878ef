// Hysteresis: edges grow from pixels above the high threshold through pixels
// above the low one.
//
// Scanning in scan order (column by column), the written algorithm zeroes
// every pixel it passes that is not yet part of an edge, so a trace started
// at seed s can only enter pixels that come after s in scan order: a pixel
// is an edge when some path of pixels above low joins it to a seed that
// comes before every other pixel of the path. Once the thresholds are known
// only three facts about a pixel matter: over the low threshold, over the
// high one, already part of an edge. They are kept as bitmaps
// (FrameMaps::above ...), an eighth of the magnitude map's size, so a trace
// wandering across columns finds its neighbours in cache. The scan clears
// the pixels it passes from `above`, and a trace marks a pixel the same
// way, so a trace is a plain connected walk through what `above` still
// holds. It works from a stack of bitmap words instead of recursion.
//
// Two threads trace two bands of columns at once, and the result is the
// same set. Every pixel of the second band comes after every pixel of the
// first in scan order, so:
// - a seed of the second band reaches only pixels of its own band; that
//   band's scan and traces run as written on a bitmap of their own
//   (secondAbove), where the first band's columns are empty;
// - a seed of the first band reaches, in the second band, every pixel
//   connected to where it crosses (none has been passed yet), and from
//   there back into the first band wherever its own scan has not passed.
//   The first band's traces therefore walk on into the second band's
//   columns of `above`, which only they change, exactly as a single
//   scan does.
// What the first band reaches in the second is whole connected pieces of
// it, so the second band's traces stop at pixels the first band has
// already marked: all that lies beyond them is the first band's as well.
// An edge of the second band is a pixel either band marked.
//
// The first band's columns are final once its scan is done; those of the
// second band once both bands are done. Each thread then writes out the
// band it classified and traced: its bitmaps are still in that thread's
// cache, and where the two cores are far apart, a bitmap read by the other
// would cross between them line by line.
#pragma once
#include "frame_maps.h"
#include "kernels.h"

#include <atomic>

namespace kvcanny::detail {

// What the two tracing threads tell each other.
struct TraceProgress {
    std::atomic<bool> firstDone{false};  // the first band has traced all its seeds
    std::atomic<bool> secondDone{false}; // the second band has traced all its seeds
};

// Fills the bitmaps of columns [x0, x1) of tracing band `band` from the
// thinned magnitudes.
void classifyColumns(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int band,
                     int x0, int x1);

// Marks the edges grown from the seeds in columns [x0, x1) of band `band`
// (0: from the first interior column on; 1: up to the last).
void traceBand(FrameMaps& maps, int band, int x0, int x1, TraceProgress& progress);

// Sets the three bytes of every edge pixel of band `band` to 255 in the
// row-major frame out, once the band is final; split is the second band's
// first column. Blocks of 64 x 64 pixels are turned from column to row
// order first, so the frame is written row by row.
void renderEdges(const Kernels& kernels, const FrameMaps& maps, int split, int band,
                 TraceProgress& progress, std::uint8_t* out);

} // namespace kvcanny::detail
