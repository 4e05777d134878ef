// The example renderers as a user meets them: registered with regsvr32,
// created by class, fed by a source in a graph; their figures read through
// IQualProp and their window's pixels read back. And a graph with one
// started, stopped and destroyed many times, leaving no window or thread.
#include "child_process.h"
#include "graph_fixture.h"

#include <initguid.h>

#include "rgb32_source.h"
#include "sdkrenderers_ids.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <algorithm>
#include <cstring>
#include <string>

using namespace sdkrender;

namespace {

const GUID CLSID_GradientSource = {
    0x6c2a1f40, 0x3e5b, 0x4c77, {0x9a, 0x10, 0x2f, 0x44, 0x81, 0x5e, 0x0b, 0x32}};

const int Width = 160, Height = 120;

// Grey rising from black at the left to white at the right: the luma of
// column x is x * 255 / (Width - 1).
IBaseFilter* gradientSource(int frames) {
    return Rgb32Source::create(CLSID_GradientSource, Width, Height, frames, [](BYTE* pixels, int) {
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++) {
                BYTE* p = pixels + (y * Width + x) * 4;
                p[0] = p[1] = p[2] = (BYTE)(x * 255 / (Width - 1));
                p[3] = 0;
            }
    });
}

int regsvr32(const char* module, bool unregister) {
    std::vector<std::string> argv = {KV_REGSVR32, "/s"};
    if (unregister) argv.push_back("/u");
    argv.push_back(module);
    return kvtest::runProgram(argv, {}).exitCode;
}

IBaseFilter* createRenderer(const CLSID& clsid) {
    IBaseFilter* f = NULL;
    EXPECT_EQ(S_OK,
              CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, (void**)&f));
    return f;
}

HWND windowOf(IBaseFilter* renderer) {
    ISdkRendererWindow* w = NULL;
    HWND hwnd = NULL;
    if (SUCCEEDED(renderer->QueryInterface(IID_ISdkRendererWindow, (void**)&w))) {
        w->GetWindowHandle(&hwnd);
        w->Release();
    }
    return hwnd;
}

// The window's client pixels, 0x00RRGGBB, top row first.
std::vector<DWORD> grab(HWND hwnd, int width, int height) {
    std::vector<DWORD> pixels((size_t)width * height);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = NULL;
    HDC window = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    if (bits) std::memcpy(pixels.data(), bits, pixels.size() * 4);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
    for (DWORD& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// The window system lets go of a destroyed window's handle on its own
// thread: give it a moment, and fail only on a window that stays.
bool gone(HWND hwnd) {
    for (int i = 0; i < 200 && IsWindow(hwnd); i++)
        Sleep(10);
    return !IsWindow(hwnd);
}

class ExampleRenderers : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(0, regsvr32(KV_TEXT_MODULE, false));
        ASSERT_EQ(0, regsvr32(KV_SCOPE_MODULE, false));
    }
    // Plays `frames` gradient frames into the renderer; its figures must
    // account for every one.
    IBaseFilter* play(const CLSID& clsid, int frames) {
        IBaseFilter* source = add(gradientSource(frames), L"Source");
        IBaseFilter* renderer = createRenderer(clsid);
        if (!renderer) return NULL;
        add(renderer, L"Renderer");
        EXPECT_EQ(S_OK, connect(source, L"Output", renderer, L"In"));
        std::vector<LONG> codes = runToCompletion(20000);
        EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), EC_COMPLETE));
        IQualProp* qp = NULL;
        EXPECT_EQ(S_OK, renderer->QueryInterface(IID_IQualProp, (void**)&qp));
        if (qp) {
            int drawn = 0, dropped = 0;
            qp->get_FramesDrawn(&drawn);
            qp->get_FramesDroppedInRenderer(&dropped);
            EXPECT_EQ(frames, drawn + dropped);
            EXPECT_GT(drawn, 0);
            qp->Release();
        }
        return renderer;
    }
};

