// _kelvane: the toolkit's detector, registry and graphs for Python. The
// pure-Python package kelvane wraps it with named tuples and the batch tools.
#include "canny.h"
#include "graph_runner.h"
#include "registry.h"
#include "status_error.h"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace {

// Turns Graph's three source keywords into one Source. It counts the ones given and requires
// exactly one, so Graph("a.avi", camera="Cam") and Graph() both raise ValueError. Once the count
// is one, the checks run file, then camera, then source, and the last case needs no test.
kv::graphchain::Source sourceOf(const std::optional<std::string>& file,
                                const std::optional<std::string>& camera,
                                const std::optional<std::string>& source) {
    using Kind = kv::graphchain::Source::Kind;
    if ((file ? 1 : 0) + (camera ? 1 : 0) + (source ? 1 : 0) != 1)
        throw py::value_error("Graph takes exactly one of: a file, camera=NAME, source=NAME");
    if (file) return {Kind::File, *file};
    if (camera) return {Kind::Camera, *camera};
    return {Kind::Filter, *source};
}

// Docstring for canny, passed as the last argument of its m.def; it documents the same threads
// default that py::arg("threads") = 2 sets.
const char* const kCannyDoc = R"(canny(frame, threads=2) -> (edges, high, low)

Canny edge detection exactly as the Ridgemark filter does it, before it
stamps its caption: the same bytes, the same two hysteresis thresholds.

frame:   a (height, width, 3) uint8 array of B, G, R bytes, rows top-down
         (as images are held in numpy). Any strides are accepted; a frame
         whose rows already run bottom-up in memory, packed (for example
         numpy.flipud of a packed frame), is read without a copy.
threads: 1 or 2; 2 lets a helper thread take half of the filtering.

edges:   (height, width, 3) uint8, 255 on edge pixels and 0 elsewhere. It is
         a flipped view of a bottom-up buffer (negative row stride), which
         costs no copy; numpy.ascontiguousarray(edges) makes a packed one.
high, low: the thresholds derived from the frame.

The GIL is released while the detector runs. Raises ValueError for other
shapes and dtypes.)";

// Docstring of the Graph class; its keyword layout follows the py::kw_only() arguments of the
// constructor binding below.
const char* const kGraphDoc =
    R"(Graph(file=None, *, camera=None, source=None, filters=(), max_frames=0)

A media graph from Python: a source, then registered filters in order, then
the platform's Sample Grabber, iterated frame by frame.

Exactly one source: a media file's path, camera=the friendly name of a
capture device (kelvane.devices(), virtual cameras made with vcam), or
source=the friendly name of a registered source filter. filters: friendly
names of registered filters (kelvane.filters()). max_frames stops after that
many frames (0: until the stream ends; a camera runs until the loop is left).

Iterating yields (seconds, frame): the frame's start time and a
(height, width, 3) uint8 BGR array, rows top-down, that the caller owns.
The graph runs on the first frame asked for; leaving the loop early, an
exception inside it, close() or the end of a with block stops the graph
and tears it down.

Raises kelvane.GraphError (with .status and .text) when the chain cannot be
built or fails while running.

    with kelvane.Graph("clip.avi", filters=["Ridgemark Filter"]) as graph:
        for seconds, frame in graph:
            ...)";

} // namespace

PYBIND11_MODULE(_kelvane, m) {
    m.doc() = "The Kelvane toolkit's C++ core; use the kelvane package.";
    // Runs at import, so kelvane.GraphError exists on the module. A StatusError thrown from
    // filters() or devices() then reaches Python as that type rather than as a plain RuntimeError.
    kelvane::registerStatusError(m);

    m.def("canny", &kelvane::canny, py::arg("frame"), py::arg("threads") = 2, kCannyDoc);
    m.def("filters", &kelvane::filters,
          "filters() -> [(name, clsid, merit, category), ...]: every entry of the platform's "
          "filter categories (merit is None where the entry records none).");
    m.def("devices", &kelvane::devices,
          "devices() -> [(name, clsid, source), ...]: the video capture devices, virtual "
          "cameras included; source is what a virtual camera plays or a device's path.");

    // The factory lambda returns a raw pointer that pybind11 takes ownership of. sourceOf and the
    // max_frames check both run before any GraphRunner exists, so bad arguments raise ValueError
    // without building a chain.
    py::class_<kelvane::GraphRunner>(m, "Graph", kGraphDoc)
        .def(py::init([](std::optional<std::string> file, std::optional<std::string> camera,
                         std::optional<std::string> source, std::vector<std::string> filters,
                         long maxFrames) {
                 // max_frames arrives as a signed long so that -1 can be caught here; 0 passes
                 // and, per the docstring, means no frame limit.
                 if (maxFrames < 0) throw py::value_error("max_frames must not be negative");
                 return new kelvane::GraphRunner(sourceOf(file, camera, source), filters,
                                                 maxFrames);
             }),
             py::arg("file") = py::none(), py::kw_only(), py::arg("camera") = py::none(),
             py::arg("source") = py::none(), py::arg("filters") = std::vector<std::string>(),
             py::arg("max_frames") = 0)
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__",
             [](kelvane::GraphRunner& runner) {
                 // next() gives None once no frame remains, and StopIteration ends a for loop.
                 // Because __iter__ returns self, a second loop continues from the same runner
                 // instead of restarting it.
                 py::object item = runner.next();
                 if (item.is_none()) throw py::stop_iteration();
                 return item;
             })
        .def("close", &kelvane::GraphRunner::close,
             "Stops the graph and lets go of its filters; safe to call again.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__",
             [](kelvane::GraphRunner& runner, py::args) {
                 // Returning false lets any exception raised inside the with block propagate once
                 // the graph is closed.
                 runner.close();
                 return false;
             })
        .def_property_readonly("width", &kelvane::GraphRunner::width, "Frame width in pixels.")
        .def_property_readonly("height", &kelvane::GraphRunner::height, "Frame height in pixels.")
        .def_property_readonly("frames", &kelvane::GraphRunner::delivered,
                               "Frames handed out so far.")
        .def_property_readonly("closed", &kelvane::GraphRunner::closed,
                               "True once the graph has been torn down.");
}
