// The detector's inner loops one at a time, per instruction set, over a
// whole frame of the synthetic scene: where one table loses to another.
//
// Every step reads what the step before it made of the scene, so each runs
// on the data it meets in the detector. The maps here hold the whole frame,
// column after column, where the detector streams a few columns through
// rings in the first-level cache: a step's figure here includes fetching
// its input from memory, and the steps' sum comes out near the detector's
// filtering time rather than equal to it.
#include "kernels.h"
#include "kvcanny/edge_detector.h"
#include "scene.h"
#include "smoothing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

using namespace kvcanny::detail;

// A frame's maps in column order, each column `stride` entries long, with
// two rows of margin above and below the lanes the kernels compute. Each
// step reads the map the step before filled and writes where it is told:
// into the maps here while they are made, elsewhere when benchmarked.
struct SceneMaps {
    int width = 0, height = 0, stride = 0, rows = 0; // rows: lanes per column
    kvcanny::testing::Frame frame;
    std::vector<std::uint8_t> green;
    std::vector<std::uint16_t> down, across; // the two smoothing passes
    std::vector<std::int16_t> magnitude;
    std::vector<std::uint8_t> direction;
    int countFrom = 1; // as the detector counts from on a frame like the one before

    SceneMaps(int w, int h)
        : width(w), height(h), stride(h + 8), rows(h - 4), frame(kvcanny::testing::scene(w, h)),
          green(cells()), down(cells()), across(cells()), magnitude(cells()), direction(cells()) {
        const Kernels& k = bestKernels(); // every table makes the same bytes
        transpose(k, green.data());
        smoothDown(k, down.data());
        smoothAcross(k, across.data());
        differentiate(k, magnitude.data(), direction.data());
        kvcanny::EdgeDetector detector(1);
        detector.configure(w, h, frame.rowBytes, frame.bytes.size());
        std::vector<std::uint8_t> out(frame.bytes.size());
        countFrom = std::max(1, detector.detect(frame.bytes.data(), out.data()).high * 3 / 4);
    }

    std::size_t cells() const { return static_cast<std::size_t>(width) * stride; }
    std::size_t at(int x) const { return static_cast<std::size_t>(x) * stride; }

    void transpose(const Kernels& k, std::uint8_t* out) const {
        k.transposeGreen(frame.bytes.data(), frame.rowBytes, 0, width, height, out,
                         static_cast<std::size_t>(stride));
    }
    void smoothDown(const Kernels& k, std::uint16_t* out) const {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* g = green.data() + at(x);
            const std::uint8_t* taps[5] = {g, g + 1, g + 2, g + 3, g + 4};
            k.smoothBytes(taps, out + at(x) + 2, rows, smoothingTables());
        }
    }
    void smoothAcross(const Kernels& k, std::uint16_t* out) const {
        for (int x = 2; x < width - 2; ++x) {
            const std::uint16_t* taps[5];
            for (int j = 0; j < 5; ++j)
                taps[j] = down.data() + at(x - 2 + j) + 2;
            k.smoothWords(taps, out + at(x) + 2, rows, smoothingTables());
        }
    }
    void differentiate(const Kernels& k, std::int16_t* magnitudeOut,
                       std::uint8_t* directionOut) const {
        for (int x = 3; x < width - 3; ++x)
            k.gradient(across.data() + at(x - 1) + 2, across.data() + at(x) + 2,
                       across.data() + at(x + 1) + 2, magnitudeOut + at(x) + 2,
                       directionOut + at(x) + 2, rows);
    }
    // Thins `thinned`, a copy of the magnitudes, in place.
    void thin(const Kernels& k, std::int16_t* thinned, int from, std::int32_t* histograms) const {
        for (int x = 3; x < width - 3; ++x)
            benchmark::DoNotOptimize(
                k.suppress(thinned + at(x - 1) + 2, thinned + at(x) + 2, thinned + at(x + 1) + 2,
                           direction.data() + at(x) + 2, rows, from, histograms));
    }
};

