// State changes of a CqvFilter in a graph: streaming starts and stops only
// with both pins connected, and a filter with nothing upstream ends the
// stream downstream itself, once until the next stop.
#include "probe_filter.h"
#include "test_chain.h"

namespace {

using ProbeChain = TestChain<ProbeFilter>;

TEST(QvState, StreamingStartsAndStopsOnlyWithBothPinsConnected) {
    ProbeChain half(new ProbeFilter, 8, 8);
    ASSERT_TRUE(half.added);
    ASSERT_EQ(half.connectInput(), S_OK);
    ASSERT_TRUE(SUCCEEDED(half.graph.pause()));
    // Only the input is connected here, so this pause and stop must leave the streaming counts at
    // zero and send the sink no end of stream.
    ASSERT_EQ(half.graph.stop(), S_OK);
    EXPECT_EQ(half.filter->startStreamingCalls(), 0);
    EXPECT_EQ(half.filter->stopStreamingCalls(), 0);
    EXPECT_EQ(half.sink->endOfStreams(), 0);

    ProbeChain full(new ProbeFilter, 8, 8);
    ASSERT_TRUE(full.added);
    ASSERT_EQ(full.connectAll(), S_OK);
    ASSERT_TRUE(SUCCEEDED(full.graph.run()));
    ASSERT_TRUE(SUCCEEDED(full.graph.pause()));
    // Run, pause, run: the second run starts from paused, so the start count stays at one.
    ASSERT_TRUE(SUCCEEDED(full.graph.run()));
    EXPECT_EQ(full.filter->startStreamingCalls(), 1) << "only on the way out of stopped";
    ASSERT_EQ(full.graph.stop(), S_OK);
    // A second stop from stopped must not stop streaming again.
    ASSERT_EQ(full.graph.stop(), S_OK);
    EXPECT_EQ(full.filter->stopStreamingCalls(), 1);
    // Pausing from stopped starts streaming a second time.
    ASSERT_TRUE(SUCCEEDED(full.graph.pause()));
    EXPECT_EQ(full.filter->startStreamingCalls(), 2);
}

TEST(QvState, WithoutAnInputThePauseEndsTheStreamOnceUntilAStop) {
    ProbeChain chain(new ProbeFilter, 8, 8);
    ASSERT_TRUE(chain.added);
    ASSERT_EQ(chain.connectAll(), S_OK);
    // Leaves the output connected and nothing upstream of the filter.
    ASSERT_EQ(chain.graph.disconnect(chain.source->output(), chain.input()), S_OK);

    ASSERT_TRUE(SUCCEEDED(chain.graph.pause()));
    EXPECT_EQ(chain.sink->endOfStreams(), 1);
    ASSERT_TRUE(SUCCEEDED(chain.graph.run()));
    ASSERT_TRUE(SUCCEEDED(chain.graph.pause()));
    EXPECT_EQ(chain.sink->endOfStreams(), 1) << "none again before a stop";
    ASSERT_EQ(chain.graph.stop(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.graph.pause()));
    // The stop re-arms it, so the next pause ends the stream again.
    EXPECT_EQ(chain.sink->endOfStreams(), 2);
    // With no input connection, streaming never starts, even while end of stream is sent.
    EXPECT_EQ(chain.filter->startStreamingCalls(), 0);
}

} // namespace
