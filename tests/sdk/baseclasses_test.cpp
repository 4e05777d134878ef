// The public base classes in real graphs: transforms (copying, in place,
// dropping frames on quality messages) and the renderer's state logic.
#include "sdk_filters.h"
#include "sdk_graph.h"
#include "win32/debug.h"
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>

using namespace sdktest;

namespace {

class Sdk : public SdkGraph {
protected:
    // The graph picks its clock (the system clock unless a filter offers one).
    void run() { ASSERT_TRUE(SUCCEEDED(control_->Run())); }
    std::vector<LONG> eventsUntilComplete(int timeoutMs = 5000) {
        return eventsUntil(EC_COMPLETE, timeoutMs);
    }
    static int count(const std::vector<LONG>& codes, LONG code) {
        return (int)std::count(codes.begin(), codes.end(), code);
    }
};

FrameSource::Options rgb24(int frames, int keyEvery = 1, bool readOnly = false) {
    return {MEDIASUBTYPE_RGB24, frames, keyEvery, readOnly};
}

// Collects what the base classes write to the debug channel.
struct DebugCapture {
    DebugCapture() { KvSetDebugSink(&DebugCapture::sink, this); }
    ~DebugCapture() { KvSetDebugSink(NULL, NULL); }
    static void sink(const char* text, void* self) { ((DebugCapture*)self)->text += text; }
    std::string text;
};

TEST_F(Sdk, TransformRefusingTheTypeFailsTheConnectionAndNamesThePins) {
    auto* source = add(FrameSource::create({MEDIASUBTYPE_RGB32, 1, 1, false}), L"Source");
    auto* invert = add(InvertTransform::create(), L"Invert");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    DebugCapture capture;

    HRESULT hr = connect(source, L"Output", invert, L"In");
    EXPECT_TRUE(hr == VFW_E_TYPE_NOT_ACCEPTED || hr == VFW_E_NO_ACCEPTABLE_TYPES) << std::hex << hr;
    EXPECT_NE(std::string::npos, capture.text.find("'XForm In' of filter 'Invert'"))
        << capture.text;
    EXPECT_NE(std::string::npos, capture.text.find("'Output'")) << capture.text;

    // The output has nothing to offer and connects to nothing before the input.
    IPin* out = pin(invert, L"Out");
    IEnumMediaTypes* types = NULL;
    ASSERT_EQ(S_OK, out->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* mt = NULL;
    ULONG got = 0;
    EXPECT_EQ(S_FALSE, types->Next(1, &mt, &got));
    types->Release();
    out->Release();
    EXPECT_TRUE(FAILED(connect(invert, L"Out", sink, L"In")));
    IPin* connected = NULL;
    IPin* in = pin(sink, L"In");
    EXPECT_EQ(VFW_E_NOT_CONNECTED, in->ConnectedTo(&connected));
    in->Release();
    // The graph still runs and stops (nothing connected: complete at once).
    EXPECT_TRUE(SUCCEEDED(control_->Run()));
    EXPECT_EQ(S_OK, control_->Stop());
}

TEST_F(Sdk, TransformDeliversNewSamplesWithTheInputTimesAndCompletes) {
    auto* source = add(FrameSource::create(rgb24(5)), L"Source");
    auto* invert = add(InvertTransform::create(), L"Invert");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", invert, L"In"));
    ASSERT_EQ(S_OK, connect(invert, L"Out", sink, L"In"));
    // Asked for before the run, as an application does: the renderer keeps
    // track of the position once someone wants it.
    IMediaSeeking* seeking = NULL;
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_IMediaSeeking, (void**)&seeking));

