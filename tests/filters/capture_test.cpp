// Cameras: virtual devices in the video-input category, their "Capture" pin
// in the capture pin category, streaming through the capture graph builder
// and through the tee, moving and time-stamped; a real V4L2 device when the
// machine has one.
#include "filter_ids.h"
#include "filter_lookup.h"
#include "graph_helpers.h"
#include "media_clips.h"
#include "test_sink.h"

#include <media/device_catalog.h>
#include <media/video_presenter.h>
#include <qualprop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace kvfilters {
namespace {

// Written by CountingPresenter while the graph runs and read by the test body as it polls, hence
// atomic.
std::atomic<int> g_frames{0}, g_skipped{0};

// Reports every fourth frame as replaced before it was drawn, the rest as
// drawn.

class CountingPresenter final : public kv::VideoPresenter {
public:
    // Sequences 0, 4, 8 and so on are reported as skipped and counted in g_skipped. Sequences 1,
    // 2, 3, 5 and so on are reported as drawn. g_frames counts both kinds.
    void presentFrame(const kv::VideoFrameView& frame) override {
        ++g_frames;
        // Without an observer the frame is counted but nothing is reported.
        if (!observer_) return;
        if (frame.sequence % 4 == 0) {
            ++g_skipped;
            observer_->frameSkipped(frame.sequence);
        } else {
            observer_->frameDrawn(frame.sequence, 0.001);
        }
    }
    void setDrawObserver(kv::VideoDrawObserver* observer) override { observer_ = observer; }
    void setNativeSize(int, int) override {}
    void setCaption(const wchar_t*) override {}
    void setOwner(HWND) override {}
    void setStyle(LONG) override {}
    void setPosition(LONG, LONG, LONG, LONG) override {}
    // Always reports a 320 x 240 area at the origin.
    void getPosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
        *l = *t = 0;
        *w = 320;
        *h = 240;
    }
    void setVisible(bool) override {}
    bool isVisible() override { return true; }

private:
    kv::VideoDrawObserver* observer_ = nullptr;
};

class Capture : public GraphTest {
protected:
    // Every test starts with "Alpha Cam" registered as a virtual camera of the video capture class
    // with the "pattern" source string.
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(S_OK, kv::media::registerVirtualCaptureDevice(L"Alpha Cam", L"Alpha Cam",
                                                                kv::filters::CLSID_KvVideoCapture,
                                                                L"pattern"));
        g_frames = 0;
    }
    void TearDown() override {
        // Removes the presenter factory so a later test does not pick up CountingPresenter.
        kv::setVideoPresenterFactory(nullptr);
        GraphTest::TearDown();
    }
    TestSink* addSink(const wchar_t* as) {
        auto* sink = new TestSink();
        // A reference is added through NonDelegatingAddRef before addFilter, so the test holds its
        // own reference besides whatever the graph takes.
        sink->NonDelegatingAddRef();
        addFilter(sink, as);
        return sink;
    }
    // Runs until the condition holds (or 5 s pass: a loaded machine delivers
    // late, a camera skips rather than bursts), then stops.
    template <typename Condition> void runUntil(Condition done) {
        ASSERT_TRUE(SUCCEEDED(control_->Run()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Stop runs even when the deadline has passed; callers check their own counts afterwards.
        ASSERT_TRUE(SUCCEEDED(control_->Stop()));
    }
};

TEST_F(Capture, VirtualCameraOffersACapturePinInTheCaptureCategory) {
    IBaseFilter* camera = add(CLSID_VideoInputDeviceCategory, L"Alpha Cam", L"Source");
    ASSERT_NE(nullptr, camera);
    Ptr<IPin> capture(pin(camera, L"Capture"));
    ASSERT_TRUE(capture);
    Ptr<IKsPropertySet> properties;
    // The pin category is read through the pin's IKsPropertySet.
    ASSERT_EQ(S_OK, capture->QueryInterface(IID_IKsPropertySet, properties.outVoid()));
    GUID category{};
    DWORD returned = 0;
    ASSERT_EQ(S_OK, properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category,
                                    sizeof category, &returned));
    EXPECT_EQ(PIN_CATEGORY_CAPTURE, category);
    // returned is the number of bytes written, which must be one whole GUID.
    EXPECT_EQ(sizeof(GUID), returned);
}

