// Files through the platform filters: RenderFile for every clip type, the
// explicit chains the hosts build (file source -> tee -> three branches, the
// Windows Media chain), frame size, row order and time stamps, and stopping.
#include "filter_ids.h"
#include "graph_helpers.h"
#include "media_clips.h"
#include "test_sink.h"

#include <media/video_presenter.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kvfilters {
namespace {

using kvclips::Clip;

// Counts what the video renderer presents, as the UI layer's presenter would
// see it.
std::atomic<int> g_presented{0};
std::atomic<int> g_presentedWidth{0}, g_presentedHeight{0};

class CountingPresenter final : public kv::VideoPresenter {
public:
    void presentFrame(const kv::VideoFrameView& frame) override {
        g_presentedWidth = frame.width;
        g_presentedHeight = frame.height;
        ++g_presented;
    }
    void setNativeSize(int, int) override {}
    void setCaption(const wchar_t*) override {}
    void setOwner(HWND) override {}
    void setStyle(LONG) override {}
    void setPosition(LONG, LONG, LONG, LONG) override {}
    void getPosition(LONG* l, LONG* t, LONG* w, LONG* h) override { *l = *t = *w = *h = 0; }
    void setVisible(bool) override {}
    bool isVisible() override { return false; }
};

class Playback : public GraphTest {
protected:
    void SetUp() override {
        if (!kvclips::available()) GTEST_SKIP() << "ffmpeg tool not found";
        GraphTest::SetUp();
        g_presented = 0;
    }
    void TearDown() override {
        kv::setVideoPresenterFactory(nullptr);
        GraphTest::TearDown();
    }
    TestSink* addSink(const wchar_t* as) {
        auto* sink = new TestSink();
        sink->NonDelegatingAddRef();
        addFilter(sink, as);
        return sink;
    }
    IBaseFilter* fileSource(Clip clip) {
        IBaseFilter* source = add(CLSID_LegacyAmFilterCategory, L"File Source (Async.)", L"Source");
        EXPECT_EQ(S_OK, load(source, kvclips::path(clip)));
        return source;
    }
};

struct ClipCase {
    Clip clip;
    const char* name;
};

constexpr int kClipFrames = 25; // every clip is one second at 25 frames a second

class RenderEveryClip : public Playback, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(RenderEveryClip, PlaysThroughRenderFileToTheVideoRenderer) {
    const ClipCase& c = GetParam();
    const std::string path = kvclips::path(c.clip);
    ASSERT_FALSE(path.empty());
    kv::setVideoPresenterFactory([]() -> kv::VideoPresenter* { return new CountingPresenter; });
    ASSERT_TRUE(SUCCEEDED(graph_->RenderFile(widen(path).c_str(), nullptr))) << c.name;
    Ptr<IBasicVideo> video;
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IBasicVideo, video.outVoid()));
    LONG width = 0, height = 0;
    ASSERT_EQ(S_OK, video->GetVideoSize(&width, &height));
    EXPECT_EQ(160, width);
    EXPECT_EQ(120, height);
    // Paced by the clock: one second of video takes about a second.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(EC_COMPLETE, runToCompletion(8000)) << c.name;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(850));
    EXPECT_EQ(kClipFrames, g_presented.load()) << c.name;
    EXPECT_EQ(160, g_presentedWidth.load());
    EXPECT_EQ(120, g_presentedHeight.load());
}

const auto kEveryClip =
    ::testing::Values(ClipCase{Clip::Avi, "avi"}, ClipCase{Clip::Mpg, "mpg"},
                      ClipCase{Clip::M1v, "m1v"}, ClipCase{Clip::MovMjpeg, "mov-mjpeg"},
                      ClipCase{Clip::MovH264, "mov-h264"}, ClipCase{Clip::Mkv, "mkv"},
                      ClipCase{Clip::Wmv, "wmv"}, ClipCase{Clip::AviWithSound, "avi+mp2"});

std::string clipName(const ::testing::TestParamInfo<ClipCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Clips, RenderEveryClip, kEveryClip, clipName);

