// Frame stepping in a real graph: a source of time-stamped frames (frame n
// holds byte n) feeding a renderer on CBaseRenderer that records what it
// draws, stepped through the graph's IVideoFrameStep.
#include "sdk_filters.h"
#include "sdk_graph.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace sdktest;

namespace {

// Long enough to show a held frame stays held: several frame times.
const auto HeldFor = std::chrono::milliseconds(250);

// Takes its time over each frame, so a stop can arrive while the frame that
// completes a step is being drawn (the streaming thread holding the renderer).
class SlowRenderer : public CBaseRenderer {
public:
    SlowRenderer() : CBaseRenderer(GUID_NULL, NAME("Slow renderer"), NULL, NULL) { AddRef(); }
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return *pmt->Type() == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DoRenderSample(IMediaSample*) override {
        drawing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return S_OK;
    }
    std::atomic<bool> drawing{false};
};

class FrameStep : public SdkGraph {
protected:
    void SetUp() override {
        SdkGraph::SetUp();
        if (HasFatalFailure()) return;
        graph_->QueryInterface(IID_IVideoFrameStep, (void**)&step_);
        ASSERT_TRUE(step_);
    }
    void TearDown() override {
        if (control_) control_->Stop();
        if (step_) step_->Release();
        SdkGraph::TearDown();
    }

    // A source of `frames` frames connected to a renderer (by default one
    // that records what it draws).
    template <class R = RecordingRenderer>
    R* build(int frames, R* sink = RecordingRenderer::create()) {
        auto* source = add(FrameSource::create({MEDIASUBTYPE_RGB24, frames, 1, false}), L"Source");
        add(sink, L"Sink");
        EXPECT_EQ(S_OK, connect(source, L"Output", sink, L"In"));
        return sink;
    }
    OAFilterState settledState() {
        OAFilterState state = -1;
        EXPECT_EQ(S_OK, control_->GetState(5000, &state));
        return state;
    }
    // Collects event codes until `code` arrives (true) or five seconds pass.
    bool waitFor(LONG code, std::vector<LONG>* seen = nullptr) {
        const std::vector<LONG> codes = eventsUntil(code);
        if (seen) seen->insert(seen->end(), codes.begin(), codes.end());
        return !codes.empty() && codes.back() == code;
    }
    void drainEvents() {
        LONG code;
        LONG_PTR p1, p2;
        while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        }
    }
    static std::vector<int> bytes(RecordingRenderer* sink) {
        std::vector<int> out;
        for (const auto& r : sink->rendered())
            out.push_back(r.firstByte);
        return out;
    }
    static std::vector<int> firstFrames(int n) {
        std::vector<int> out(n);
        for (int i = 0; i < n; i++)
            out[i] = i;
        return out;
    }

    IVideoFrameStep* step_ = nullptr;
};

class FrameStepCount : public FrameStep, public ::testing::WithParamInterface<DWORD> {};

TEST_P(FrameStepCount, StepFromPausedRendersExactlyThatManyFramesThenPauses) {
    const int frames = (int)GetParam();
    auto* sink = build(40);
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    ASSERT_EQ(State_Paused, settledState());
    ASSERT_TRUE(bytes(sink).empty()); // paused: the first frame is cued, not drawn

    for (int round = 1; round <= 2; round++) {
        ASSERT_EQ(S_OK, step_->Step(GetParam(), NULL));
        ASSERT_TRUE(waitFor(EC_STEP_COMPLETE));
        // The application hears of the step once the graph has paused.
        EXPECT_EQ(State_Paused, settledState());
        std::this_thread::sleep_for(HeldFor);
        EXPECT_EQ(firstFrames(round * frames), bytes(sink));
    }
    // Running again plays the rest, from the frame the step held.
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    ASSERT_TRUE(waitFor(EC_COMPLETE));
    EXPECT_EQ(firstFrames(40), bytes(sink));
}

INSTANTIATE_TEST_SUITE_P(OneAndFive, FrameStepCount, ::testing::Values(1u, 5u));

TEST_F(FrameStep, StepWhileRunningPausesFirstAndCountsFromThere) {
    auto* sink = build(60);
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    while (bytes(sink).size() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(S_OK, step_->Step(2, NULL));
    size_t before = 0;
    ASSERT_TRUE(waitFor(EC_STEP_COMPLETE));
    EXPECT_EQ(State_Paused, settledState());
    before = bytes(sink).size();
    std::this_thread::sleep_for(HeldFor);
    EXPECT_EQ(before, bytes(sink).size());
    EXPECT_EQ(firstFrames((int)before), bytes(sink)); // none skipped, none twice
}

// The renderer stepped on its own (not through the graph): the graph keeps
// running, the renderer holds the frame after the step until it is released.
TEST_F(FrameStep, CancelStepReleasesTheFramesARendererHolds) {
    auto* sink = build(12);
    IVideoFrameStep* rendererStep = NULL;
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_IVideoFrameStep, (void**)&rendererStep));
    ASSERT_EQ(S_OK, rendererStep->Step(2, NULL));
    rendererStep->Release();

    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    std::vector<LONG> seen;
    ASSERT_TRUE(waitFor(EC_STEP_COMPLETE, &seen));
    std::this_thread::sleep_for(HeldFor);
    EXPECT_EQ(firstFrames(2), bytes(sink));
    EXPECT_EQ(0, std::count(seen.begin(), seen.end(), EC_COMPLETE));

    ASSERT_EQ(S_OK, step_->CancelStep());
    ASSERT_TRUE(waitFor(EC_COMPLETE));
    EXPECT_EQ(firstFrames(12), bytes(sink));
}

