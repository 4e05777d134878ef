// The graph's event queue: what filters send, what the application takes,
// the posted notification messages and EC_COMPLETE's default handling.
#include "media_test_util.h"
#include <mutex>
#include <vector>

using namespace kvtest;

namespace {

// One message as the window bridge posted it; g_posted collects these in arrival order under
// g_postedLock, because the code that posts and the test that reads may run on different threads.
struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::mutex g_postedLock;
std::vector<Posted> g_posted;

// Records the message instead of posting it, and reports success.
BOOL recordPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(g_postedLock);
    g_posted.push_back({window, message, wParam, lParam});
    return TRUE;
}
// Sent messages are dropped, with result 0.
LRESULT noSend(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
// Every handle counts as a window, so the made-up handles the tests pass are accepted.
BOOL anyWindow(HWND) {
    return TRUE;
}

// Reads the size under the same lock that recordPost takes.
size_t postedCount() {
    std::lock_guard<std::mutex> lock(g_postedLock);
    return g_posted.size();
}

class Events : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        {
            // Cleared before the bridge is installed, so every test starts counting posts from 0.
            std::lock_guard<std::mutex> lock(g_postedLock);
            g_posted.clear();
        }
        // Posts go to recordPost, sends to noSend and window checks to anyWindow.
        KvSetWindowBridge(recordPost, noSend, anyWindow);
        graph = newGraph();
        events = queryInterface<IMediaEventEx>(graph, IID_IMediaEventEx);
        sink = queryInterface<IMediaEventSink>(graph, IID_IMediaEventSink);
        // Both interfaces come from the same graph: filters call the sink side, and the
        // application reads from the events side.
        ASSERT_TRUE(events && sink);
    }
    void TearDown() override {
        sink->Release();
        events->Release();
        graph->Release();
        // The bridge is removed only after the graph is released, so any message posted while the
        // graph shuts down still lands in g_posted.
        KvSetWindowBridge(NULL, NULL, NULL);
        MediaTest::TearDown();
    }
    IGraphBuilder* graph = nullptr;
    IMediaEventEx* events = nullptr;
    IMediaEventSink* sink = nullptr;
};

TEST_F(Events, GetEventWithoutWaitingFailsWhenNoneIsPending) {
    LONG code = -1;
    LONG_PTR p1 = -1, p2 = -1;
    // With a zero timeout and an empty queue, GetEvent returns E_ABORT instead of blocking.
    EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));
    EXPECT_EQ(E_POINTER, events->GetEvent(NULL, &p1, &p2, 0));

    // Events come out in the order they were queued, and their parameters (11 and 22) are returned
    // unchanged.
    sink->Notify(EC_QUALITY_CHANGE, 0, 0);
    sink->Notify(EC_USER + 1, 11, 22);
    ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
    EXPECT_EQ(EC_QUALITY_CHANGE, code);
    EXPECT_EQ(S_OK, events->FreeEventParams(code, p1, p2));
    ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
    EXPECT_EQ(EC_USER + 1, code);
    EXPECT_EQ(11, p1);
    EXPECT_EQ(22, p2);
    EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));
}

TEST_F(Events, TheNotifyWindowGetsOneMessagePerEvent) {
    HWND dialog = (HWND)0x1234;
    // Setting a window while nothing is pending posts nothing.
    ASSERT_EQ(S_OK, events->SetNotifyWindow((OAHWND)dialog, WM_APP + 1, 0));
    EXPECT_EQ(0u, postedCount());
    for (int i = 0; i < 3; i++)
        sink->Notify(EC_USER, i, 0);
    // Each Notify posts once, to the set window with message WM_APP+1, and with lParam equal to
    // the instance data given to SetNotifyWindow (0 here).
    ASSERT_EQ(3u, postedCount());
    {
        std::lock_guard<std::mutex> lock(g_postedLock);
        EXPECT_EQ(dialog, g_posted[0].window);
        EXPECT_EQ((UINT)(WM_APP + 1), g_posted[0].message);
        EXPECT_EQ(0u, g_posted[0].wParam);
        EXPECT_EQ(0, g_posted[0].lParam);
    }
    // One message drains everything pending.
    LONG code;
    LONG_PTR p1, p2;
    int taken = 0;
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
        taken++;
    EXPECT_EQ(3, taken);

    // Cleared window: nothing posted; a window set while events wait gets one.
    ASSERT_EQ(S_OK, events->SetNotifyWindow(0, 0, 0));
    sink->Notify(EC_USER, 0, 0);
    EXPECT_EQ(3u, postedCount());
    ASSERT_EQ(S_OK, events->SetNotifyWindow((OAHWND)dialog, WM_APP + 1, 7));
    ASSERT_EQ(4u, postedCount());
    std::lock_guard<std::mutex> lock(g_postedLock);
    EXPECT_EQ(7, g_posted[3].lParam);
}