// The host's explicit file chain for every clip type: "File Source (Async.)"
// -> (decoder) -> tee -> branch; every frame, bottom-up RGB24 at the clip's
// size, 40 ms apart.
class ChainEveryClip : public Playback, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ChainEveryClip, DeliversEveryFrameTimedThroughTheTee) {
    const ClipCase& c = GetParam();
    IBaseFilter* source = fileSource(c.clip);
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(source, L"Output", tee, L"Input"));
    TestSink* sink = addSink(L"colour1");
    ASSERT_EQ(S_OK, connect(tee, L"Output1", sink, L"Input"));
    EXPECT_EQ(MEDIASUBTYPE_RGB24, sink->subtype());
    EXPECT_EQ(160, sink->width());
    EXPECT_EQ(120, sink->height());
    ASSERT_EQ(EC_COMPLETE, runToCompletion(8000));
    const std::vector<SampleRecord> samples = sink->samples();
    ASSERT_EQ(static_cast<size_t>(kClipFrames), samples.size());
    EXPECT_GE(samples[0].start, 0);
    EXPECT_LT(samples[0].start, UNITS);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_EQ(400000, samples[i].start - samples[i - 1].start) << i;
}

INSTANTIATE_TEST_SUITE_P(Clips, ChainEveryClip, kEveryClip, clipName);

// The host's file graph: "Source" -> (decoder inserted) -> "tee" -> three
// branches; every branch sees every frame, timed 40 ms apart from 0.
TEST_F(Playback, FileSourceTeeFeedsThreeBranchesEveryFrame) {
    IBaseFilter* source = fileSource(Clip::Avi);
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(source, L"Output", tee, L"Input"));
    TestSink* sinks[3] = {addSink(L"colour1"), addSink(L"colour2"), addSink(L"colour3")};
    for (int k = 0; k < 3; ++k) {
        const std::wstring output = L"Output" + std::to_wstring(k + 1);
        ASSERT_EQ(S_OK, connect(tee, output.c_str(), sinks[k], L"Input")) << k;
    }
    // The next output is on offer, unconnected.
    Ptr<IPin> next(pin(tee, L"Output4"));
    EXPECT_TRUE(next);
    ASSERT_EQ(EC_COMPLETE, runToCompletion(8000));
    for (TestSink* sink : sinks) {
        const std::vector<SampleRecord> samples = sink->samples();
        ASSERT_EQ(25u, samples.size());
        EXPECT_EQ(160, sink->width());
        EXPECT_EQ(120, sink->height());
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_TRUE(samples[i].timed);
            EXPECT_EQ(static_cast<REFERENCE_TIME>(i) * 400000, samples[i].start) << i;
            EXPECT_EQ(samples[i].start + 400000, samples[i].stop) << i;
            EXPECT_EQ(160 * 120 * 3, samples[i].bytes);
        }
        EXPECT_EQ(1, sink->endOfStreams());
    }
}

// A branch that stalls holds up the others only once its own queue is full:
// they run ahead by that many frames, and nothing is lost when it resumes.
TEST_F(Playback, StalledBranchDelaysOthersOnlyByItsQueue) {
    IBaseFilter* source = fileSource(Clip::Avi);
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(source, L"Output", tee, L"Input"));
    TestSink* stalled = addSink(L"stalled");
    TestSink* free = addSink(L"free");
    ASSERT_EQ(S_OK, connect(tee, L"Output1", stalled, L"Input"));
    ASSERT_EQ(S_OK, connect(tee, L"Output2", free, L"Input"));
    stalled->hold();
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    // The free branch runs ahead while the stalled one's queue fills ...
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (free->samples().size() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GE(free->samples().size(), 4u);
    // ... and then waits for it.
    EXPECT_LT(free->samples().size(), 25u);
    EXPECT_EQ(1u, stalled->samples().size());
    stalled->release();
    ASSERT_EQ(EC_COMPLETE, runToCompletion(8000));
    EXPECT_EQ(25u, stalled->samples().size());
    EXPECT_EQ(25u, free->samples().size());
}

