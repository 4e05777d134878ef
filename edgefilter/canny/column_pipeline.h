// Smoothing, gradients and thinning for one band of columns, streamed.
//
// Each step needs only a few neighbouring columns of the step before: the
// horizontal smoothing of column x the vertical results of x - 2 .. x + 2,
// the gradient of x the smoothed columns x - 1 .. x + 1, and thinning of x
// the gradient of x + 1. So one pass over the columns runs every step a few
// columns behind the one before it, through small rings of columns that
// stay in the first-level cache; only the magnitudes, which thresholds and
// tracing need whole, reach a map the size of the frame.
//
// A band needs a few columns beyond its own on each side; it computes them
// itself from the input frame rather than wait for the other band. The
// gradients of the column on each side of the split go to maps.boundary.
#pragma once
#include "frame_maps.h"
#include "kernels.h"
#include "thinning.h"

namespace kvcanny::detail {

// Runs steps 1 to 4 over the columns [x0, x1) of band `band` (0 or 1) of
// the frame whose memory row y starts at in + y * inStep, counting the
// survivors of magnitude countFrom or more into the band's histogram.
// Returns the band's survivors (pending ones excepted).
std::int64_t filterBand(const Kernels& kernels, const SmoothingTables& tables, FrameMaps& maps,
                        int band, int x0, int x1, int countFrom, const std::uint8_t* in,
                        std::ptrdiff_t inStep);

} // namespace kvcanny::detail