TEST_F(Events, NoNotifyFlagSuppressesMessages) {
    // The window is set first, so only the flag keeps the Notify below from posting.
    events->SetNotifyWindow((OAHWND)0x10, WM_APP + 1, 0);
    EXPECT_EQ(S_OK, events->SetNotifyFlags(AM_MEDIAEVENT_NONOTIFY));
    sink->Notify(EC_USER, 0, 0);
    EXPECT_EQ(0u, postedCount());
    LONG flags = 0;
    events->GetNotifyFlags(&flags);
    EXPECT_EQ(AM_MEDIAEVENT_NONOTIFY, flags);
    // Flag values other than the ones the queue knows, such as 4, are refused.
    EXPECT_EQ(E_INVALIDARG, events->SetNotifyFlags(4));
}

// Two chains, two renderers: EC_COMPLETE reaches the application once, after
// both ended; with default handling cancelled every renderer's report does.
TEST_F(Events, CompleteArrivesOnceEveryRendererHasEnded) {
    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    // The fast source ends after 2 frames and the slow one after 40; each is connected straight to
    // its own sink.
    IBaseFilter* fast = TestSource::create(MEDIASUBTYPE_RGB24, 16, 16, 2);
    IBaseFilter* slow = TestSource::create(MEDIASUBTYPE_RGB24, 16, 16, 40);
    TestSink* sinkA = TestSink::create(MEDIASUBTYPE_RGB24);
    TestSink* sinkB = TestSink::create(MEDIASUBTYPE_RGB24);
    graph->AddFilter(fast, L"A");
    graph->AddFilter(slow, L"B");
    graph->AddFilter(sinkA, L"SinkA");
    graph->AddFilter(sinkB, L"SinkB");
    for (auto [src, dst] : {std::pair<IBaseFilter*, IBaseFilter*>{fast, sinkA}, {slow, sinkB}}) {
        IPin* out = pinNamed(src, L"Output");
        IPin* in = pinNamed(dst, L"Input");
        ASSERT_EQ(S_OK, graph->Connect(out, in));
        out->Release();
        in->Release();
    }
    // The first pass keeps default handling, so one EC_COMPLETE comes after both renderers end;
    // the second cancels it, so each renderer's EC_COMPLETE passes through, 2 in all.
    for (bool defaultHandling : {true, false}) {
        if (!defaultHandling) {
            EXPECT_EQ(S_OK, events->CancelDefaultHandling(EC_COMPLETE));
        }
        ASSERT_EQ(S_OK, control->Run());
        // Polls every 10 ms, up to 5 seconds in all, until both sinks have seen end of stream.
        for (int i = 0; i < 500 && sinkA->endOfStreams + sinkB->endOfStreams < 2; i++)
            Sleep(10);
        int completes = 0;
        LONG code;
        LONG_PTR p1, p2;
        // Each call waits up to 100 ms, so a late EC_COMPLETE is still counted; the loop ends at
        // the first call that finds nothing.
        while (events->GetEvent(&code, &p1, &p2, 100) == S_OK)
            completes += code == EC_COMPLETE;
        EXPECT_EQ(defaultHandling ? 1 : 2, completes);
        control->Stop();
        // The counters are reset after Stop so that the second pass waits for fresh end-of-stream
        // calls.
        sinkA->endOfStreams = 0;
        sinkB->endOfStreams = 0;
    }
    control->Release();
    fast->Release();
    slow->Release();
    sinkA->Release();
    sinkB->Release();
}

TEST_F(Events, WaitForCompletionNeedsARunningGraph) {
    LONG code = -1;
    // A graph that never ran reports the wrong state at once, even with a zero timeout, and still
    // writes 0 to code.
    EXPECT_EQ(VFW_E_WRONG_STATE, events->WaitForCompletion(0, &code));
    EXPECT_EQ(0, code);
}

} // namespace
