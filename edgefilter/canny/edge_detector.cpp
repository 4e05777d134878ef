#include "kvcanny/edge_detector.h"

#include "column_pipeline.h"
#include "frame_maps.h"
#include "helper_thread.h"
#include "kernels.h"
#include "kvcanny/thresholds.h"
#include "thinning.h"
#include "tracing.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <optional>
#include <system_error>

namespace kvcanny {

using namespace detail;

namespace {

// Adds the time since the previous lap to a step, when anyone is listening.
class StepClock {
public:
    explicit StepClock(StepTimes* times) : times_(times) {
        if (times_) {
            ++times_->frames;
            last_ = now();
        }
    }
    void lap(int step) {
        if (!times_) return;
        const double t = now();
        times_->seconds[step] += t - last_;
        last_ = t;
    }

private:
    // Processor time of the calling thread where the system offers it, so a
    // busy machine does not inflate the figures; wall time elsewhere.
    static double now() {
#ifdef CLOCK_THREAD_CPUTIME_ID
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec + 1e-9 * ts.tv_nsec;
#else
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
#endif
    }

    StepTimes* times_;
    double last_ = 0;
};

} // namespace

struct EdgeDetector::State {
    explicit State(InstructionSet set)
        : kernels(set == InstructionSet::Best ? bestKernels() : scalarKernels()) {}
    const Kernels& kernels;
    const SmoothingTables& tables = smoothingTables();
    std::optional<HelperThread> helper;
    FrameMaps maps;
    std::size_t frameBytes = 0;
    bool hasInterior = false;
    bool ready = false;
    int split = 0; // first interior column of the second band
    StepTimes* stepTimes = nullptr;
    // Thinning counts only the magnitudes from here on into the histogram
    // (see filter()); 1 counts every one.
    int countFrom = 1;

    int bandStart(int band) const { return band == 0 ? 2 : split; }
    int bandEnd(int band) const { return band == 0 ? split : maps.width - 2; }

    template <class Step> void forEachBand(Step&& step) {
        if (helper) {
            helper->runBoth(step);
        } else {
            step(0);
            step(1);
        }
    }

    Thresholds filter(const std::uint8_t* in, std::ptrdiff_t inStep);
};

EdgeDetector::EdgeDetector(int threads, InstructionSet set) : state_(std::make_unique<State>(set)) {
    if (threads >= 2) {
        try {
            state_->helper.emplace();
        } catch (const std::system_error&) {
            // No thread to be had: everything runs on the caller's thread.
        }
    }
}

EdgeDetector::~EdgeDetector() = default;

void EdgeDetector::recordStepTimes(StepTimes* times) {
    state_->stepTimes = times;
}

const char* EdgeDetector::instructionSet() const {
    return state_->kernels.name;
}

std::size_t EdgeDetector::frameBytes() const {
    return state_->frameBytes;
}

bool EdgeDetector::configure(int width, int height, int rowBytes, std::size_t bufferBytes) {
    State& s = *state_;
    const int rows = height < 0 ? -height : height;
    const std::size_t pictureBytes = rowBytes > 0 ? static_cast<std::size_t>(rowBytes) * rows : 0;
    s.frameBytes = std::min(bufferBytes, pictureBytes);
    s.hasInterior = width >= 5 && rows >= 5 && std::int64_t{rowBytes} >= std::int64_t{3} * width &&
                    bufferBytes >= pictureBytes;
    s.ready = true;
    s.countFrom = 1;
    if (!s.hasInterior) return true;
    s.ready = s.maps.allocate(width, rows, static_cast<std::size_t>(rowBytes));
    // Narrow frames are not worth a second band.
    constexpr int kNarrowest = 64;
    s.split = s.helper && width - 4 >= kNarrowest ? 2 + (width - 4) / 2 : width - 2;
    if (s.ready)
        s.ready = s.maps.reservePending(static_cast<std::size_t>(width - 2 - s.split) * (rows - 4));
    return s.ready;
}

// Steps 1 to 5: each band streams its columns through smoothing, gradients
// and thinning; then the pending pixels are settled and the histograms of
// both bands summed.
Thresholds EdgeDetector::State::filter(const std::uint8_t* in, std::ptrdiff_t inStep) {
    maps.pending.clear();
    std::int64_t survivors[2] = {};
    forEachBand([&](int band) {
        std::memset(maps.histogram[band], 0,
                    kHistogramCopies * kHistogramStride * sizeof(std::int32_t));
        survivors[band] = filterBand(kernels, tables, maps, band, bandStart(band), bandEnd(band),
                                     countFrom, in, inStep);
        // Each thread sums its own copies, which are still in its cache.
        std::int32_t* copies = maps.histogram[band];
        for (int copy = 1; copy < kHistogramCopies; ++copy)
            for (int m = 1; m < kHistogramBins; ++m)
                copies[m] += copies[copy * kHistogramStride + m];
    });
    const std::int64_t total =
        survivors[0] + survivors[1] + settlePending(maps, countFrom, maps.histogram[1]);
    std::int32_t* histogram = maps.histogram[0];
    std::int64_t counted = 0;
    for (int m = 1; m < kHistogramBins; ++m) {
        histogram[m] += maps.histogram[1][m];
        counted += histogram[m];
    }
    // Bin 0 holds every survivor that was not counted. If the running sum
    // passes the high threshold's share there, the threshold lies among
    // them, and their magnitudes are counted after all.
    histogram[0] = static_cast<std::int32_t>(total - counted);
    Thresholds thresholds = thresholdsFromHistogram(histogram, total);
    if (thresholds.high == 0 && countFrom > 1) {
        countMagnitudesBelow(kernels, maps, countFrom, maps.histogram[1], histogram);
        for (int m = 1; m < countFrom; ++m)
            histogram[0] -= histogram[m];
        thresholds = thresholdsFromHistogram(histogram, total);
    }
    // Successive frames of a video have much the same thresholds, and 90%
    // of the survivors lie below the high one, most of them far below: the
    // next frame counts only from three quarters of this one's. Where its
    // threshold falls further than that, the count above catches it.
    countFrom = thresholds.high < kHistogramBins ? std::max(1, thresholds.high * 3 / 4) : 1;
    return thresholds;
}

Thresholds EdgeDetector::detect(const std::uint8_t* in, std::uint8_t* out) {
    return detect(in, static_cast<std::ptrdiff_t>(state_->maps.rowBytes), out);
}

Thresholds EdgeDetector::detect(const std::uint8_t* in, std::ptrdiff_t inStep, std::uint8_t* out) {
    State& s = *state_;
    if (!s.ready || !s.hasInterior) return Thresholds{};
    FrameMaps& m = s.maps;
    StepClock clock(s.stepTimes);
    const Thresholds thresholds = s.filter(in, inStep);
    clock.lap(0);
    s.forEachBand([&](int band) {
        classifyColumns(s.kernels, m, thresholds, band, s.bandStart(band), s.bandEnd(band));
    });
    // Each thread traces its band, then writes it out; on one thread the
    // second step writes out both.
    TraceProgress progress;
    s.forEachBand([&](int band) {
        traceBand(m, band, s.bandStart(band), s.bandEnd(band), progress);
        if (s.helper) {
            renderEdges(s.kernels, m, s.split, band, progress, out);
        } else if (band == 1) {
            renderEdges(s.kernels, m, s.split, 0, progress, out);
            renderEdges(s.kernels, m, s.split, 1, progress, out);
        }
    });
    clock.lap(1);
    return thresholds;
}

} // namespace kvcanny