    run();
    auto codes = eventsUntilComplete();
    ASSERT_EQ(1, count(codes, EC_COMPLETE));
    auto rendered = sink->rendered();
    ASSERT_EQ(5u, rendered.size());
    for (int n = 0; n < 5; n++) {
        EXPECT_EQ(255 - n, rendered[n].firstByte);
        EXPECT_EQ(n * FrameSource::FrameTime, rendered[n].start);
        EXPECT_EQ(n == 0, rendered[n].discontinuity);
    }
    EXPECT_EQ(1, invert->starts.load());
    // The renderer's position is where the stream ended (upstream cannot seek).
    LONGLONG position = 0;
    EXPECT_EQ(S_OK, seeking->GetCurrentPosition(&position));
    EXPECT_EQ(5 * FrameSource::FrameTime, position);
    seeking->Release();
    // The transform's output pin seeks through to upstream.
    IPin* out = pin(invert, L"Out");
    ASSERT_EQ(S_OK, out->QueryInterface(IID_IMediaSeeking, (void**)&seeking));
    EXPECT_EQ(E_NOTIMPL, seeking->GetDuration(&position));
    seeking->Release();
    out->Release();

    EXPECT_EQ(S_OK, control_->Stop());
    EXPECT_EQ(1, invert->stops.load());
}

struct InPlaceCase {
    const char* name;
    bool sinkOwnAllocator; // downstream refuses the shared allocator
    bool readOnly;         // upstream's samples must not be written
    bool modifiesData;
    int copies; // of 4 frames
};

