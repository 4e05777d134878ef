// Frames per second of the detector at three camera sizes on a synthetic
// scene, single-threaded and on two threads; OpenCV's 5x5 Gaussian blur of
// the colour frame plus Canny on its green channel as the yardstick; one
// read-and-write of the frame (memcpy) as the floor.
#include "kvcanny/edge_detector.h"
#include "kvcanny/reference.h"
#include "scene.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#ifdef KV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using kvcanny::testing::Frame;

constexpr int kSizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};

const Frame& sceneFor(int width, int height) {
    static std::vector<Frame> scenes;
    for (const Frame& f : scenes)
        if (f.width == width && f.height == height) return f;
    scenes.push_back(kvcanny::testing::scene(width, height, 1));
    return scenes.back();
}

void setLabel(benchmark::State& state, const Frame& f) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * f.bytes.size());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The frame read once and written once: no detector can beat this.
void BM_Memcpy(benchmark::State& state) {
    const Frame& f = sceneFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> out(f.bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f.bytes.data(), f.bytes.size());
        benchmark::ClobberMemory();
    }
    setLabel(state, f);
}

// What the filter pays per frame: the base clears the output, the detector fills it.
void BM_TransformFrame(benchmark::State& state) {
    const Frame& f = sceneFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto set =
        state.range(3) ? kvcanny::InstructionSet::Best : kvcanny::InstructionSet::Portable;
    kvcanny::EdgeDetector detector(static_cast<int>(state.range(2)), set);
    detector.configure(f.width, f.height, f.rowBytes, f.bytes.size());
    std::vector<std::uint8_t> out(f.bytes.size());
    kvcanny::StepTimes steps;
    detector.recordStepTimes(&steps);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        benchmark::DoNotOptimize(detector.detect(f.bytes.data(), out.data()));
        benchmark::ClobberMemory();
    }
    setLabel(state, f);
    for (int i = 0; i < kvcanny::StepTimes::kSteps; ++i)
        state.counters[std::string("ms_") + kvcanny::StepTimes::kNames[i]] =
            1e3 * steps.seconds[i] / static_cast<double>(steps.frames);
    state.SetLabel(detector.instructionSet());
}

// The worst case for counting only near the previous frame's threshold:
// every other frame is the scene at a quarter of its contrast, whose
// threshold lies far below the scene's, so it counts its magnitudes twice.
void BM_SceneCuts(benchmark::State& state) {
    const Frame& f = sceneFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Frame dim = f;
    for (auto& b : dim.bytes)
        b = static_cast<std::uint8_t>(b / 4);
    kvcanny::EdgeDetector detector(static_cast<int>(state.range(2)));
    detector.configure(f.width, f.height, f.rowBytes, f.bytes.size());
    std::vector<std::uint8_t> out(f.bytes.size());
    bool dimmed = false;
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        benchmark::DoNotOptimize(detector.detect((dimmed ? dim : f).bytes.data(), out.data()));
        benchmark::ClobberMemory();
        dimmed = !dimmed;
    }
    setLabel(state, f);
}

// How far apart the processor's first two cores are: one cache line handed
// back and forth between a thread on each. Whatever one band's thread writes
// and the other's reads (the output frame the caller cleared, the bitmaps
// both bands trace) pays this per cache line.
void BM_CacheLineHandOff(benchmark::State& state) {
    // Pins the calling thread to one core; returns a step that undoes it,
    // since the benchmarks that follow make their threads from this one.
    const auto pin = [](int core) -> std::function<void()> {
#ifdef __linux__
        cpu_set_t before, set;
        pthread_getaffinity_np(pthread_self(), sizeof before, &before);
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        return [before] { pthread_setaffinity_np(pthread_self(), sizeof before, &before); };
#else
        (void)core;
        return [] {};
#endif
    };
#ifdef __linux__
    // Under a narrower affinity (taskset) both threads would share one
    // core, and each hand-off would wait for the scheduler.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(0, &allowed) ||
        !CPU_ISSET(1, &allowed)) {
        state.SkipWithError("needs cores 0 and 1");
        return;
    }
#else
    if (std::thread::hardware_concurrency() < 2) {
        state.SkipWithError("needs two cores");
        return;
    }
#endif
    constexpr int kHandOffs = 20000;
    std::atomic<int> line{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        pin(1);
        for (int seen = 0; !stop.load(std::memory_order_relaxed);)
            if (const int v = line.load(std::memory_order_acquire); v != seen && v % 2) {
                seen = v + 1;
                line.store(seen, std::memory_order_release);
            }
    });
    const std::function<void()> unpin = pin(0);
    int value = 0;
    std::int64_t handOffs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kHandOffs; ++i) {
            line.store(++value, std::memory_order_release);
            while (line.load(std::memory_order_acquire) != value + 1) {
            }
            ++value;
        }
        handOffs += 2 * kHandOffs; // there and back
    }
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    stop = true;
    other.join();
    unpin();
    state.counters["ns_per_hand_off"] = elapsed.count() / static_cast<double>(handOffs);
}

void BM_Reference(benchmark::State& state) {
    const Frame& f = sceneFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    kvcanny::reference::Detector detector;
    detector.initVars(f.width, f.height, f.rowBytes, f.bytes.size());
    std::vector<std::uint8_t> out(f.bytes.size());
    for (auto _ : state) {
        detector.transformFrame(f.bytes.data(), out.data());
        benchmark::ClobberMemory();
    }
    setLabel(state, f);
}

#ifdef KV_HAVE_OPENCV
// Smoothing of the colour frame, then Canny with fixed thresholds on green.
void BM_OpenCV(benchmark::State& state) {
    const Frame& f = sceneFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat in(f.height, f.width, CV_8UC3, const_cast<std::uint8_t*>(f.bytes.data()),
                     static_cast<std::size_t>(f.rowBytes));
    cv::Mat blurred, green, edges;
    for (auto _ : state) {
        cv::GaussianBlur(in, blurred, cv::Size(5, 5), 0);
        cv::extractChannel(blurred, green, 1);
        cv::Canny(green, edges, 50, 150);
        benchmark::ClobberMemory();
    }
    setLabel(state, f);
}
#endif

void frameSizes(benchmark::internal::Benchmark* b) {
    for (const auto& s : kSizes)
        b->Args({s[0], s[1]});
}

void detectorVariants(benchmark::internal::Benchmark* b) {
    for (const auto& s : kSizes) {
        b->Args({s[0], s[1], 1, 1});
        b->Args({s[0], s[1], 2, 1});
        b->Args({s[0], s[1], 1, 0});
    }
    b->ArgNames({"w", "h", "threads", "simd"});
}

void sizesAndThreads(benchmark::internal::Benchmark* b) {
    for (const auto& s : kSizes)
        for (int threads : {1, 2})
            b->Args({s[0], s[1], threads});
    b->ArgNames({"w", "h", "threads"});
}

} // namespace

BENCHMARK(BM_Memcpy)->Apply(frameSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformFrame)->Apply(detectorVariants)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneCuts)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reference)->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheLineHandOff)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef KV_HAVE_OPENCV
BENCHMARK(BM_OpenCV)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The instruction sets both sides use go into the report's context: set
// KV_CANNY_ISA=avx2 and OPENCV_CPU_DISABLE=AVX512-SKX to compare the two on
// AVX2 alone (OpenCV then lists AVX512-SKX with a question mark).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("kvcanny_isa", kvcanny::EdgeDetector(1).instructionSet());
#ifdef KV_HAVE_OPENCV
    benchmark::AddCustomContext("opencv_cpu_features", cv::getCPUFeaturesLine());
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
