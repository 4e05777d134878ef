// What the platform knows: registered filters and capture devices.
#pragma once
#include <pybind11/pybind11.h>

namespace kelvane {

// [(name, clsid, merit or None, category), ...] over the platform's categories.
pybind11::list filters();
// [(name, clsid, source), ...] of the video-input category; source is what
// a virtual camera plays or a real device's path.
pybind11::list devices();

} // namespace kelvane
