// Runs a frame through the reference and the fast detectors.
#pragma once
#include "kvcanny/edge_detector.h"
#include "kvcanny/reference.h"
#include "scene.h"

#include <cstdint>
#include <vector>

namespace kvtest_canny {

using kvcanny::Thresholds;
using kvcanny::testing::Frame;

// Holds the output bytes and thresholds of one detector run; the equality tests compare both
// fields of a fast result against a reference result.
struct Result {
    std::vector<std::uint8_t> out;
    Thresholds thresholds;
};

// Builds a new reference detector on each call, so nothing carries over between frames; the output
// starts zeroed and is as long as the input buffer, row padding included.
inline Result runReference(const Frame& f) {
    kvcanny::reference::Detector d;
    d.initVars(f.width, f.height, f.rowBytes, f.bytes.size());
    Result r{std::vector<std::uint8_t>(f.bytes.size(), 0), {}};
    d.transformFrame(f.bytes.data(), r.out.data());
    r.thresholds = d.thresholds();
    return r;
}

// Takes the height apart from the frame so a caller can pass a negative one for a top-down frame.
// When configure refuses, the zeroed output and value-initialised thresholds come back and detect
// is never called.
inline Result runFast(kvcanny::EdgeDetector& d, const Frame& f, int height) {
    Result r{std::vector<std::uint8_t>(f.bytes.size(), 0), {}};
    if (!d.configure(f.width, height, f.rowBytes, f.bytes.size())) return r;
    r.thresholds = d.detect(f.bytes.data(), r.out.data());
    return r;
}

inline Result runFast(const Frame& f, int threads = 2,
                      kvcanny::InstructionSet set = kvcanny::InstructionSet::Best) {
    kvcanny::EdgeDetector d(threads, set);
    return runFast(d, f, f.height);
}

// Pixels whose three bytes are white, as (x, y) pairs.
inline std::vector<std::pair<int, int>> edgePixels(const Frame& f,
                                                   const std::vector<std::uint8_t>& out) {
    // Only the middle byte of each pixel, at offset 3x + 1 in its row, is checked. Pairs come out
    // row by row and left to right, the order in which the example tests build their expected
    // lists.
    std::vector<std::pair<int, int>> edges;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (out[static_cast<std::size_t>(y) * f.rowBytes + 3 * x + 1] == 255)
                edges.emplace_back(x, y);
    return edges;
}

} // namespace kvtest_canny