// Row 0 in memory is the picture's bottom row for a positive height; the
// clip is red above and blue below, 62 pixels wide (rows padded to 188).
TEST_F(Playback, FramesAreBottomUpBgrWithPaddedRows) {
    IBaseFilter* source = fileSource(Clip::TopRedBottomBlue);
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(source, L"Output", tee, L"Input"));
    TestSink* sink = addSink(L"sink");
    ASSERT_EQ(S_OK, connect(tee, L"Output1", sink, L"Input"));
    ASSERT_EQ(EC_COMPLETE, runToCompletion(8000));
    const std::vector<SampleRecord> samples = sink->samples();
    ASSERT_EQ(5u, samples.size());
    EXPECT_EQ(62, sink->width());
    EXPECT_EQ(48, sink->height());
    EXPECT_EQ(188 * 48, samples[0].bytes);
    for (const SampleRecord& s : samples) {
        ASSERT_EQ(62u * 3, s.firstRow.size());
        for (size_t x = 0; x < 62; ++x) {
            // Bottom memory row: blue (B high, R low); top: red.
            EXPECT_GT(s.firstRow[x * 3 + 0], 200) << x;
            EXPECT_LT(s.firstRow[x * 3 + 2], 60) << x;
            EXPECT_LT(s.lastRow[x * 3 + 0], 60) << x;
            EXPECT_GT(s.lastRow[x * 3 + 2], 200) << x;
        }
    }
}

// The host's ".wmv" chain: "Stream 2" -> "ASF ICM Handler" -> "WMVideo
// Decoder DMO" -> tee.
TEST_F(Playback, WindowsMediaChainDecodesStreamTwo) {
    IBaseFilter* source =
        add(CLSID_LegacyAmFilterCategory, L"Windows Media source filter", L"Source");
    ASSERT_EQ(S_OK, load(source, kvclips::path(Clip::Wmv)));
    IBaseFilter* icm = add(CLSID_LegacyAmFilterCategory, L"ASF ICM Handler", L"temp");
    IBaseFilter* dmo = add(CLSID_LegacyAmFilterCategory, L"WMVideo Decoder DMO", L"temp1");
    // Audio is stream 1: its pin does not fit the video chain.
    {
        Ptr<IPin> audio(pin(source, L"Stream 1"));
        Ptr<IPin> in(pin(icm, L"In"));
        ASSERT_TRUE(audio && in);
        EXPECT_TRUE(FAILED(graph_->Connect(audio.get(), in.get())));
    }
    ASSERT_EQ(S_OK, connect(source, L"Stream 2", icm, L"In"));
    ASSERT_EQ(S_OK, connect(icm, L"Out", dmo, L"in0"));
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(dmo, L"out0", tee, L"Input"));
    TestSink* sink = addSink(L"colour1");
    ASSERT_EQ(S_OK, connect(tee, L"Output1", sink, L"Input"));
    EXPECT_EQ(MEDIASUBTYPE_RGB24, sink->subtype());
    ASSERT_EQ(EC_COMPLETE, runToCompletion(8000));
    const std::vector<SampleRecord> samples = sink->samples();
    ASSERT_EQ(25u, samples.size());
    EXPECT_EQ(160, sink->width());
    EXPECT_EQ(120, sink->height());
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_EQ(400000, samples[i].start - samples[i - 1].start) << i;
}

// Stop at any moment, also while the renderer waits for its time or holds a
// paused frame, and start again: no hang, no crash.
TEST_F(Playback, StopsCleanlyAtAnyMomentAndRunsAgain) {
    ASSERT_TRUE(
        SUCCEEDED(graph_->RenderFile(widen(kvclips::path(Clip::AviWithSound)).c_str(), nullptr)));
    for (int delayMs : {0, 1, 5, 20, 60, 150}) {
        ASSERT_TRUE(SUCCEEDED(control_->Run()));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_TRUE(SUCCEEDED(control_->Pause()));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs / 2));
        ASSERT_TRUE(SUCCEEDED(control_->Stop()));
    }
    // After all that the file still plays to its end.
    EXPECT_EQ(EC_COMPLETE, runToCompletion(8000));
}

