// CGenericList and COutputQueue: the list operations filter code relies on,
// and the order in which a queue hands samples, segments, end of stream and
// flushes downstream.
#include "streams.h"
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

using List = CGenericList<char>;

// Walks head to tail: GetNext returns the item at pos and moves pos on, so the loop ends when pos
// becomes NULL after the tail.
std::string contents(const List& list) {
    std::string s;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        s += *list.GetNext(pos);
    return s;
}

// Walking backwards must agree with walking forwards.
std::string reversed(const List& list) {
    std::string s;
    for (POSITION pos = list.GetTailPosition(); pos; pos = list.Prev(pos))
        s += *list.Get(pos);
    return s;
}

TEST(GenericList, OperationsKeepOrderCountAndLinks) {
    // The lists store pointers, so Find and Remove match these exact addresses; x is never added,
    // which gives the missing-item case.
    static char a = 'a', b = 'b', c = 'c', d = 'd', e = 'e', x = 'x';
    List list(NAME("list"));
    List other(NAME("other"));
    struct Step {
        const char* what;
        std::function<void()> apply;
        const char* expect;
        const char* otherExpect;
    };
    // Rows run in order, each on the lists the previous row left. For example, from dabe,
    // MoveToTail at a moves the head through that position, d and a, onto other's tail; then
    // MoveToHead at b moves what follows b, the e, onto other's head, giving eda.
    const Step steps[] = {
        {"AddTail", [&] { list.AddTail(&a); }, "a", ""},
        {"AddHead", [&] { list.AddHead(&b); }, "ba", ""},
        {"AddAfter", [&] { list.AddAfter(list.Find(&b), &c); }, "bca", ""},
        {"AddBefore NULL is the tail", [&] { list.AddBefore(NULL, &d); }, "bcad", ""},
        {"AddAfter NULL is the head", [&] { list.AddAfter(NULL, &e); }, "ebcad", ""},
        {"Remove middle", [&] { EXPECT_EQ(&c, list.Remove(list.Find(&c))); }, "ebad", ""},
        {"Remove NULL", [&] { EXPECT_EQ(nullptr, list.Remove(NULL)); }, "ebad", ""},
        {"Find missing", [&] { EXPECT_EQ(nullptr, list.Find(&x)); }, "ebad", ""},
        {"Reverse", [&] { list.Reverse(); }, "dabe", ""},
        {"MoveToTail up to pos", [&] { list.MoveToTail(list.Find(&a), &other); }, "be", "da"},
        {"MoveToHead after pos", [&] { list.MoveToHead(list.Find(&b), &other); }, "b", "eda"},
        {"MoveToHead NULL moves all", [&] { list.MoveToHead(NULL, &other); }, "", "beda"},
        {"AddTail list", [&] { list.AddTail(&other); }, "beda", "beda"},
        {"RemoveHead", [&] { EXPECT_EQ(&b, list.RemoveHead()); }, "eda", "beda"},
        {"RemoveTail", [&] { EXPECT_EQ(&a, list.RemoveTail()); }, "ed", "beda"},
        {"RemoveAll", [&] { list.RemoveAll(); }, "", "beda"},
        {"RemoveHead empty", [&] { EXPECT_EQ(nullptr, list.RemoveHead()); }, "", "beda"},
    };
    // Every step checks the list in both directions and by count, and the second list too, so a
    // move that relinks one direction only or misses a count fails at that row.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        std::string want = step.expect, wantOther = step.otherExpect;
        EXPECT_EQ(want, contents(list));
        EXPECT_EQ(std::string(want.rbegin(), want.rend()), reversed(list));
        EXPECT_EQ((int)want.size(), list.GetCount());
        EXPECT_EQ(wantOther, contents(other));
        EXPECT_EQ((int)wantOther.size(), other.GetCount());
    }
    // A NULL position steps to the ends: Next from NULL gives the head and Prev from NULL the
    // tail.
    EXPECT_EQ(other.GetHeadPosition(), other.Next(NULL));
    EXPECT_EQ(other.GetTailPosition(), other.Prev(NULL));
}