TEST_F(Capture, StreamsThroughTheCaptureGraphBuilderToTheVideoRenderer) {
    // Installed before the graph is built, so the video renderer it creates draws through
    // CountingPresenter.
    kv::setVideoPresenterFactory([]() -> kv::VideoPresenter* { return new CountingPresenter; });
    IBaseFilter* camera = add(CLSID_VideoInputDeviceCategory, L"Alpha Cam", L"Source");
    Ptr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ICaptureGraphBuilder2, builder.outVoid()));
    ASSERT_EQ(S_OK, builder->SetFiltergraph(graph_.get()));
    // Null intermediate and sink filters leave the builder to pick the default renderer for the
    // capture pin's video.
    ASSERT_TRUE(SUCCEEDED(
        builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, nullptr, nullptr)));
    Ptr<IVideoWindow> window;
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IVideoWindow, window.outVoid()));
    LONG width = 0, height = 0;
    ASSERT_EQ(S_OK, window->get_Width(&width));
    ASSERT_EQ(S_OK, window->get_Height(&height));
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
    // Reset after building, so only frames of the run below are counted.
    g_frames = g_skipped = 0;
    runUntil([] { return g_frames >= 5; });
    EXPECT_GE(g_frames.load(), 5);

    // The renderer's quality figures count what the presenter reported.
    Ptr<IQualProp> quality;
    Ptr<IEnumFilters> filters;
    ASSERT_EQ(S_OK, graph_->EnumFilters(filters.out()));
    // Stops at the first filter that exposes IQualProp, and each enumerated filter is released.
    for (IBaseFilter* f = nullptr; !quality && filters->Next(1, &f, nullptr) == S_OK;) {
        f->QueryInterface(IID_IQualProp, quality.outVoid());
        f->Release();
    }
    ASSERT_TRUE(quality);
    int drawn = 0, dropped = 0, rate = 0, offset = -1;
    ASSERT_EQ(S_OK, quality->get_FramesDrawn(&drawn));
    ASSERT_EQ(S_OK, quality->get_FramesDroppedInRenderer(&dropped));
    ASSERT_EQ(S_OK, quality->get_AvgFrameRate(&rate));
    ASSERT_EQ(S_OK, quality->get_AvgSyncOffset(&offset));
    EXPECT_EQ(E_POINTER, quality->get_Jitter(nullptr));
    // The counters are read after Stop, so they no longer change. For example, if sequences 1 to 8
    // were presented, 4 and 8 were skipped, so drawn must be 6 and dropped 2.
    EXPECT_EQ(g_frames - g_skipped, drawn);
    EXPECT_EQ(g_skipped.load(), dropped);
    EXPECT_GT(rate, 0);
    EXPECT_GE(offset, 0); // nothing is drawn before its time
}

// The host's camera graph: "Capture" -> tee -> branches. Pictures move from
// frame to frame and carry increasing stream times.
TEST_F(Capture, TeeBranchesGetMovingTimeStampedPictures) {
    IBaseFilter* camera = add(CLSID_VideoInputDeviceCategory, L"Alpha Cam", L"Source");
    // The tee is looked up by its friendly name among the legacy filters.
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(camera, L"Capture", tee, L"Input"));
    TestSink* sinks[2] = {addSink(L"colour1"), addSink(L"colour2")};
    ASSERT_EQ(S_OK, connect(tee, L"Output1", sinks[0], L"Input"));
    ASSERT_EQ(S_OK, connect(tee, L"Output2", sinks[1], L"Input"));
    // Waits until each branch has at least 5 samples, or until the deadline.
    runUntil([&] { return sinks[0]->samples().size() >= 5 && sinks[1]->samples().size() >= 5; });
    for (TestSink* sink : sinks) {
        // Taken after Stop, so the list no longer grows while it is checked.
        const std::vector<SampleRecord> samples = sink->samples();
        ASSERT_GE(samples.size(), 5u);
        EXPECT_EQ(320, sink->width());
        EXPECT_EQ(240, sink->height());
        // Starts at 1 because each sample is compared with the one before it.
        for (size_t i = 1; i < samples.size(); ++i) {
            EXPECT_TRUE(samples[i].timed);
            // Start times must strictly increase from sample to sample.
            EXPECT_GT(samples[i].start, samples[i - 1].start) << i;
            // The bars in the picture's top row (the last memory row) slide.
            EXPECT_NE(samples[i].lastRow, samples[i - 1].lastRow) << i;
        }
    }
}