// What the host's video placement calls, answered without a window system.
TEST_F(Playback, VideoWindowKeepsItsPlacementHeadless) {
    ASSERT_TRUE(SUCCEEDED(graph_->RenderFile(widen(kvclips::path(Clip::Avi)).c_str(), nullptr)));
    Ptr<IVideoWindow> window;
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IVideoWindow, window.outVoid()));
    LONG width = 0, height = 0;
    ASSERT_EQ(S_OK, window->get_Width(&width));
    ASSERT_EQ(S_OK, window->get_Height(&height));
    EXPECT_EQ(160, width); // a new window has the video's size
    EXPECT_EQ(120, height);
    EXPECT_EQ(S_OK, window->SetWindowPosition(10, 20, 320, 240));
    EXPECT_EQ(S_OK, window->put_Owner(0));
    EXPECT_EQ(S_OK, window->put_WindowStyle(0x40000000 | 0x04000000 | 0x02000000));
    EXPECT_EQ(S_OK, window->put_Visible(-1));
    ASSERT_EQ(S_OK, window->get_Width(&width));
    EXPECT_EQ(320, width);
    LONG style = 0;
    ASSERT_EQ(S_OK, window->get_WindowStyle(&style));
    EXPECT_EQ(0x40000000 | 0x04000000 | 0x02000000, style);
}

// The byte stream the decoder pulls: lengths, synchronous and queued reads,
// and flushing that cancels waiting.
TEST_F(Playback, FileSourceServesTheFileThroughIAsyncReader) {
    const std::string path = kvclips::path(Clip::Avi);
    IBaseFilter* source = fileSource(Clip::Avi);
    Ptr<IPin> output(pin(source, L"Output"));
    ASSERT_TRUE(output);
    Ptr<IAsyncReader> reader;
    ASSERT_EQ(S_OK, output->QueryInterface(IID_IAsyncReader, reader.outVoid()));
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(S_OK, reader->Length(&total, &available));
    EXPECT_EQ(static_cast<LONGLONG>(std::filesystem::file_size(path)), total);
    EXPECT_EQ(total, available);
    BYTE head[4] = {};
    ASSERT_EQ(S_OK, reader->SyncRead(0, 4, head));
    EXPECT_EQ(0, memcmp(head, "RIFF", 4));
    BYTE tail[16] = {};
    EXPECT_EQ(S_FALSE, reader->SyncRead(total - 8, 16, tail)); // short read at the end

    ALLOCATOR_PROPERTIES props{2, 4096, 1, 0};
    Ptr<IMemAllocator> allocator;
    ASSERT_EQ(S_OK, reader->RequestAllocator(nullptr, &props, allocator.out()));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample* sample = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    REFERENCE_TIME start = 8 * UNITS, stop = 12 * UNITS; // bytes 8..11: "AVI "
    sample->SetTime(&start, &stop);
    ASSERT_EQ(S_OK, reader->Request(sample, 42));
    IMediaSample* done = nullptr;
    DWORD_PTR user = 0;
    ASSERT_EQ(S_OK, reader->WaitForNext(1000, &done, &user));
    EXPECT_EQ(sample, done);
    EXPECT_EQ(42u, user);
    BYTE* data = nullptr;
    done->GetPointer(&data);
    EXPECT_EQ(0, memcmp(data, "AVI ", 4));
    EXPECT_EQ(VFW_E_TIMEOUT, reader->WaitForNext(10, &done, &user));
    ASSERT_EQ(S_OK, reader->BeginFlush());
    EXPECT_EQ(VFW_E_WRONG_STATE, reader->WaitForNext(INFINITE, &done, &user));
    EXPECT_EQ(VFW_E_WRONG_STATE, reader->Request(sample, 1));
    ASSERT_EQ(S_OK, reader->EndFlush());
    sample->Release();
    allocator->Decommit();
}

struct BadCase {
    Clip clip;
    const char* name;
};

class BadInput : public Playback, public ::testing::WithParamInterface<BadCase> {};

