// CDynamicOutputPin: blocking against the threads using the pin, release on
// stop, format changes in place, and the reconnection this graph lacks.
#include <gtest/gtest.h>
#include <streams.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

// The filters here are constructed directly rather than through a class factory, so they carry the
// null class id.
const CLSID CLSID_Nothing = GUID_NULL;

// Resets the type, then sets video, the given subtype and FORMAT_None, so no format block has to
// be filled in.
void rgbType(CMediaType* mt, const GUID& subtype) {
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_None);
}

// Takes RGB24 and RGB32, counts flushes.
class Sink : public CBaseFilter {
public:
    Sink() : CBaseFilter(TEXT("sink"), NULL, &m_lock, CLSID_Nothing), m_pin(this, &m_lock) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : NULL; }

    class In : public CBaseInputPin {
    public:
        In(Sink* filter, CCritSec* lock) : CBaseInputPin(TEXT("in"), filter, lock, &m_hr, L"In") {}
        // Only RGB24 and RGB32 pass. S_FALSE refuses everything else, which is why the RGB565
        // change in the format test cannot be made in place.
        HRESULT CheckMediaType(const CMediaType* mt) override {
            return *mt->Subtype() == MEDIASUBTYPE_RGB24 || *mt->Subtype() == MEDIASUBTYPE_RGB32
                       ? S_OK
                       : S_FALSE;
        }
        // Counts each flush, then lets the base class do its own flush handling, so the pin's
        // flushing state is still kept.
        STDMETHODIMP BeginFlush() override {
            flushes++;
            return CBaseInputPin::BeginFlush();
        }
        int flushes = 0;
        HRESULT m_hr = S_OK;
    };
    CCritSec m_lock;
    In m_pin;
};

class Source : public CBaseFilter {
public:
    Source() : CBaseFilter(TEXT("source"), NULL, &m_lock, CLSID_Nothing), m_pin(this, &m_lock) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : NULL; }

    class Out : public CDynamicOutputPin {
    public:
        Out(Source* filter, CCritSec* lock)
            : CDynamicOutputPin(TEXT("out"), filter, lock, &m_hr, L"Out") {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        // Asks for one 64-byte buffer. The allocator's answer in actual is not checked; only the
        // call's result is returned.
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
            props->cBuffers = 1;
            props->cbBuffer = 64;
            ALLOCATOR_PROPERTIES actual;
            return alloc->SetProperties(props, &actual);
        }
        HRESULT m_hr = S_OK;
    };
    CCritSec m_lock;
    Out m_pin;
};

class DynamicPin : public ::testing::Test {
protected:
    Source source;
    Sink sink;
    CDynamicOutputPin& pin = source.m_pin;
    // Manual-reset and initially clear. Block sets it once the block has actually taken effect, so
    // isSet shows whether a block is still pending.
    HANDLE blocked = CreateEventW(NULL, TRUE, FALSE, NULL);
    void SetUp() override {
        // The filters live here: connections must never take them to 0.
        source.NonDelegatingAddRef();
        sink.NonDelegatingAddRef();
        pin.Active(); // running: blocked users wait (the allocator comes with a connection)
    }
    void TearDown() override { CloseHandle(blocked); }
    // A zero timeout polls the event without waiting.
    bool isSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }
    // Starts using the pin on another thread.
    std::future<HRESULT> startUsingElsewhere() {
        // launch::async runs the call on a new thread, so the pin sees a caller other than the
        // test thread. The future's destructor waits for that thread, so each caller calls get on
        // it.
        return std::async(std::launch::async, [this] { return pin.StartUsingOutputPin(); });
    }
};

TEST_F(DynamicPin, BlockWaitsForTheUsersAndHoldsNewOnesUntilUnblocked) {
    // Only 0 (unblock) and AM_PIN_FLOW_CONTROL_BLOCK are accepted as flags.
    EXPECT_EQ(E_INVALIDARG, pin.Block(0x2, NULL));
    EXPECT_EQ(S_FALSE, pin.Block(0, NULL)); // nothing to unblock

    ASSERT_EQ(S_OK, pin.StartUsingOutputPin());
    EXPECT_TRUE(pin.StreamingThreadUsingOutputPin());
    // With a user inside, an asynchronous block returns S_OK at once and stays pending until the
    // user leaves.
    ASSERT_EQ(S_OK, pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked));
    EXPECT_FALSE(isSet(blocked)); // pending: the user is still in
    EXPECT_EQ(VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD,
              pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked));
    // A different thread asking while a block is pending gets a different error from the thread
    // that asked first.
    EXPECT_EQ(VFW_E_PIN_ALREADY_BLOCKED, std::async(std::launch::async, [this] {
                                             return pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked);
                                         }).get());
    // The last user leaving completes the pending block, which sets the event.
    pin.StopUsingOutputPin();
    EXPECT_TRUE(isSet(blocked));
    EXPECT_FALSE(pin.StreamingThreadUsingOutputPin());

    // While blocked, a new user on another thread waits inside StartUsingOutputPin. Unblocking
    // lets it in with S_OK.
    std::future<HRESULT> user = startUsingElsewhere();
    EXPECT_EQ(std::future_status::timeout, user.wait_for(100ms)); // held while blocked
    EXPECT_EQ(S_OK, pin.Block(0, NULL));
    EXPECT_EQ(S_OK, user.get());
    // StreamingThreadUsingOutputPin reports the user that entered on the other thread, so this
    // thread's StopUsingOutputPin is the call that ends that use.
    EXPECT_TRUE(pin.StreamingThreadUsingOutputPin());
    pin.StopUsingOutputPin();
}

