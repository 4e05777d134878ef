// Frames through a CqvFilter in a running graph: counting, properties,
// copy or clear, the drop path, other streams, stream events, quality
// notices, seeking, and Stop waiting for the frame in progress.
#include "probe_filter.h"
#include "test_chain.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using ProbeChain = TestChain<ProbeFilter>;

// Each test builds its own chain. start adds, connects and runs it, and a failed assertion inside
// start returns only from start, not from the test.
class QvStreaming : public ::testing::Test {
protected:
    void start(ProbeFilter* probe = new ProbeFilter, LONG width = 10, LONG height = 6) {
        chain = std::make_unique<ProbeChain>(probe, width, height);
        ASSERT_TRUE(chain->added);
        ASSERT_EQ(chain->connectAll(), S_OK);
        ASSERT_TRUE(SUCCEEDED(chain->graph.run()));
    }
    // Counts quality-change events among those drained from the graph, so each call sees only
    // events raised since the previous drain; every such event must carry zero parameters.
    int qualityEvents() {
        int n = 0;
        for (const GraphEvent& e : chain->graph.drainEvents())
            if (e.code == EC_QUALITY_CHANGE) {
                EXPECT_EQ(e.param1, 0);
                EXPECT_EQ(e.param2, 0);
                ++n;
            }
        return n;
    }
    std::unique_ptr<ProbeChain> chain;
};

TEST_F(QvStreaming, FramesAreCountedAndCarryTheirProperties) {
    start();
    // The first frame carries preroll and a media time, the second a discontinuity without sync,
    // and the third no time at all.
    PushedSample first = chain->frame(1, 1000);
    first.preroll = true;
    first.mediaTimed = true;
    first.mediaStart = 7;
    first.mediaStop = 8;
    PushedSample second = chain->frame(2, 2000);
    second.discontinuity = true;
    second.sync = false;
    PushedSample third = chain->frame(3);
    third.timed = false;
    for (const PushedSample* s : {&first, &second, &third})
        ASSERT_EQ(chain->source->push(*s), S_OK);

    EXPECT_EQ(chain->filter->framesSeen(), (std::vector<int>{1, 2, 3}));
    const std::vector<ReceivedSample> got = chain->sink->samples();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].timeResult, S_OK);
    EXPECT_EQ(got[0].start, 1000);
    EXPECT_EQ(got[0].stop, first.stop);
    EXPECT_EQ(got[0].mediaTimeResult, S_OK);
    EXPECT_EQ(got[0].mediaStart, 7);
    EXPECT_EQ(got[0].mediaStop, 8);
    // Preroll, sync and discontinuity come back as S_OK when set and S_FALSE when clear.
    EXPECT_EQ(got[0].preroll, S_OK);
    EXPECT_EQ(got[0].sync, S_OK);
    EXPECT_EQ(got[0].discontinuity, S_FALSE);
    EXPECT_EQ(got[1].start, 2000);
    EXPECT_EQ(got[1].sync, S_FALSE);
    EXPECT_EQ(got[1].discontinuity, S_OK);
    EXPECT_EQ(got[1].preroll, S_FALSE);
    EXPECT_NE(got[2].timeResult, S_OK) << "no time on the input, none on the output";
    for (const ReceivedSample& r : got) {
        EXPECT_EQ(r.streamId, DWORD(AM_STREAM_MEDIA));
        ASSERT_EQ(r.data.size(), first.data.size()) << "actual length copied";
        // frame fills every byte with a value from 1 to 200, so all zeros shows the output was not
        // copied from the input.
        EXPECT_EQ(r.data, std::vector<BYTE>(r.data.size(), 0)) << "CopyFrame false: zeros";
    }
}

TEST_F(QvStreaming, CopyFrameStartsTheOutputAsTheInput) {
    auto* probe = new ProbeFilter;
    probe->copyFrame = true;
    // At 24 bits per pixel, 322 columns give 966 bytes per row, padded to 968, so the compared
    // data includes row padding.
    start(probe, 322, 3);
    const PushedSample s = chain->frame(5);
    ASSERT_EQ(chain->source->push(s), S_OK);
    const std::vector<ReceivedSample> got = chain->sink->samples();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, s.data);
}

TEST_F(QvStreaming, CounterRunsOnAcrossStopAndRestartsWithANewConnection) {
    start();
    ASSERT_EQ(chain->source->push(chain->frame(0)), S_OK);
    ASSERT_EQ(chain->source->push(chain->frame(0)), S_OK);
    ASSERT_EQ(chain->graph.stop(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain->graph.run()));
    ASSERT_EQ(chain->source->push(chain->frame(0)), S_OK);
    // Stop and run do not reset the counter: the third frame is numbered 3.
    EXPECT_EQ(chain->filter->framesSeen(), (std::vector<int>{1, 2, 3}));

    ASSERT_EQ(chain->graph.stop(), S_OK);
    ASSERT_EQ(chain->graph.disconnect(chain->output(), chain->sink->input()), S_OK);
    ASSERT_EQ(chain->connectOutput(), S_OK);
    // Reconnecting the output resets the counter to 0 before any frame arrives.
    EXPECT_EQ(chain->filter->FrameCnt, 0);
    ASSERT_TRUE(SUCCEEDED(chain->graph.run()));
    ASSERT_EQ(chain->source->push(chain->frame(0)), S_OK);
    EXPECT_EQ(chain->filter->framesSeen().back(), 1);
}