// A downstream pin that logs what reaches it: "(ab)" for one ReceiveMultiple
// of samples whose first bytes are a and b, N a new segment, E end of
// stream, B and F the flush. With `hold` set a Receive waits until a flush.
class LogFilter : public CBaseFilter {
public:
    // The single input pin is made here and deleted in the destructor; lock_ serves as both the
    // filter's and the pin's lock.
    LogFilter() : CBaseFilter(NAME("log"), NULL, &lock_, GUID_NULL) {
        HRESULT hr = S_OK;
        pin_ = new Pin(this, &hr);
    }
    ~LogFilter() override { delete pin_; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin_ : NULL; }
    IPin* pin() { return pin_; }
    std::string log() {
        std::lock_guard<std::mutex> l(logLock_);
        return log_;
    }
    std::atomic<bool> hold{false};

private:
    class Pin : public CBaseInputPin {
    public:
        Pin(LogFilter* f, HRESULT* phr)
            : CBaseInputPin(NAME("log pin"), f, &f->lock_, phr, L"In"), f_(f) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        // A delivery through Receive fails and logs nothing, so the expected logs match only when
        // the queue hands samples over with ReceiveMultiple.
        STDMETHODIMP Receive(IMediaSample*) override { return E_UNEXPECTED; }
        STDMETHODIMP ReceiveMultiple(IMediaSample** s, LONG n, LONG* done) override {
            std::string entry = "(";
            for (LONG i = 0; i < n; i++) {
                BYTE* p = NULL;
                s[i]->GetPointer(&p);
                entry += (char)p[0];
            }
            // The batch is logged before any wait, so a test can see that a held delivery has
            // reached the pin; the whole batch then counts as taken.
            f_->append(entry + ")");
            // gate_ is manual-reset (TRUE), so once BeginFlush sets it, it stays set and no later
            // delivery waits.
            if (f_->hold) gate_.Wait();
            *done = n;
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override { return f_->append("E"); }
        STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
            return f_->append("N");
        }
        STDMETHODIMP BeginFlush() override {
            // Clears hold and opens the gate before logging B, so a ReceiveMultiple blocked above
            // returns during the flush.
            f_->hold = false;
            gate_.Set();
            return f_->append("B");
        }
        STDMETHODIMP EndFlush() override { return f_->append("F"); }

    private:
        LogFilter* f_;
        CAMEvent gate_{TRUE};
    };
    HRESULT append(const std::string& s) {
        std::lock_guard<std::mutex> l(logLock_);
        log_ += s;
        return S_OK;
    }
    CCritSec lock_;
    Pin* pin_;
    // Guards log_, which the queue's thread appends to while the test thread reads it.
    std::mutex logLock_;
    std::string log_;
};