// RenderFile fails with a status code, and so does the host's explicit chain
// (a missing pin or a refused connection); nothing crashes or hangs.
TEST_P(BadInput, FailsWithAStatusCode) {
    const std::string path = kvclips::path(GetParam().clip);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(FAILED(graph_->RenderFile(widen(path).c_str(), nullptr)));
    IBaseFilter* source = add(CLSID_LegacyAmFilterCategory, L"File Source (Async.)", L"Source");
    load(source, path);
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    EXPECT_TRUE(FAILED(connect(source, L"Output", tee, L"Input")));
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(BadCase{Clip::Truncated, "truncated"},
                                           BadCase{Clip::ZeroBytes, "zero_bytes"},
                                           BadCase{Clip::RandomBytes, "random_bytes"},
                                           BadCase{Clip::TextFile, "text"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Playback, MissingFileFailsToLoadAndOffersNoPin) {
    IBaseFilter* source = add(CLSID_LegacyAmFilterCategory, L"File Source (Async.)", L"Source");
    const std::string missing = "/nonexistent/folder/clip.avi";
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), load(source, missing));
    Ptr<IPin> output(pin(source, L"Output"));
    EXPECT_FALSE(output);
    EXPECT_TRUE(FAILED(graph_->RenderFile(widen(missing).c_str(), nullptr)));
    IBaseFilter* wm = add(CLSID_LegacyAmFilterCategory, L"Windows Media source filter", L"wm");
    EXPECT_TRUE(FAILED(load(wm, missing)));
    Ptr<IPin> stream(pin(wm, L"Stream 2"));
    EXPECT_FALSE(stream);
}

// A FIFO (or any other non-regular file) named as the media file is refused
// at once, through the source filter and through AddSourceFilter; neither
// waits for a writer to appear.
TEST_F(Playback, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("kv-fifo-" + std::to_string(getpid()) + ".avi"))
            .string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    IBaseFilter* source = add(CLSID_LegacyAmFilterCategory, L"File Source (Async.)", L"Source");
    auto refused = std::async(std::launch::async, [&] {
        std::vector<HRESULT> results{load(source, fifo)};
        Ptr<IBaseFilter> added;
        results.push_back(graph_->AddSourceFilter(widen(fifo).c_str(), L"fifo", added.out()));
        return results;
    });
    if (refused.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the blocked open so that the test can end.
        for (int i = 0; i < 2; ++i)
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "opening the FIFO blocked";
    }
    for (HRESULT hr : refused.get())
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), hr);
    unlink(fifo.c_str());
}

// A file cut short plays what it has and still ends the stream.
TEST_F(Playback, FileCutShortPlaysWhatItHasAndCompletes) {
    IBaseFilter* source = fileSource(Clip::CutShort);
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    ASSERT_EQ(S_OK, connect(source, L"Output", tee, L"Input"));
    TestSink* sink = addSink(L"sink");
    ASSERT_EQ(S_OK, connect(tee, L"Output1", sink, L"Input"));
    ASSERT_EQ(EC_COMPLETE, runToCompletion(8000));
    const size_t frames = sink->samples().size();
    EXPECT_GT(frames, 5u);
    EXPECT_LT(frames, 25u);
}

} // namespace
} // namespace kvfilters

namespace kvfilters {
namespace {
bool graphHolds(IGraphBuilder* graph, REFCLSID clsid) {
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters))) return false;
    bool found = false;
    IBaseFilter* filter = nullptr;
    while (!found && filters->Next(1, &filter, nullptr) == S_OK) {
        CLSID id;
        found = SUCCEEDED(filter->GetClassID(&id)) && IsEqualCLSID(id, clsid);
        filter->Release();
    }
    filters->Release();
    return found;
}