TEST_F(ExampleRenderers, TextRendererWritesTheFrameLineOverTheVideo) {
    IBaseFilter* renderer = play(CLSID_SdkExampleTextRenderer, 5);
    ASSERT_TRUE(renderer);
    HWND hwnd = windowOf(renderer);
    ASSERT_TRUE(IsWindow(hwnd));
    RECT client;
    GetClientRect(hwnd, &client);
    ASSERT_EQ(Width, client.right);
    ASSERT_EQ(Height, client.bottom);
    const std::vector<DWORD> pixels = grab(hwnd, Width, Height);
    auto yellow = [](DWORD p) {
        return (p >> 16) > 180 && ((p >> 8) & 0xFF) > 180 && (p & 0xFF) < 80;
    };
    int inBand = 0, below = 0;
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++)
            (y < 20 ? inBand : below) += yellow(pixels[y * Width + x]);
    EXPECT_GT(inBand, 30) << "no text in the band at the top";
    EXPECT_EQ(0, below);
    // Below the band the gradient is untouched: grey, rising to the right.
    EXPECT_EQ(0x000000u, pixels[60 * Width + 0]);
    EXPECT_EQ(0xFFFFFFu, pixels[60 * Width + Width - 1]);
    // The window goes with the last reference to the renderer.
    releaseGraph();
    EXPECT_TRUE(gone(hwnd));
}

TEST_F(ExampleRenderers, ScopeRendererDrawsTheLumaOfEachColumn) {
    IBaseFilter* renderer = play(CLSID_SdkExampleScopeRenderer, 5);
    ASSERT_TRUE(renderer);
    HWND hwnd = windowOf(renderer);
    ASSERT_TRUE(IsWindow(hwnd));
    const std::vector<DWORD> pixels = grab(hwnd, Width, Height);
    // The gradient's luma rises with x, so the trace climbs from the bottom
    // left to the top right; each column has its green point where expected.
    for (int x : {0, 40, 80, 120, Width - 1}) {
        const int luma = x * 255 / (Width - 1);
        const int expectedY = Height - 1 - luma * (Height - 1) / 255;
        int found = -1;
        for (int y = 0; y < Height; y++)
            if (pixels[y * Width + x] == 0x00FF00u) found = y;
        EXPECT_NEAR(expectedY, found, 2) << "column " << x;
    }
}

int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST_F(ExampleRenderers, StartStopAndDestroyManyTimesLeavesNoWindowOrThread) {
    auto cycle = [this]() {
        IGraphBuilder* graph = NULL;
        CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         (void**)&graph);
        IBaseFilter* source = gradientSource(3);
        IBaseFilter* renderer = createRenderer(CLSID_SdkExampleTextRenderer);
        HWND hwnd = renderer ? windowOf(renderer) : NULL;
        IMediaControl* control = NULL;
        if (graph && renderer) {
            graph->AddFilter(source, L"Source");
            graph->AddFilter(renderer, L"Renderer");
            IPin *out = NULL, *in = NULL;
            source->FindPin(L"Output", &out);
            renderer->FindPin(L"In", &in);
            EXPECT_EQ(S_OK, graph->ConnectDirect(out, in, NULL));
            out->Release();
            in->Release();
            graph->QueryInterface(IID_IMediaControl, (void**)&control);
            EXPECT_TRUE(SUCCEEDED(control->Run()));
            EXPECT_EQ(S_OK, control->Stop());
            control->Release();
        }
        if (renderer) renderer->Release();
        source->Release();
        if (graph) graph->Release();
        return hwnd;
    };
    // The first cycle starts what lives for the whole process (the window
    // system's own thread, the clock).
    cycle();
    const int baseline = threadCount();
    for (int i = 0; i < 200; i++) {
        HWND hwnd = cycle();
        ASSERT_TRUE(hwnd) << "cycle " << i;
        ASSERT_TRUE(gone(hwnd)) << "cycle " << i;
        // A thread that was told to end may take a moment to leave; one
        // that stays is a leak.
        int threads = threadCount();
        for (int wait = 0; wait < 200 && threads > baseline; wait++) {
            Sleep(10);
            threads = threadCount();
        }
        ASSERT_EQ(baseline, threads) << "cycle " << i;
    }
}

} // namespace
