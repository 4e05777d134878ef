// A 1280x720 RGB32 frame drawn into an offscreen window with CDrawImage:
// from ordinary memory (StretchDIBits) and from a DIB-section sample of
// CImageAllocator (a blit from the memory DC), against a memcpy of the
// frame and a copy of it row by row. The goal is at most twice the copy.
#include <streams.h>
#include <winutil.h>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const LONG Width = 1280, Height = 720, FrameBytes = Width * Height * 4;
const GUID CLSID_BenchFilter = {
    0x6c2a1f40, 0x3e5b, 0x4c77, {0x9a, 0x10, 0x2f, 0x44, 0x81, 0x5e, 0x0b, 0x33}};

class OffscreenWindow : public CBaseWindow {
public:
    OffscreenWindow() { PrepareWindow(); }
    ~OffscreenWindow() { DoneWithWindow(); }
    LPTSTR GetClassWindowStyles(DWORD* pClassStyles, DWORD* pWindowStyles,
                                DWORD* pWindowStylesEx) override {
        *pClassStyles = 0;
        *pWindowStyles = WS_POPUP;
        *pWindowStylesEx = 0;
        return (LPTSTR)TEXT("KelvaneDrawBench");
    }
    RECT GetDefaultRect() override { return RECT{0, 0, Width, Height}; }
};

// Owns the image allocator (whose count is its owner's).
class NullFilter : public CBaseFilter {
public:
    NullFilter() : CBaseFilter(NAME("Bench"), NULL, &m_lock, CLSID_BenchFilter) {}
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return NULL; }

private:
    CCritSec m_lock;
};

CMediaType Rgb32() {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB32);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = (VIDEOINFOHEADER*)mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
    std::memset(vih, 0, sizeof(*vih));
    vih->bmiHeader = {sizeof(BITMAPINFOHEADER), Width, Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    vih->bmiHeader.biSizeImage = DIBSIZE(vih->bmiHeader);
    return mt;
}

// Draws one sample from `allocator` per iteration.
void Draw(benchmark::State& state, IMemAllocator* allocator, BOOL imageAllocator) {
    CMediaType mt = Rgb32();
    ALLOCATOR_PROPERTIES request = {1, FrameBytes, 1, 0}, actual;
    IMediaSample* sample = NULL;
    if (FAILED(allocator->SetProperties(&request, &actual)) || FAILED(allocator->Commit()) ||
        FAILED(allocator->GetBuffer(&sample, NULL, NULL, 0))) {
        state.SkipWithError("no sample");
        return;
    }
    BYTE* bits = NULL;
    sample->GetPointer(&bits);
    std::memset(bits, 0x80, FrameBytes);
    sample->SetActualDataLength(FrameBytes);
    OffscreenWindow window;
    CDrawImage draw(&window);
    draw.SetDrawContext();
    draw.NotifyMediaType(&mt);
    draw.NotifyAllocator(imageAllocator);
    RECT rc = {0, 0, Width, Height};
    draw.SetSourceRect(&rc);
    draw.SetTargetRect(&rc);
    for (auto _ : state)
        if (!draw.DrawImage(sample)) state.SkipWithError("not drawn");
    state.SetBytesProcessed((int64_t)state.iterations() * FrameBytes);
    sample->Release();
    allocator->Decommit();
}

void BM_DrawImageFromMemory(benchmark::State& state) {
    HRESULT hr = S_OK;
    auto* allocator = new CMemAllocator(NAME("Memory"), NULL, &hr);
    allocator->AddRef();
    Draw(state, allocator, FALSE);
    allocator->Release();
}
BENCHMARK(BM_DrawImageFromMemory)->Unit(benchmark::kMicrosecond);

void BM_DrawImageFromDibSection(benchmark::State& state) {
    HRESULT hr = S_OK;
    NullFilter* filter = new NullFilter();
    filter->AddRef();
    {
        CMediaType mt = Rgb32();
        CImageAllocator allocator(filter, NAME("Images"), &hr);
        allocator.NotifyMediaType(&mt);
        Draw(state, &allocator, TRUE);
    }
    filter->Release();
}
BENCHMARK(BM_DrawImageFromDibSection)->Unit(benchmark::kMicrosecond);

void BM_FrameCopy(benchmark::State& state) {
    std::vector<BYTE> from(FrameBytes, 1), to(FrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * FrameBytes);
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// The same bytes a row at a time, last row first: what any 1:1 drawing of
// a bottom-up frame into a top-down window has to do at the least.
void BM_FrameCopyByRows(benchmark::State& state) {
    const LONG stride = Width * 4;
    std::vector<BYTE> from(FrameBytes, 1), to(FrameBytes);
    for (auto _ : state) {
        for (LONG row = 0; row < Height; row++)
            std::memcpy(to.data() + row * stride, from.data() + (Height - 1 - row) * stride,
                        stride);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * FrameBytes);
}
BENCHMARK(BM_FrameCopyByRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
