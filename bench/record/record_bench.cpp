// Frames per second that "File Writer" records of Ridgemark's output at
// 1280x720, per container (H.264 in MP4, FFV1 in Matroska, Motion JPEG in
// AVI), with the process held to one core. Real time is 25 frames a second.
// The pictures are made before timing by the edge detector on synthetic
// camera scenes, so only the colour conversion, encoding and writing count.
// The fps counter is per second of the process's CPU time (all its threads),
// which a shared machine disturbs less than the wall clock.
//
//   record_bench --benchmark_min_time=2
#include "engine/media_file_writer.h"
#include "kvcanny/edge_detector.h"
#include "scene.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kPictures = 16;

// Edge pictures of different scenes, so the encoder sees motion.
const std::vector<std::vector<std::uint8_t>>& edgePictures() {
    static std::vector<std::vector<std::uint8_t>> pictures;
    if (pictures.empty()) {
        kvcanny::EdgeDetector detector(1);
        for (int i = 0; i < kPictures; ++i) {
            const kvcanny::testing::Frame scene =
                kvcanny::testing::scene(kWidth, kHeight, static_cast<std::uint32_t>(i + 1));
            detector.configure(kWidth, kHeight, scene.rowBytes, scene.bytes.size());
            std::vector<std::uint8_t> edges(scene.bytes.size(), 0);
            detector.detect(scene.bytes.data(), edges.data());
            pictures.push_back(std::move(edges));
        }
    }
    return pictures;
}

void BM_RecordRidgemarkOutput(benchmark::State& state, const char* extension) {
    const auto& pictures = edgePictures();
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("kv-record-bench") + extension))
            .string();
    const kv::media::FrameLayout layout{kWidth, kHeight, 3, true};
    int status = 0;
    std::string error;
    auto writer = kv::media::MediaFileWriter::open(path, layout, 400000, nullptr, &status, &error);
    if (!writer) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        const auto& picture = pictures[static_cast<size_t>(frame % kPictures)];
        if (!writer->writeVideo(picture.data(), frame * 400000, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ++frame;
    }
    // Outside the timed loop: draining the encoder's few delayed frames.
    writer->finish(&error);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.SetLabel(writer->plan().video);
    std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(BM_RecordRidgemarkOutput, mp4, ".mp4")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordRidgemarkOutput, mkv, ".mkv")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordRidgemarkOutput, avi, ".avi")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // One core: the encoders size their thread pools from the affinity mask.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::perror("record_bench: sched_setaffinity");
    edgePictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
