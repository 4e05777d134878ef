// The example filter modules registered with regsvr32, created through the
// registry and run in graphs: a tone through the volume into a WAV file,
// the tee feeding several renderers, and a graph running on the fast clock.
#include "example_graph.h"
#include "sdk_filters.h"

#include <initguid.h>

#include "sdkfilters_ids.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sdkexamples;

namespace {

class SdkExampleGraphs : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* module : {"sdktone", "sdktestpicture", "sdkgain", "sdkvolume",
                                   "sdkwavwriter", "sdktee", "sdkfastclock"})
            ASSERT_EQ(0,
                      regsvr32(KV_REGSVR32, std::string(KV_EXAMPLES_DIR) + "/" + module + ".ax"));
    }
};

// Unity, attenuation (truncating towards zero, as integer arithmetic on
// negative samples does), silence, and a gain that drives the sawtooth's
// ends past the 16-bit range, where the samples must clip.
TEST_F(SdkExampleGraphs, ToneThroughVolumeGivesTheScaledSamplesInAWavFile) {
    for (long gain : {100L, 50L, 0L, 150L}) {
        SCOPED_TRACE(gain);
        const std::string path = kvtest::scratchDir() + "/tone" + std::to_string(gain) + ".wav";
        runToneThroughVolume(gain, path);
        expectToneFile(path, gain);
    }
}

// A writer with nowhere to write refuses to leave the stopped state, and
// says why.
TEST_F(SdkExampleGraphs, WavWriterWithoutAWritableFileDoesNotStart) {
    struct Case {
        const wchar_t* name;
        HRESULT expected;
    } cases[] = {{nullptr, E_FAIL},
                 {L"/nonexistent-folder/out.wav", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)}};
    for (const Case& c : cases) {
        Graph graph;
        ASSERT_TRUE(graph.ok());
        IBaseFilter* tone = graph.add(CLSID_SdkExampleTone, L"Tone");
        IBaseFilter* writer = graph.add(CLSID_SdkExampleWavWriter, L"WAV writer");
        ASSERT_TRUE(tone && writer);
        if (c.name) {
            Ref<IFileSinkFilter> sink;
            ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter, sink.outVoid()));
            ASSERT_EQ(S_OK, sink->SetFileName(c.name, NULL));
        }
        ASSERT_EQ(S_OK, graph.connect(tone, writer));
        EXPECT_EQ(c.expected, writer->Pause());
        FILTER_STATE state;
        EXPECT_EQ(S_OK, writer->GetState(0, &state));
        EXPECT_EQ(State_Stopped, state);
    }
}

// Headless, by friendly names, with graphrun: the picture source through
// the gain into graphrun's sink.
TEST_F(SdkExampleGraphs, GraphrunShowsTheTestPictureThroughTheGain) {
    expectGraphrunShowsTheDimmedPicture(KV_GRAPHRUN);
}

TEST_F(SdkExampleGraphs, TeeDeliversEverySampleToEveryBranchInOrder) {
    constexpr int kFrames = 12, kBranches = 3;
    Graph graph;
    ASSERT_TRUE(graph.ok());
    IBaseFilter* source =
        graph.add(sdktest::FrameSource::create({MEDIASUBTYPE_RGB24, kFrames, 1, false}), L"Source");
    IBaseFilter* tee = graph.add(CLSID_SdkExampleTee, L"Tee");
    ASSERT_TRUE(source && tee);
    ASSERT_EQ(S_OK, graph.connect(source, tee));
    std::vector<sdktest::RecordingRenderer*> branches;
    for (int i = 0; i < kBranches; i++) {
        branches.push_back(sdktest::RecordingRenderer::create());
        graph.add(branches.back(), (L"Branch " + std::to_wstring(i)).c_str());
        ASSERT_EQ(S_OK, graph.connect(tee, branches.back())) << "branch " << i;
    }
    // A spare output is always there for the next branch.
    Ref<IPin> spare(freePin(tee, PINDIR_OUTPUT));
    EXPECT_NE(nullptr, spare.get());

    EXPECT_EQ(EC_COMPLETE, graph.runToEnd());
    for (int i = 0; i < kBranches; i++) {
        std::vector<int> seen;
        for (const auto& sample : branches[i]->rendered())
            seen.push_back(sample.firstByte);
        std::vector<int> expected;
        for (int n = 0; n < kFrames; n++)
            expected.push_back(n);
        EXPECT_EQ(expected, seen) << "branch " << i;
    }
}

// Two seconds of frames rendered on time by a renderer scheduling on the
// fast clock: in a fraction of that on the wall, and never before their
// time on that clock. The system clock cannot get through them in less
// than the two seconds.
TEST_F(SdkExampleGraphs, GraphRunsOnTheFastClock) {
    constexpr int kFrames = 50;
    constexpr auto kStreamLength =
        std::chrono::milliseconds(kFrames * sdktest::FrameSource::FrameTime / 10000);
    Graph graph;
    ASSERT_TRUE(graph.ok());
    IBaseFilter* clockFilter = graph.add(CLSID_SdkExampleFastClock, L"Clock");
    IBaseFilter* source =
        graph.add(sdktest::FrameSource::create({MEDIASUBTYPE_RGB24, kFrames, 1, false}), L"Source");
    sdktest::RecordingRenderer* renderer = sdktest::RecordingRenderer::create();
    graph.add(renderer, L"Renderer");
    ASSERT_TRUE(clockFilter && source);
    ASSERT_EQ(S_OK, graph.connect(source, renderer));

    Ref<IReferenceClock> clock;
    ASSERT_EQ(S_OK, clockFilter->QueryInterface(IID_IReferenceClock, clock.outVoid()));
    // The clock's own pace, against the system's.
    REFERENCE_TIME before = 0, after = 0;
    clock->GetTime(&before);
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    clock->GetTime(&after);
    const auto wallPassed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - wallBefore);
    EXPECT_GE(after - before, wallPassed.count() * 10 * FastClockRate * 9 / 10);

    ASSERT_EQ(S_OK, graph.builder()->SetDefaultSyncSource());
    Ref<IReferenceClock> used;
    ASSERT_EQ(S_OK, static_cast<IBaseFilter*>(renderer)->GetSyncSource(used.out()));
    EXPECT_EQ(clock.get(), used.get());

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(EC_COMPLETE, graph.runToEnd());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, kStreamLength / 2);
    EXPECT_GE(took, kStreamLength / FastClockRate * 9 / 10);

    const auto rendered = renderer->rendered();
    ASSERT_EQ((size_t)kFrames, rendered.size());
    for (const auto& sample : rendered)
        EXPECT_GE(sample.streamTimeAtRender, sample.start) << "frame " << sample.firstByte;
}

} // namespace