SceneMaps& mapsFor(int width, int height) {
    static std::map<std::pair<int, int>, SceneMaps> cache;
    const auto key = std::make_pair(width, height);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.try_emplace(key, width, height).first;
    return it->second;
}

// The table of argument 2: 0 portable, 1 AVX2, 2 AVX-512.
const Kernels* tableNumber(int n) {
    switch (n) {
    case 0:
        return &scalarKernels();
    case 1:
        return avx2Kernels();
    default:
        return avx512Kernels();
    }
}

// Runs step(kernels, maps) once per frame; arguments: width, height, table.
template <class Step> void runStep(benchmark::State& state, Step step) {
    SceneMaps& m = mapsFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const Kernels* k = tableNumber(static_cast<int>(state.range(2)));
    if (!k) {
        state.SkipWithError("the processor lacks this instruction set");
        return;
    }
    for (auto _ : state) {
        step(*k, m, state);
        benchmark::ClobberMemory();
    }
    state.SetLabel(k->name);
}

void BM_GreenTransposition(benchmark::State& state) {
    std::vector<std::uint8_t> green;
    runStep(state, [&](const Kernels& k, SceneMaps& m, benchmark::State&) {
        green.resize(m.cells());
        m.transpose(k, green.data());
    });
}

void BM_SmoothingDown(benchmark::State& state) {
    std::vector<std::uint16_t> down;
    runStep(state, [&](const Kernels& k, SceneMaps& m, benchmark::State&) {
        down.resize(m.cells());
        m.smoothDown(k, down.data());
    });
}

void BM_SmoothingAcross(benchmark::State& state) {
    std::vector<std::uint16_t> across;
    runStep(state, [&](const Kernels& k, SceneMaps& m, benchmark::State&) {
        across.resize(m.cells());
        m.smoothAcross(k, across.data());
    });
}

void BM_Gradients(benchmark::State& state) {
    std::vector<std::int16_t> magnitude;
    std::vector<std::uint8_t> direction;
    runStep(state, [&](const Kernels& k, SceneMaps& m, benchmark::State&) {
        magnitude.resize(m.cells());
        direction.resize(m.cells());
        m.differentiate(k, magnitude.data(), direction.data());
    });
}

// Thinning with its counting into the histograms; argument 3 set to 0
// counts nothing, which tells what the counting costs. It works in place,
// so each frame starts from a fresh copy of the magnitudes, made untimed.
void BM_Thinning(benchmark::State& state) {
    const bool counting = state.range(3) != 0;
    std::vector<std::int16_t> thinned;
    std::vector<std::int32_t> histograms(kHistogramCopies * kHistogramStride);
    runStep(state, [&](const Kernels& k, SceneMaps& m, benchmark::State& s) {
        s.PauseTiming();
        thinned = m.magnitude;
        s.ResumeTiming();
        m.thin(k, thinned.data(), counting ? m.countFrom : kvcanny::kHistogramBins,
               histograms.data());
    });
}

constexpr std::pair<int, int> kSizes[] = {{1280, 720}, {1920, 1080}};

void sizesAndTables(benchmark::internal::Benchmark* b) {
    for (const auto& size : kSizes)
        for (int table = 0; table <= 2; ++table)
            b->Args({size.first, size.second, table});
    b->ArgNames({"w", "h", "table"});
}

void sizesTablesAndCounting(benchmark::internal::Benchmark* b) {
    for (const auto& size : kSizes)
        for (int table = 0; table <= 2; ++table)
            for (int counting : {1, 0})
                b->Args({size.first, size.second, table, counting});
    b->ArgNames({"w", "h", "table", "counting"});
}

} // namespace

BENCHMARK(BM_GreenTransposition)->Apply(sizesAndTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothingDown)->Apply(sizesAndTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothingAcross)->Apply(sizesAndTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gradients)->Apply(sizesAndTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thinning)->Apply(sizesTablesAndCounting)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
