// kelvane.canny: the edge detector of the Ridgemark filter on a numpy frame.
#pragma once
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace kelvane {

// (edges, high, low) for a (h, w, 3) uint8 BGR frame, rows top-down.
pybind11::tuple canny(const pybind11::array& frame, int threads);

} // namespace kelvane