TEST_F(FrameStep, CancelStepDuringAStepKeepsTheGraphRunning) {
    auto* sink = build(15);
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    ASSERT_EQ(S_OK, step_->Step(1000, NULL));
    while (bytes(sink).size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(S_OK, step_->CancelStep());
    std::vector<LONG> seen;
    ASSERT_TRUE(waitFor(EC_COMPLETE, &seen));
    EXPECT_EQ(0, std::count(seen.begin(), seen.end(), EC_STEP_COMPLETE));
    EXPECT_EQ(State_Running, settledState());
    EXPECT_EQ(firstFrames(15), bytes(sink));
}

// A stop must not wait for the step's pause (nor the pause for the stop):
// stop while stepping, while holding, and racing the step's completion.
TEST_F(FrameStep, StopDuringAStepReturnsAndLeavesTheGraphStopped) {
    auto* sink = build(500);
    for (int round = 0; round < 10; round++) {
        ASSERT_TRUE(SUCCEEDED(control_->Pause()));
        ASSERT_EQ(S_OK, step_->Step(round % 2 ? 1 : 400, NULL));
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 5));
        EXPECT_EQ(S_OK, control_->Stop());
        EXPECT_EQ(State_Stopped, settledState());
    }
    // A stopped graph stays stopped, whatever step reports were under way.
    std::this_thread::sleep_for(HeldFor);
    EXPECT_EQ(State_Stopped, settledState());
    drainEvents();
    // And it steps again from stopped: cued, then one frame drawn.
    size_t before = bytes(sink).size();
    ASSERT_EQ(S_OK, step_->Step(1, NULL));
    ASSERT_TRUE(waitFor(EC_STEP_COMPLETE));
    EXPECT_EQ(State_Paused, settledState());
    EXPECT_EQ(before + 1, bytes(sink).size());
}

// The report of the last frame comes on the streaming thread while it holds
// the renderer, which a stop has to take: the graph must not pause there.
TEST_F(FrameStep, StopWhileTheLastStepFrameIsDrawnDoesNotDeadlock) {
    auto* sink = build(10, new SlowRenderer);
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    ASSERT_EQ(State_Paused, settledState());
    ASSERT_EQ(S_OK, step_->Step(1, NULL));
    while (!sink->drawing)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto stopped = std::async(std::launch::async, [this] { return control_->Stop(); });
    if (stopped.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "Stop deadlocked against the end of the step";
        std::fflush(stdout);
        std::_Exit(1); // the deadlocked threads would hang the exit too
    }
    EXPECT_EQ(S_OK, stopped.get());
    EXPECT_EQ(State_Stopped, settledState());
}

TEST_F(FrameStep, CanStepOnlyWithAConnectedRenderer) {
    auto* source = add(FrameSource::create({MEDIASUBTYPE_RGB24, 3, 1, false}), L"Source");
    EXPECT_EQ(S_FALSE, step_->CanStep(0, NULL));
    EXPECT_EQ(S_FALSE, step_->CanStep(1, NULL));
    EXPECT_EQ(E_FAIL, step_->Step(1, NULL));

    auto* sink = add(RecordingRenderer::create(), L"Sink");
    EXPECT_EQ(S_FALSE, step_->CanStep(0, NULL)); // not connected: nothing to draw
    ASSERT_EQ(S_OK, connect(source, L"Output", sink, L"In"));

    EXPECT_EQ(S_OK, step_->CanStep(0, NULL));
    EXPECT_EQ(S_OK, step_->CanStep(1, NULL));
    EXPECT_EQ(S_OK, step_->CanStep(0, static_cast<IBaseFilter*>(sink)));
    // In the graph, but not a renderer.
    EXPECT_EQ(S_FALSE, step_->CanStep(0, static_cast<IBaseFilter*>(source)));
    IBaseFilter* stranger = RecordingRenderer::create();
    EXPECT_EQ(E_INVALIDARG, step_->CanStep(0, stranger));
    EXPECT_EQ(E_INVALIDARG, step_->Step(1, stranger));
    stranger->Release();
    EXPECT_EQ(E_INVALIDARG, step_->Step(0, NULL));
}

} // namespace
