// Frames through "Ridgemark Filter" in a real graph, created by name from the
// registered module as the host does: each output frame is the exact edge map
// of its input (the reference detector's) with "<n> Canny Edge Detector"
// drawn over it in red, n counting from 1.
#include "frame_sink.h"
#include "kvcanny/reference.h"
#include "push_source.h"
#include "ref.h"
#include "ridgemark_module.h"
#include "scene.h"
#include "video_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// What Overlay does to a frame: the same drawing calls on a bitmap of the
// same format holding the frame.
std::vector<BYTE> withCaption(const CMediaType& type, std::vector<BYTE> frame,
                              const std::string& text) {
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, reinterpret_cast<const BITMAPINFO*>(&vih->bmiHeader),
                                      DIB_RGB_COLORS, &bits, NULL, 0);
    HDC dc = CreateCompatibleDC(NULL);
    SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    std::memcpy(bits, frame.data(), frame.size());
    TextOutA(dc, 100, 10, text.c_str(), int(text.size()));
    std::memcpy(frame.data(), bits, frame.size());
    DeleteDC(dc);
    DeleteObject(bitmap);
    return frame;
}

std::vector<BYTE> edgeMap(const kvcanny::testing::Frame& f) {
    kvcanny::reference::Detector d;
    d.initVars(f.width, f.height, f.rowBytes, f.bytes.size());
    std::vector<BYTE> out(f.bytes.size(), 0);
    d.transformFrame(f.bytes.data(), out.data());
    return out;
}

IPin* pinNamed(IBaseFilter* filter, const wchar_t* id) {
    IPin* pin = NULL;
    filter->FindPin(id, &pin);
    return pin; // the graph keeps the filter, and with it the pin, alive
}

class RidgemarkGraph : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
        ASSERT_EQ(runRegsvr32(false), 0);
    }
    void TearDown() override {
        runRegsvr32(true);
        CoUninitialize();
    }
};

TEST_F(RidgemarkGraph, EveryFrameIsTheExactEdgeMapWithItsCountedCaption) {
    for (LONG height : {120, -120}) {
        const LONG width = 322; // rows carry 2 bytes of padding
        const CMediaType type = videoType(width, height);
        Ref<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.outVoid()),
                  S_OK);
        Ref<PushSource> source(new PushSource(type, frameBytes(width, std::abs(height))));
        Ref<FrameSink> sink(new FrameSink);
        Ref<IBaseFilter> process;
        *process.out() =
            kvtest::createByFriendlyName(CLSID_LegacyAmFilterCategory, L"Ridgemark Filter");
        ASSERT_TRUE(process);
        ASSERT_EQ(graph->AddFilter(source.get(), L"Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(process.get(), L"Process"), S_OK);
        ASSERT_EQ(graph->AddFilter(sink.get(), L"Sink"), S_OK);
        Ref<IPin> input, output;
        *input.out() = pinNamed(process.get(), L"Input");
        *output.out() = pinNamed(process.get(), L"Output");
        ASSERT_TRUE(input && output);
        ASSERT_EQ(graph->ConnectDirect(source->output(), input.get(), NULL), S_OK);
        ASSERT_EQ(graph->ConnectDirect(output.get(), sink->input(), NULL), S_OK);
        Ref<IMediaControl> control;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));

        std::vector<std::vector<BYTE>> expected;
        for (int n = 1; n <= 3; ++n) {
            // Memory rows are what the detector sees, whichever way they run.
            const auto frame = kvcanny::testing::scene(width, std::abs(height), n);
            PushedSample sample;
            sample.data = frame.bytes;
            sample.start = n * 400000;
            sample.stop = sample.start + 400000;
            ASSERT_EQ(source->push(sample), S_OK);
            expected.push_back(
                withCaption(type, edgeMap(frame), std::to_string(n) + " Canny Edge Detector"));
        }
        control->Stop();
        const auto received = sink->frames();
        ASSERT_EQ(received.size(), expected.size());
        for (size_t i = 0; i < received.size(); ++i) {
            EXPECT_TRUE(received[i] == expected[i]) << "frame " << i + 1 << " height " << height;
            // The caption did draw something.
            EXPECT_NE(received[i],
                      edgeMap(kvcanny::testing::scene(width, std::abs(height), int(i) + 1)));
        }
        graph->RemoveFilter(process.get());
    }
}

} // namespace