// Sound goes to the sound device when one opens (ALSA's "null" device stands
// in for a sound card here) and to the null audio renderer otherwise; either
// way the file plays to its end.
TEST_F(Playback, SoundGoesToTheDeviceWhenItOpensElseToTheNullAudioRenderer) {
    struct Case {
        const char* device;
        const GUID* renderer;
    };
    const Case cases[] = {{"null", &kv::filters::CLSID_KvAudioRenderer},
                          {"kelvane-no-such-device", &kv::filters::CLSID_KvNullAudioRenderer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        setenv("KELVANE_AUDIO_DEVICE", c.device, 1);
        TearDown();
        SetUp();
        ASSERT_TRUE(SUCCEEDED(
            graph_->RenderFile(widen(kvclips::path(Clip::AviWithSound)).c_str(), nullptr)));
        EXPECT_TRUE(graphHolds(graph_.get(), *c.renderer));
        EXPECT_EQ(EC_COMPLETE, runToCompletion(8000));
    }
    unsetenv("KELVANE_AUDIO_DEVICE");
}

// A graph saved to a compound file's stream and loaded into a new graph.
class SavedGraph {
public:
    SavedGraph() {
        path_ = widen((std::filesystem::temp_directory_path() /
                       ("kv-saved-" + std::to_string(getpid()) + ".grf"))
                          .string());
    }
    ~SavedGraph() { std::filesystem::remove(std::filesystem::path(path_)); }

    std::string save(IGraphBuilder* graph) {
        Ptr<IStorage> storage;
        Ptr<IStream> stream;
        Ptr<IPersistStream> persist;
        EXPECT_EQ(S_OK, StgCreateDocfile(path_.c_str(),
                                         STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.out()));
        EXPECT_EQ(S_OK, storage->CreateStream(kStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                              stream.out()));
        EXPECT_EQ(S_OK, graph->QueryInterface(IID_IPersistStream, persist.outVoid()));
        EXPECT_EQ(S_OK, persist->Save(stream.get(), TRUE));
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        std::string text(1 << 16, '\0');
        ULONG got = 0;
        stream->Read(text.data(), static_cast<ULONG>(text.size()), &got);
        text.resize(got);
        return text;
    }

    HRESULT load(const std::string& text, IGraphBuilder* graph) {
        Ptr<IStorage> storage;
        Ptr<IStream> stream;
        Ptr<IPersistStream> persist;
        EXPECT_EQ(S_OK, StgCreateDocfile(path_.c_str(),
                                         STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.out()));
        EXPECT_EQ(S_OK, storage->CreateStream(kStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                              stream.out()));
        stream->Write(text.data(), static_cast<ULONG>(text.size()), nullptr);
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(S_OK, graph->QueryInterface(IID_IPersistStream, persist.outVoid()));
        return persist->Load(stream.get());
    }

private:
    static constexpr const wchar_t* kStream = L"ActiveMovieGraph";
    std::wstring path_;
};

// The lines of `text` starting with "CONNECT", and the text with them in
// reverse order (as a file written in the order the filters were added).
std::vector<std::string> connectLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("CONNECT ", 0) == 0) lines.push_back(line);
    return lines;
}

// A processing filter added before its source: the saved file loads back
// and runs, whatever order its connections are listed in.
TEST_F(Playback, SavedGraphLoadsWhateverOrderTheFiltersWereAdded) {
    IBaseFilter* tee = add(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter", L"tee");
    IBaseFilter* source = fileSource(Clip::Avi);
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, reinterpret_cast<void**>(&renderer)));
    addFilter(renderer, L"renderer");
    ASSERT_EQ(S_OK, connect(source, L"Output", tee, L"Input"));
    ASSERT_EQ(S_OK, connect(tee, L"Output1", renderer, L"Input"));

    SavedGraph file;
    const std::string saved = file.save(graph_.get());
    const std::vector<std::string> connects = connectLines(saved);
    ASSERT_EQ(3u, connects.size()); // source -> decoder -> tee -> renderer
    EXPECT_EQ(0u, connects.front().find("CONNECT \"Source\""));
    std::string reversed = saved;
    for (size_t i = 0; i < connects.size(); ++i)
        reversed.replace(reversed.find(connects[i]), connects[i].size(),
                         connects[connects.size() - 1 - i]);

    for (const std::string& text : {saved, reversed}) {
        Ptr<IGraphBuilder> loaded;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IGraphBuilder, loaded.outVoid()));
        ASSERT_EQ(S_OK, file.load(text, loaded.get()));
        Ptr<IMediaControl> control;
        Ptr<IMediaEvent> events;
        ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IMediaControl, control.outVoid()));
        ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IMediaEvent, events.outVoid()));
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        LONG code = 0;
        EXPECT_EQ(S_OK, events->WaitForCompletion(8000, &code));
        EXPECT_EQ(EC_COMPLETE, code);
        control->Stop();
    }
}

} // namespace
} // namespace kvfilters