class OutputQueue : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        alloc_ = new CMemAllocator(NAME("queue test"), NULL, &hr);
        alloc_->AddRef();
        // Four one-byte buffers: room for each sample's first byte, in a pool small enough to
        // count back in full at the end.
        ALLOCATOR_PROPERTIES want = {4, 1, 1, 0}, got;
        ASSERT_EQ(S_OK, alloc_->SetProperties(&want, &got));
        ASSERT_EQ(S_OK, alloc_->Commit());
        sink_ = new LogFilter();
        sink_->AddRef();
    }
    void TearDown() override {
        sink_->Release();
        alloc_->Decommit();
        alloc_->Release();
    }
    // A sample whose first byte is c, with the reference the queue takes over.
    IMediaSample* sample(char c) {
        IMediaSample* s = NULL;
        // AM_GBF_NOWAIT makes GetBuffer fail at once instead of blocking when all four buffers are
        // out.
        EXPECT_EQ(S_OK, alloc_->GetBuffer(&s, NULL, NULL, AM_GBF_NOWAIT));
        BYTE* p = NULL;
        s->GetPointer(&p);
        p[0] = (BYTE)c;
        return s;
    }
    static void waitIdle(COutputQueue& q) {
        // Polls up to 500 times at 2 ms, about one second, and returns either way; the log
        // comparison afterwards catches a queue that never went idle.
        for (int i = 0; i < 500 && !q.IsIdle(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Every sample came back to the allocator.
    void expectAllSamplesBack() {
        // GetBuffer without waiting succeeds for all four buffers only if neither the queue nor
        // the sink still holds a sample; a sample never released makes an EXPECT fail here.
        IMediaSample* s[4] = {};
        for (auto& p : s)
            EXPECT_EQ(S_OK, alloc_->GetBuffer(&p, NULL, NULL, AM_GBF_NOWAIT));
        for (auto* p : s)
            if (p) p->Release();
    }
    CMemAllocator* alloc_ = nullptr;
    LogFilter* sink_ = nullptr;
};

// queued, batch and exact go to COutputQueue as its run-on-a-thread, batch-size and exact-batch
// arguments; log is what the sink must have seen.
struct QueueMode {
    const char* name;
    BOOL queued;
    LONG batch;
    BOOL exact;
    const char* log;
};

class OutputQueueModes : public OutputQueue, public ::testing::WithParamInterface<QueueMode> {};

TEST_P(OutputQueueModes, DeliversSamplesSegmentsAndEndOfStreamInOrder) {
    const QueueMode& m = GetParam();
    HRESULT hr = S_OK;
    {
        // FALSE turns off the automatic choice, so m.queued alone decides whether a thread
        // delivers.
        COutputQueue q(sink_->pin(), &hr, FALSE, m.queued, m.batch, m.exact);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(m.queued, q.IsQueued());
        EXPECT_EQ(S_OK, q.Receive(sample('0')));
        EXPECT_EQ(S_OK, q.Receive(sample('1')));
        q.NewSegment(0, 10, 1.0);
        EXPECT_EQ(S_OK, q.Receive(sample('2')));
        q.EOS();
        waitIdle(q);
        EXPECT_EQ(std::string(m.log), sink_->log());
    }
    // The queue is destroyed by this point, so every sample it held must have been released.
    expectAllSamplesBack();
}

// Batches of 2 with exact batching deliver 0 and 1 together as (01); sample 2, alone in its batch,
// still reaches the pin before the end of stream.
INSTANTIATE_TEST_SUITE_P(Modes, OutputQueueModes,
                         ::testing::Values(QueueMode{"Direct", FALSE, 1, FALSE, "(0)(1)N(2)E"},
                                           QueueMode{"DirectBatches", FALSE, 2, TRUE, "(01)N(2)E"},
                                           QueueMode{"Queued", TRUE, 1, FALSE, "(0)(1)N(2)E"},
                                           QueueMode{"QueuedBatches", TRUE, 2, TRUE, "(01)N(2)E"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputQueue, ChoosesTheThreadWhenTheDownstreamPinMayBlock) {
    HRESULT hr = S_OK;
    COutputQueue q(sink_->pin(), &hr); // CBaseInputPin says ReceiveCanBlock
    // With the default arguments the queue makes this choice itself by asking the pin.
    EXPECT_TRUE(q.IsQueued());
}

TEST_F(OutputQueue, FlushDropsWhatIsQueuedAndReleasesABlockedDelivery) {
    HRESULT hr = S_OK;
    {
        // Queued without the automatic choice, so deliveries run on the queue's thread while the
        // test thread goes on.
        COutputQueue q(sink_->pin(), &hr, FALSE, TRUE);
        sink_->hold = true;
        q.Receive(sample('0')); // delivered, then held downstream
        // Waits until (0) is logged, so sample 0 is held inside ReceiveMultiple before 1, 2 and
        // the end of stream are queued behind it.
        for (int i = 0; i < 500 && sink_->log().empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        q.Receive(sample('1'));
        q.Receive(sample('2'));
        q.EOS();
        q.BeginFlush();
        EXPECT_EQ(S_FALSE, q.Receive(sample('x'))); // refused while flushing
        q.EndFlush();
        q.Receive(sample('3'));
        q.EOS();
        waitIdle(q);
        // Samples 1 and 2 and the first end of stream, queued behind the held delivery, never
        // reach the pin: only (0), the flush, then 3 and the second end of stream.
        EXPECT_EQ("(0)BF(3)E", sink_->log());
    }
    expectAllSamplesBack();
}

} // namespace