TEST_F(Capture, FileCameraPlaysItsClipInALoop) {
    const std::string clip = kvclips::path(kvclips::Clip::TopRedBottomBlue); // 5 frames, 0.5 s
    // The clip needs the ffmpeg tool; without it the path is empty and the test is skipped.
    if (clip.empty()) GTEST_SKIP() << "ffmpeg tool not found";
    ASSERT_EQ(S_OK, kv::media::registerVirtualCaptureDevice(L"Zeta Cam", L"Zeta Cam",
                                                            kv::filters::CLSID_KvVideoCapture,
                                                            widen("file:" + clip).c_str()));
    IBaseFilter* camera = add(CLSID_VideoInputDeviceCategory, L"Zeta Cam", L"Source");
    TestSink* sink = addSink(L"sink");
    ASSERT_EQ(S_OK, connect(camera, L"Capture", sink, L"Input"));
    runUntil([&] { return sink->samples().size() >= 7; });
    // At least 7 samples from a 5-frame clip means the clip restarted at least once.
    EXPECT_GE(sink->samples().size(), 7u); // more than the clip holds
    EXPECT_EQ(62, sink->width());
}

TEST_F(Capture, CameraWhoseFileIsGoneIsListedButCannotBeCreated) {
    ASSERT_EQ(S_OK, kv::media::registerVirtualCaptureDevice(L"Gone Cam", L"Gone Cam",
                                                            kv::filters::CLSID_KvVideoCapture,
                                                            L"file:/nonexistent/clip.avi"));
    // Registration alone puts the name in the device list, even though the file does not exist.
    const std::vector<std::wstring> names = kvtest::friendlyNames(CLSID_VideoInputDeviceCategory);
    ASSERT_NE(names.end(), std::find(names.begin(), names.end(), L"Gone Cam"));
    Ptr<IBaseFilter> camera(create(CLSID_VideoInputDeviceCategory, L"Gone Cam"));
    // Creating the filter must fail because the clip cannot be opened.
    EXPECT_FALSE(camera);
}

// Real V4L2 devices are listed beside the virtual camera of the fixture.
TEST_F(Capture, RealDeviceStreamsWhenPresent) {
    bool present = false;
    std::error_code error;
    // The error_code overload turns a missing or unreadable /dev into an empty loop instead of an
    // exception, and rfind(..., 0) == 0 tests for the "video" prefix.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        present = present || entry.path().filename().string().rfind("video", 0) == 0;
    if (!present) GTEST_SKIP() << "no /dev/video* on this machine";
    IBaseFilter* camera = nullptr;
    // Takes the first listed device other than the fixture's virtual camera that can be created
    // and added.
    for (const std::wstring& name : kvtest::friendlyNames(CLSID_VideoInputDeviceCategory))
        if (!camera && name != L"Alpha Cam")
            camera = addFilter(create(CLSID_VideoInputDeviceCategory, name.c_str()), L"Source");
    ASSERT_NE(nullptr, camera) << "no video device could be opened";
    TestSink* sink = addSink(L"sink");
    ASSERT_EQ(S_OK, connect(camera, L"Capture", sink, L"Input"));
    runUntil([&] { return sink->samples().size() >= 3; });
    // Three samples show that the real device streams.
    EXPECT_GE(sink->samples().size(), 3u);
}

} // namespace
} // namespace kvfilters