TEST_F(QvStreaming, DroppedFramesRaiseOneQualityChangeUntilThePause) {
    auto* probe = new ProbeFilter;
    // Frame numbers come from the counter, so frames 2, 3 and 5 are dropped: two in a row, then
    // one after the pause.
    probe->dropFrames = {2, 3, 5};
    start(probe);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(chain->source->push(chain->frame(i, i * 100)), S_OK);
    // Frame 3 was the last one dropped, so the skipped flag is still set.
    EXPECT_TRUE(chain->filter->m_bSampleSkipped);
    ASSERT_EQ(chain->source->push(chain->frame(4, 400)), S_OK);
    // A delivered frame clears the flag.
    EXPECT_FALSE(chain->filter->m_bSampleSkipped);

    const std::vector<ReceivedSample> got = chain->sink->samples();
    ASSERT_EQ(got.size(), 2u) << "frames 2 and 3 dropped";
    EXPECT_EQ(got[0].start, 100);
    EXPECT_EQ(got[1].start, 400);
    // Two drops in a row raise a single quality-change event.
    EXPECT_EQ(qualityEvents(), 1);

    // A pause re-arms the event.
    ASSERT_TRUE(SUCCEEDED(chain->graph.pause()));
    ASSERT_TRUE(SUCCEEDED(chain->graph.run()));
    // The counter runs on across the pause, so this is frame 5; it is dropped and raises a new
    // event.
    ASSERT_EQ(chain->source->push(chain->frame(5)), S_OK);
    EXPECT_EQ(qualityEvents(), 1);
    EXPECT_EQ(chain->sink->samples().size(), 2u);
}

// A renderer asking for another format stamps the type on its buffers; the
// filter's own properties must not wipe it on the way.
TEST_F(QvStreaming, ATypeChangeAskedDownstreamSurvivesTheFrame) {
    // Built by hand rather than through start, because askForType must be called before the pins
    // connect.
    chain = std::make_unique<ProbeChain>(new ProbeFilter, 10, 6);
    ASSERT_TRUE(chain->added);
    // A height of -6 differs from the chain's 6 and gives a top-down layout, so the sink asks for
    // a real change of format.
    const CMediaType wanted = videoType(10, -6);
    chain->sink->askForType(wanted);
    ASSERT_EQ(chain->connectAll(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain->graph.run()));
    ASSERT_EQ(chain->source->push(chain->frame(1, 500)), S_OK);
    const std::vector<ReceivedSample> got = chain->sink->samples();
    ASSERT_EQ(got.size(), 1u);
    // The type stamped by the sink's allocator is still on the delivered sample, next to the
    // frame's own time.
    EXPECT_EQ(got[0].typeResult, S_OK);
    EXPECT_TRUE(got[0].type == wanted);
    EXPECT_EQ(got[0].start, 500);
}

TEST_F(QvStreaming, SamplesOfOtherStreamsPassThroughUncounted) {
    start();
    PushedSample control = chain->frame(9);
    // A control-stream sample is not a frame for the filter.
    control.streamId = AM_STREAM_CONTROL;
    ASSERT_EQ(chain->source->push(control), S_OK);
    EXPECT_TRUE(chain->filter->framesSeen().empty());
    EXPECT_EQ(chain->filter->FrameCnt, 0);
    std::vector<ReceivedSample> got = chain->sink->samples();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].streamId, DWORD(AM_STREAM_CONTROL));
    EXPECT_EQ(got[0].data, control.data) << "untouched, not cleared";

    ASSERT_EQ(chain->source->push(chain->frame(1)), S_OK);
    // The control sample left the counter at 0, so the first media frame is numbered 1.
    EXPECT_EQ(chain->filter->framesSeen(), std::vector<int>{1});
}

TEST_F(QvStreaming, StreamEventsAreForwardedDownstream) {
    start();
    ASSERT_EQ(chain->source->newSegment(10, 20, 1.5), S_OK);
    ASSERT_EQ(chain->source->beginFlush(), S_OK);
    EXPECT_EQ(chain->source->push(chain->frame(1)), S_FALSE) << "refused while flushing";
    ASSERT_EQ(chain->source->endFlush(), S_OK);
    ASSERT_EQ(chain->source->push(chain->frame(1)), S_OK);
    ASSERT_EQ(chain->source->endOfStream(), S_OK);

    const std::vector<SegmentEvent> segments = chain->sink->segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, 10);
    EXPECT_EQ(segments[0].stop, 20);
    EXPECT_EQ(segments[0].rate, 1.5);
    EXPECT_EQ(chain->sink->beginFlushes(), 1);
    EXPECT_EQ(chain->sink->endFlushes(), 1);
    EXPECT_EQ(chain->sink->endOfStreams(), 1);
    // Only the frame pushed after the flush ends is counted and transformed.
    EXPECT_EQ(chain->filter->framesSeen(), std::vector<int>{1});
}