class InPlace : public Sdk, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlace, CopiesOnlyWhenTheSamplesCannotBeShared) {
    const InPlaceCase& c = GetParam();
    auto* source = add(FrameSource::create(rgb24(4, 1, c.readOnly)), L"Source");
    auto* addOne = add(AddOneInPlace::create(c.modifiesData), L"AddOne");
    auto* sink = add(RecordingRenderer::create(c.sinkOwnAllocator), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", addOne, L"In"));
    ASSERT_EQ(S_OK, connect(addOne, L"Out", sink, L"In"));

    run();
    ASSERT_EQ(1, count(eventsUntilComplete(), EC_COMPLETE));
    auto rendered = sink->rendered();
    ASSERT_EQ(4u, rendered.size());
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(n + 1, rendered[n].firstByte);
    EXPECT_EQ(4, addOne->transformed.load());
    EXPECT_EQ(c.copies, addOne->copies.load());
}

INSTANTIATE_TEST_SUITE_P(Allocators, InPlace,
                         ::testing::Values(InPlaceCase{"Shared", false, false, true, 0},
                                           InPlaceCase{"DownstreamInsists", true, false, true, 4},
                                           InPlaceCase{"ReadOnlyModified", false, true, true, 4},
                                           InPlaceCase{"ReadOnlyOnlyRead", false, true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sdk, VideoTransformDropsLateFramesAndMarksTheNextOne) {
    auto* source = add(FrameSource::create(rgb24(8)), L"Source");
    auto* copy = add(CopyVideoTransform::create(), L"Copy");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", copy, L"In"));
    ASSERT_EQ(S_OK, connect(copy, L"Out", sink, L"In"));

    // The renderer says it is three frames (and a bit) late: every frame is
    // a key frame, so each drop wins back one frame time.
    IPin* out = pin(copy, L"Out");
    IQualityControl* qc = NULL;
    ASSERT_EQ(S_OK, out->QueryInterface(IID_IQualityControl, (void**)&qc));
    Quality q = {Famine, 500, 3 * FrameSource::FrameTime + 1, 0};
    EXPECT_EQ(E_FAIL, qc->Notify(sink, q)); // the renderer keeps managing too
    qc->Release();
    out->Release();

    run();
    auto codes = eventsUntilComplete();
    ASSERT_EQ(1, count(codes, EC_COMPLETE));
    EXPECT_EQ(1, count(codes, EC_QUALITY_CHANGE));
    auto rendered = sink->rendered();
    ASSERT_EQ(5u, rendered.size());
    for (int n = 0; n < 5; n++)
        EXPECT_EQ(n + 3, rendered[n].firstByte);
    EXPECT_TRUE(rendered[0].discontinuity);
    EXPECT_FALSE(rendered[1].discontinuity);
}

struct SkipCase {
    const char* name;
    int keyEvery;
    int lateAt;          // the quality message comes before this frame
    REFERENCE_TIME late; // how late it says the renderer is
    const char* skipped; // per frame: 'x' dropped, '.' delivered
};

class VideoSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(VideoSkip, DropsUpToTheNextKeyFrameOnlyWhenThatCatchesUp) {
    const SkipCase& c = GetParam();
    CopyVideoTransform* filter = CopyVideoTransform::create();
    HRESULT hr = S_OK;
    CMemAllocator* alloc = new CMemAllocator(NAME("skip test"), NULL, &hr);
    alloc->AddRef();
    ALLOCATOR_PROPERTIES want = {1, 16, 1, 0}, got;
    ASSERT_EQ(S_OK, alloc->SetProperties(&want, &got));
    ASSERT_EQ(S_OK, alloc->Commit());

    std::string pattern;
    for (int n = 0; c.skipped[n]; n++) {
        if (n == c.lateAt) {
            Quality q = {Famine, 500, c.late, 0};
            filter->AlterQuality(q);
        }
        IMediaSample* s = NULL;
        ASSERT_EQ(S_OK, alloc->GetBuffer(&s, NULL, NULL, 0));
        REFERENCE_TIME start = n * FrameSource::FrameTime, stop = start + FrameSource::FrameTime;
        s->SetTime(&start, &stop);
        s->SetSyncPoint(n % c.keyEvery == 0);
        pattern += filter->ShouldSkipFrame(s) ? 'x' : '.';
        s->Release();
    }
    EXPECT_EQ(std::string(c.skipped), pattern);
    alloc->Decommit();
    alloc->Release();
    filter->Release();
}

constexpr REFERENCE_TIME F = FrameSource::FrameTime;
INSTANTIATE_TEST_SUITE_P(
    KeyFrames, VideoSkip,
    ::testing::Values(
        // Key frames every 4 (learnt from the first group), late 2.5 frames
        // at frame 5: the next key frame is 2 frames away, so drop to it.
        SkipCase{"NearKeyFrame", 4, 5, 5 * F / 2, ".....xxx...."},
        // Late 1.5 frames: at frame 5 the key frame is too far; at 6 it is not.
        SkipCase{"WaitsUntilKeyFrameIsNear", 4, 5, 3 * F / 2, "......xx...."},
        SkipCase{"LessThanAFrameLate", 4, 5, F / 2, "............"},
        // All key frames: each drop wins back a frame until on time again.
        SkipCase{"AllKeyFrames", 1, 2, 2 * F + 1, "..xx..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sdk, RendererCompletesOnlyOnceRunningAfterEndOfStream) {
    auto* source = add(FrameSource::create(rgb24(0)), L"Source");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", sink, L"In"));

    // Paused: end of stream arrives, the pause completes, no EC_COMPLETE yet.
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    OAFilterState state;
    EXPECT_EQ(S_OK, control_->GetState(2000, &state));
    EXPECT_EQ(State_Paused, state);
    EXPECT_EQ(0, count(eventsUntilComplete(300), EC_COMPLETE));
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    EXPECT_EQ(1, count(eventsUntilComplete(), EC_COMPLETE));

    // Stopped: end of stream is refused and nothing is sent.
    ASSERT_EQ(S_OK, control_->Stop());
    IPin* in = pin(sink, L"In");
    EXPECT_TRUE(FAILED(in->EndOfStream()));
    in->Release();
    EXPECT_EQ(0, count(eventsUntilComplete(300), EC_COMPLETE));
}

TEST_F(Sdk, RendererPausedWaitsForTheFirstSampleThenRendersOnRun) {
    auto* source = add(FrameSource::create(rgb24(3)), L"Source");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", sink, L"In"));

    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    OAFilterState state;
    EXPECT_EQ(S_OK, control_->GetState(2000, &state));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0u, sink->rendered().size()); // held, not rendered, while paused
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    ASSERT_EQ(1, count(eventsUntilComplete(), EC_COMPLETE));
    EXPECT_EQ(3u, sink->rendered().size());
}

TEST_F(Sdk, RendererNeverRendersASampleBeforeItsTimeOnTheClock) {
    auto* source = add(FrameSource::create(rgb24(5)), L"Source");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", sink, L"In"));
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    ASSERT_EQ(1, count(eventsUntilComplete(), EC_COMPLETE));
    auto rendered = sink->rendered();
    ASSERT_EQ(5u, rendered.size());
    for (const auto& r : rendered)
        EXPECT_GE(r.streamTimeAtRender, r.start);
}

// A clock whose time moves only when the test says so.
class ManualClock : public CBaseReferenceClock {
public:
    ManualClock(HRESULT* phr) : CBaseReferenceClock(NAME("manual clock"), NULL, phr) {}
    REFERENCE_TIME GetPrivateTime() override { return now_; }
    void set(REFERENCE_TIME t) {
        now_ = t;
        TriggerThread();
    }

private:
    std::atomic<REFERENCE_TIME> now_{1000000};
};

TEST(ReferenceClock, AdvisesFireWhenTheClockReachesThem) {
    HRESULT hr = S_OK;
    auto* clock = new ManualClock(&hr);
    clock->AddRef();
    ASSERT_EQ(S_OK, hr);
    REFERENCE_TIME t = 0;
    EXPECT_EQ(S_OK, clock->GetTime(&t));
    EXPECT_EQ(1000000, t);
    EXPECT_EQ(S_FALSE, clock->GetTime(&t)); // has not moved

    CAMEvent due;
    DWORD_PTR cookie = 0, other = 0;
    EXPECT_EQ(E_INVALIDARG, clock->AdviseTime(0, 0, (HEVENT)(HANDLE)due, &cookie));
    EXPECT_EQ(E_INVALIDARG, clock->AdviseTime(MAX_TIME, 0, (HEVENT)(HANDLE)due, &cookie));
    ASSERT_EQ(S_OK, clock->AdviseTime(1500000, 500000, (HEVENT)(HANDLE)due, &cookie));
    ASSERT_EQ(S_OK, clock->AdviseTime(1500000, 0, (HEVENT)(HANDLE)due, &other));
    EXPECT_EQ(S_OK, clock->Unadvise(other));
    EXPECT_EQ(S_FALSE, clock->Unadvise(other));
    clock->set(1999999);
    EXPECT_FALSE(due.Wait(100)); // the removed one, due at 1500000, never fires
    clock->set(2000000);
    EXPECT_TRUE(due.Wait(5000));
    EXPECT_EQ(S_FALSE, clock->Unadvise(cookie)); // a fired one-off is gone
    clock->Release();
}

// A filter without pins that offers a clock, as a device's filter does: the
// graph takes a filter's clock over its own.
class ClockFilter : public CBaseFilter {
public:
    explicit ClockFilter(ManualClock* clock)
        : CBaseFilter(NAME("clock filter"), NULL, &lock_, GUID_NULL), clock_(clock) {}
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IReferenceClock) return clock_->QueryInterface(riid, ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return NULL; }

private:
    CCritSec lock_;
    ManualClock* clock_;
};

TEST_F(Sdk, AClockOfOurOwnDrivesTheRenderer) {
    HRESULT hr = S_OK;
    auto* clock = new ManualClock(&hr);
    clock->AddRef();
    auto* clockFilter = new ClockFilter(clock);
    clockFilter->AddRef();
    add(clockFilter, L"Clock");
    auto* source = add(FrameSource::create(rgb24(5)), L"Source");
    auto* sink = add(RecordingRenderer::create(), L"Sink");
    ASSERT_EQ(S_OK, connect(source, L"Output", sink, L"In"));

    run();
    IReferenceClock* used = NULL;
    ASSERT_EQ(S_OK, sink->GetSyncSource(&used));
    EXPECT_EQ((IReferenceClock*)clock, used);
    if (used) used->Release();
    // Frames 0..2 are due; 3 and 4 are not.
    const REFERENCE_TIME F = FrameSource::FrameTime;
    clock->set(sink->startTime() + 2 * F + F / 2);
    for (int i = 0; i < 1000 && sink->rendered().size() < 3; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3u, sink->rendered().size());
    clock->set(sink->startTime() + 10 * F);
    EXPECT_EQ(1, count(eventsUntilComplete(), EC_COMPLETE));
    EXPECT_EQ(5u, sink->rendered().size());
    control_->Stop();
    clock->Release();
}

} // namespace
