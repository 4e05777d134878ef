// A 1280x720 frame into a 32-bit top-down surface (the format of a window's
// pixels), 1:1 and scaled, from 32- and 24-bit DIBs of either row order,
// measured against one memcpy of the frame.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Source frame size and the default target size.
constexpr LONG kWidth = 1280, kHeight = 720;

// A 32-bit DIB section with negative height, so rows are top-down, selected into a memory DC so
// that GDI calls draw into its bits. The DC is deleted before the bitmap, so the bitmap is no
// longer selected into it when it is deleted.
struct Target {
    explicit Target(LONG width = kWidth, LONG height = kHeight) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
};

struct Frame {
    // A positive height makes rows bottom-up and a negative one top-down.
    Frame(WORD bits, bool bottomUp) {
        info.bmiHeader = {sizeof(BITMAPINFOHEADER),
                          kWidth,
                          bottomUp ? kHeight : -kHeight,
                          1,
                          bits,
                          BI_RGB,
                          0,
                          0,
                          0,
                          0,
                          0};
        // Rows are padded to 4 bytes: 1280 at 24 bits is 3840 and at 32 bits is 5120, both already
        // aligned. The buffer is filled with a constant byte.
        pixels.assign(size_t((kWidth * bits / 8 + 3) & ~3) * kHeight, 0x5A);
    }
    BITMAPINFO info{};
    std::vector<BYTE> pixels;
};

void frameMemcpy(benchmark::State& state) {
    // The baseline copies one 32-bit frame, 1280·720·4 = 3,686,400 bytes.
    std::vector<BYTE> from(size_t(kWidth) * kHeight * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

void stretchDIBits(benchmark::State& state) {
    const WORD bits = WORD(state.range(0));
    const bool bottomUp = state.range(1) != 0;
    // The height keeps the 16:9 shape: 1920 gives 1080 and 640 gives 360.
    const LONG outWidth = LONG(state.range(2)), outHeight = outWidth * kHeight / kWidth;
    Frame frame(bits, bottomUp);
    Target target(outWidth, outHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(StretchDIBits(target.dc, 0, 0, outWidth, outHeight, 0, 0, kWidth,
                                               kHeight, frame.pixels.data(), &frame.info,
                                               DIB_RGB_COLORS, SRCCOPY));
    // Bytes are counted as one 32-bit source frame whatever the bits or output size, so throughput
    // compares directly with frameMemcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void setDIBitsToDevice(benchmark::State& state) {
    // Unscaled 1:1 from a 32-bit frame. Only the row order varies.
    Frame frame(32, state.range(0) != 0);
    Target target;
    for (auto _ : state)
        benchmark::DoNotOptimize(SetDIBitsToDevice(target.dc, 0, 0, kWidth, kHeight, 0, 0, 0,
                                                   kHeight, frame.pixels.data(), &frame.info,
                                                   DIB_RGB_COLORS));
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

} // namespace

BENCHMARK(frameMemcpy)->Unit(benchmark::kMicrosecond);
// Arguments: source bits, bottom-up, destination width (1280 = 1:1).
BENCHMARK(stretchDIBits)
    ->ArgNames({"bits", "bottomUp", "outWidth"})
    ->Args({32, 0, 1280})
    ->Args({32, 1, 1280})
    ->Args({24, 1, 1280})
    ->Args({32, 1, 1920})
    ->Args({32, 1, 640})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(setDIBitsToDevice)->ArgName("bottomUp")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
