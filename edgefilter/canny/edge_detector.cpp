#include "kvcanny/edge_detector.h"

#include "frame_maps.h"
#include "helper_thread.h"
#include "kernels.h"
#include "kvcanny/thresholds.h"
#include "thinning.h"
#include "tracing.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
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

    void smoothColumns(int band, const std::uint8_t* in);
    void gradients(int band);
    Thresholds thin();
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
    if (!s.hasInterior) return true;
    s.ready = s.maps.allocate(width, rows, static_cast<std::size_t>(rowBytes));
    // Narrow frames are not worth a second band.
    constexpr int kNarrowest = 64;
    s.split = s.helper && width - 4 >= kNarrowest ? 2 + (width - 4) / 2 : width - 2;
    return s.ready;
}

// Step 1 for the band's columns, green only: the other two channels are
// overwritten by the edge map before anything reads them.
void EdgeDetector::State::smoothColumns(int band, const std::uint8_t* in) {
    FrameMaps& m = maps;
    const int x0 = bandStart(band), x1 = bandEnd(band);
    const int n = m.interiorHeight();
    kernels.transposeGreen(in, m.rowBytes, x0, x1, m.height, m.green, m.columnStride);
    for (int x = x0; x < x1; ++x) {
        const std::uint8_t* g = m.green + m.index(x, 0);
        const std::uint8_t* taps[5] = {g, g + 1, g + 2, g + 3, g + 4};
        kernels.smooth(taps, m.smoothed + m.index(x, 2), n, tables);
    }
}

// Step 3 for the band's columns, plus, unthinned, the neighbour column across
// the split that thinning will need while the other band changes it.
void EdgeDetector::State::gradients(int band) {
    FrameMaps& m = maps;
    const int n = m.interiorHeight();
    const std::size_t cs = m.columnStride;
    auto columnGradient = [&](int x, std::int16_t* magnitude, std::uint8_t* direction) {
        const std::uint8_t* o = m.green + m.index(x, 2);
        kernels.gradient(o - cs, o, o + cs, magnitude + 2, direction + 2, n);
    };
    for (int x = bandStart(band); x < bandEnd(band); ++x)
        columnGradient(x, m.magnitude + m.index(x, 0), m.direction + m.index(x, 0));
    if (split < m.width - 2 && bandStart(band) < bandEnd(band)) {
        const int across = band == 0 ? split : split - 1;
        columnGradient(across, m.boundary[band], m.boundaryDirection[band]);
    }
}

Thresholds EdgeDetector::State::thin() {
    BandSurvivors bands[2];
    forEachBand([&](int band) {
        std::memset(maps.histogram[band], 0,
                    kHistogramCopies * kHistogramStride * sizeof(std::int32_t));
        if (band == 0) {
            const std::int16_t* across = split < maps.width - 2 ? maps.boundary[0] : nullptr;
            bands[0] = thinColumns(kernels, maps, 2, split, maps.histogram[0], across);
        } else {
            bands[1] = thinAfterBoundary(kernels, maps, split, maps.width - 2, maps.histogram[1]);
        }
    });
    const BandSurvivors settled = settlePending(maps, maps.histogram[1]);
    const std::int64_t survivors = bands[0].survivors + bands[1].survivors + settled.survivors;
    std::int32_t* histogram = maps.histogram[0];
    std::int64_t nonZero = 0;
    for (int m = 1; m < kHistogramBins; ++m) {
        for (int band = 0; band < 2; ++band)
            for (int copy = band == 0 ? 1 : 0; copy < kHistogramCopies; ++copy)
                histogram[m] += maps.histogram[band][copy * kHistogramStride + m];
        nonZero += histogram[m];
    }
    histogram[0] = static_cast<std::int32_t>(survivors - nonZero);
    return thresholdsFromHistogram(histogram, survivors);
}

Thresholds EdgeDetector::detect(const std::uint8_t* in, std::uint8_t* out) {
    State& s = *state_;
    if (!s.ready || !s.hasInterior) return Thresholds{};
    FrameMaps& m = s.maps;
    const int n = m.interiorHeight();
    StepClock clock(s.stepTimes);
    s.forEachBand([&](int band) { s.smoothColumns(band, in); });
    clock.lap(0);
    // Step 2 writes the smoothed picture over the transposed green bytes,
    // whose own rows 0, 1, height-2 and height-1 must read as 0 from now on.
    s.forEachBand([&](int band) {
        for (int x = s.bandStart(band); x < s.bandEnd(band); ++x) {
            const std::uint8_t* e = m.smoothed + m.index(x, 2);
            const std::size_t cs = m.columnStride;
            const std::uint8_t* taps[5] = {e - 2 * cs, e - cs, e, e + cs, e + 2 * cs};
            std::uint8_t* o = m.green + m.index(x, 0);
            s.kernels.smooth(taps, o + 2, n, s.tables);
            o[0] = o[1] = o[m.height - 2] = o[m.height - 1] = 0;
        }
    });
    clock.lap(1);
    s.forEachBand([&](int band) { s.gradients(band); });
    clock.lap(2);
    const Thresholds thresholds = s.thin();
    clock.lap(3);
    s.forEachBand([&](int band) {
        classifyColumns(s.kernels, m, thresholds, s.bandStart(band), s.bandEnd(band));
        if (s.bandStart(band) < s.bandEnd(band))
            traceBand(m, band, s.bandStart(band), s.bandEnd(band));
    });
    traceAcrossSplit(m);
    s.forEachBand([&](int band) { renderEdges(m, s.bandStart(band), s.bandEnd(band), out); });
    clock.lap(4);
    return thresholds;
}

} // namespace kvcanny
