// Synthetic frames for the detector's tests and benchmarks: a camera-like
// scene (lit background, shapes, thin strokes like text, sensor noise) and
// plain fills, in the packed BGR layout with rows padded to 4 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvcanny::testing {

struct Frame {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> bytes;
};

int rowBytesFor(int width);

// Deterministic for a given seed.
Frame scene(int width, int height, std::uint32_t seed = 1);
Frame noise(int width, int height, std::uint32_t seed = 1);
Frame uniform(int width, int height, std::uint8_t grey);

} // namespace kvcanny::testing
