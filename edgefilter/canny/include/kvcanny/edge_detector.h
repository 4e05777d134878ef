// The fast edge detector. Its output equals the reference detector's byte for
// byte; see docs/edgefilter.md for how it gets there.
#pragma once
#include "kvcanny/constants.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kvcanny {

// Time spent per step, summed over the frames detected while attached: the
// calling thread's processor time where the system measures it.
struct StepTimes {
    static constexpr int kSteps = 2;
    // Smoothing, gradients and thinning run interleaved, column by column;
    // tracing includes writing the edges out, which runs alongside it.
    static constexpr const char* kNames[kSteps] = {"filtering", "tracing"};
    double seconds[kSteps] = {};
    long frames = 0;
};

// Which inner loops to use: the widest the processor runs, or the portable
// ones (for comparison in tests and benchmarks).
enum class InstructionSet { Best, Portable };

class EdgeDetector {
public:
    // threads: 1 runs everything on the caller's thread; 2 adds one helper
    // thread, made here and kept until destruction.
    explicit EdgeDetector(int threads = 2, InstructionSet set = InstructionSet::Best);
    ~EdgeDetector();
    EdgeDetector(const EdgeDetector&) = delete;
    EdgeDetector& operator=(const EdgeDetector&) = delete;

    // Geometry as the filter base reports it: width, height with its sign
    // (negative for a top-down frame), bytes per row and the negotiated buffer
    // size. Frames are processed by memory row, so a top-down frame is treated
    // like a bottom-up one of |height| rows. A buffer too small for the whole
    // frame leaves no interior: nothing is read and no edge is found.
    // Returns false when the scratch memory cannot be had; detect() then
    // leaves every frame as the caller handed it over.
    bool configure(int width, int height, int rowBytes, std::size_t bufferBytes);

    // Bytes of one frame: the buffer size clipped to rows times bytes per row.
    std::size_t frameBytes() const;

    // in and out hold frameBytes() bytes; out arrives zero-filled (the filter
    // base clears every output frame) and receives the white edge pixels.
    Thresholds detect(const std::uint8_t* in, std::uint8_t* out);
    // The same with the input's rows laid out by the caller: memory row y
    // (row 0 being the one detect() above reads first) starts at
    // in + y * inStep. The step may be negative, so a top-down picture is
    // read bottom-up where it lies, and its magnitude may exceed the
    // configured bytes per row (rows cut from a wider picture); it must be
    // at least 3 * width. Only the output keeps the configured layout.
    Thresholds detect(const std::uint8_t* in, std::ptrdiff_t inStep, std::uint8_t* out);

    // Adds each detect()'s step times to *times from now on; null detaches.
    void recordStepTimes(StepTimes* times);

    // Name of the instruction set the inner loops use ("avx512", "avx2", "scalar").
    const char* instructionSet() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kvcanny