// A block with no event is synchronous: the Block call itself returns only after the last user has
// left.
TEST_F(DynamicPin, SynchronousBlockReturnsOnceTheLastUserLeaves) {
    std::future<HRESULT> blocker;
    {
        HRESULT hr = E_FAIL;
        // Holds the pin in use for this scope. When this guard and the nested one leave at the
        // closing brace, the count falls to zero and the blocker's call returns.
        CAutoUsingOutputPin use(&pin, &hr);
        ASSERT_EQ(S_OK, hr);
        blocker = std::async(std::launch::async,
                             [this] { return pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, NULL); });
        EXPECT_EQ(std::future_status::timeout, blocker.wait_for(100ms));
        // Until the block takes effect the streaming thread may go on.
        CAutoUsingOutputPin nested(&pin, &hr);
        EXPECT_EQ(S_OK, hr);
    }
    EXPECT_EQ(S_OK, blocker.get());
    EXPECT_FALSE(pin.StreamingThreadUsingOutputPin());
    EXPECT_EQ(S_OK, pin.Block(0, NULL));
}

TEST_F(DynamicPin, StoppingReleasesThreadsWaitingOnABlock) {
    // With no users, the block takes effect during the call, so the event is already set.
    ASSERT_EQ(S_OK, pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked));
    ASSERT_TRUE(isSet(blocked)); // no users: blocked at once
    std::future<HRESULT> user = startUsingElsewhere();
    EXPECT_EQ(std::future_status::timeout, user.wait_for(100ms));
    // Going inactive wakes threads waiting on the block. Their StartUsingOutputPin fails with
    // VFW_E_STATE_CHANGED instead of entering.
    pin.Inactive();
    EXPECT_EQ(VFW_E_STATE_CHANGED, user.get());
    EXPECT_FALSE(pin.StreamingThreadUsingOutputPin());

    // A stopped pin refuses users at once while blocked; unblocked it takes them.
    EXPECT_EQ(VFW_E_STATE_CHANGED, pin.StartUsingOutputPin());
    EXPECT_EQ(S_OK, pin.Block(0, NULL));
    HRESULT hr = E_FAIL;
    CAutoUsingOutputPin use(&pin, &hr);
    EXPECT_EQ(S_OK, hr);
}

TEST_F(DynamicPin, FormatChangesInPlaceOrNeedTheMissingReconnection) {
    CMediaType rgb24, rgb32, rgb565;
    rgbType(&rgb24, MEDIASUBTYPE_RGB24);
    rgbType(&rgb32, MEDIASUBTYPE_RGB32);
    rgbType(&rgb565, MEDIASUBTYPE_RGB565);
    // Changing the type needs a connected pin.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.ChangeMediaType(&rgb32));

    // The connection brings the allocator, sized by DecideBufferSize, and RGB24 passes the sink's
    // check.
    ASSERT_EQ(S_OK, pin.Connect(&sink.m_pin, &rgb24));
    // The sink accepts RGB32, so the connection's type changes without reconnecting;
    // ConnectionMediaType then reports the new subtype.
    EXPECT_EQ(S_OK, pin.ChangeMediaType(&rgb32));
    AM_MEDIA_TYPE now;
    ASSERT_EQ(S_OK, pin.ConnectionMediaType(&now));
    EXPECT_EQ(MEDIASUBTYPE_RGB32, now.subtype);
    // ConnectionMediaType filled in a copy, and FreeMediaType frees that copy's format block.
    FreeMediaType(now);

    EXPECT_EQ(E_NOTIMPL, pin.ChangeMediaType(&rgb565)); // the sink needs a reconnection
    EXPECT_EQ(E_NOTIMPL, pin.ChangeOutputFormat(&rgb565, 0, 10, 1.0));
    EXPECT_EQ(E_NOTIMPL, pin.DynamicReconnect(&rgb24));

    // Flushes go downstream whatever the block state.
    ASSERT_EQ(S_OK, pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked));
    EXPECT_EQ(S_OK, pin.DeliverBeginFlush());
    EXPECT_EQ(S_OK, pin.DeliverEndFlush());
    // Exactly one BeginFlush reached the sink, even though the pin was blocked.
    EXPECT_EQ(1, sink.m_pin.flushes);
    // Unblocked and disconnected at both ends before the fixture destroys the filters.
    pin.Block(0, NULL);
    pin.Disconnect();
    sink.m_pin.Disconnect();
}

} // namespace