TEST_F(QvStreaming, WithoutADownstreamConnectionNothingStreams) {
    ProbeChain c(new ProbeFilter, 10, 6);
    ASSERT_TRUE(c.added);
    ASSERT_EQ(c.connectInput(), S_OK);
    ASSERT_TRUE(SUCCEEDED(c.graph.run()));
    // With the output unconnected, samples and stream events all fail with VFW_E_NOT_CONNECTED,
    // and no frame is transformed.
    EXPECT_EQ(c.source->push(c.frame(1)), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(c.source->endOfStream(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(c.source->beginFlush(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(c.source->endFlush(), VFW_E_NOT_CONNECTED);
    EXPECT_TRUE(c.filter->framesSeen().empty());

    // Connected but stopped: the input pin refuses the stream.
    ProbeChain stopped(new ProbeFilter, 10, 6);
    ASSERT_TRUE(stopped.added);
    ASSERT_EQ(stopped.connectAll(), S_OK);
    // An end of stream sent straight to the input pin of a stopped filter is refused and never
    // reaches the sink.
    EXPECT_EQ(stopped.input()->EndOfStream(), VFW_E_WRONG_STATE);
    EXPECT_EQ(stopped.sink->endOfStreams(), 0);
}

TEST_F(QvStreaming, QualityNoticesGoUpstreamUnlessTheFilterTakesThem) {
    auto* probe = new ProbeFilter;
    start(probe);
    Quality q{Flood, 700, 1234, 5678};
    // With the probe's default answer, the notice is passed unchanged to the source upstream.
    EXPECT_EQ(chain->sink->sendQuality(q), S_OK);
    std::vector<Quality> notices = chain->source->qualityNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Type, Flood);
    EXPECT_EQ(notices[0].Proportion, 700);
    EXPECT_EQ(notices[0].Late, 1234);
    EXPECT_EQ(notices[0].TimeStamp, 5678);

    // Once the filter answers a notice itself, that answer returns to the sender and nothing goes
    // upstream.
    probe->qualityAnswer = S_OK;
    EXPECT_EQ(chain->sink->sendQuality(q), S_OK);
    probe->qualityAnswer = E_FAIL;
    EXPECT_EQ(chain->sink->sendQuality(q), E_FAIL);
    EXPECT_EQ(chain->source->qualityNotices().size(), 1u) << "handled notices stay here";
}

TEST_F(QvStreaming, SeekingIsAnsweredUpstream) {
    start();
    Ref<IMediaSeeking> seeking, again;
    ASSERT_EQ(chain->output()->QueryInterface(IID_IMediaSeeking, seeking.outVoid()), S_OK);
    ASSERT_EQ(chain->output()->QueryInterface(IID_IMediaSeeking, again.outVoid()), S_OK);
    EXPECT_EQ(seeking.get(), again.get()) << "one pass-through object";
    Ref<IMediaPosition> position;
    EXPECT_EQ(chain->output()->QueryInterface(IID_IMediaPosition, position.outVoid()), S_OK);
    const int before = chain->source->seekingQueries();
    DWORD caps = 0;
    // Any seeking call is passed on to the source's output pin.
    seeking->GetCapabilities(&caps);
    EXPECT_GT(chain->source->seekingQueries(), before) << "asked of the pin upstream";
}

TEST_F(QvStreaming, StopWaitsForTheFrameInProgress) {
    auto* probe = new ProbeFilter;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> once{false};
    // Only the first transform blocks: it signals that it is inside the frame, then waits for
    // release.
    probe->whileTransforming = [&] {
        if (once.exchange(true)) return;
        entered.set_value();
        released.wait();
    };
    start(probe);
    auto pushing =
        std::async(std::launch::async, [&] { return chain->source->push(chain->frame(1)); });
    entered.get_future().wait();
    auto stopping = std::async(std::launch::async, [&] { return chain->graph.stop(); });
    // A stop that returned within 100 ms would not have waited for the frame in progress.
    EXPECT_EQ(stopping.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "Stop must wait for the receive lock";
    release.set_value();
    EXPECT_EQ(stopping.get(), S_OK);
    // Joins the push thread before its captured locals go out of scope; its result is not checked.
    pushing.get();
    EXPECT_EQ(chain->filter->stopStreamingCalls(), 1);
    // After the stop, a new push is refused and frame 2 never reaches the filter.
    EXPECT_TRUE(FAILED(chain->source->push(chain->frame(2)))) << "stopped: no more frames";
    EXPECT_EQ(chain->filter->framesSeen(), std::vector<int>{1});
}

} // namespace
