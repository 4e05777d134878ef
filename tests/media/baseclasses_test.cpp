// The SDK base classes as a filter author relies on them: media types,
// allocator and samples, connection negotiation and the streaming checks.
#include "media_test_util.h"
#include <climits>

using namespace kvtest;

namespace {

// A copied media type has its own format block at a different address, yet equality compares the
// format bytes. Changing the copy's width from 320 to 322 therefore makes the types unequal.
// DeleteMediaType is also shown to accept a null pointer.
TEST(MediaType, CopiesOwnTheirFormatAndCompareByFormatBytes) {
    CMediaType a;
    makeVideoType(&a, MEDIASUBTYPE_RGB24, 320, 240);
    CMediaType b(a);
    ASSERT_NE(a.Format(), b.Format());
    EXPECT_TRUE(a == b);
    b.SetSampleSize(1); // not part of equality
    EXPECT_TRUE(a == b);
    ((VIDEOINFOHEADER*)b.Format())->bmiHeader.biWidth = 322;
    EXPECT_FALSE(a == b);
    CMediaType c;
    makeVideoType(&c, MEDIASUBTYPE_RGB32, 320, 240);
    EXPECT_TRUE(a != c);

    AM_MEDIA_TYPE* copy = CreateMediaType(&a);
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(a == CMediaType(*copy));
    DeleteMediaType(copy);
    DeleteMediaType(nullptr);
}

// A type with only the major type set counts as partially specified. A full RGB24 video type
// matches it, but not the audio one.
TEST(MediaType, PartialTypesMatchWhereSpecified) {
    CMediaType full;
    makeVideoType(&full, MEDIASUBTYPE_RGB24, 16, 16);
    CMediaType video(&MEDIATYPE_Video);
    CMediaType audio(&MEDIATYPE_Audio);
    EXPECT_TRUE(video.IsPartiallySpecified());
    EXPECT_TRUE(full.MatchesPartial(&video));
    EXPECT_FALSE(full.MatchesPartial(&audio));
}

// Fixture holding an IMemAllocator that asks for 2 buffers of at least 1000 bytes, aligned to 16.
// The reference taken by NonDelegatingQueryInterface is the one TearDown releases.
class Allocator : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        auto* a = new CMemAllocator(NAME("test"), NULL, &hr);
        ASSERT_EQ(S_OK, a->NonDelegatingQueryInterface(IID_IMemAllocator, (void**)&alloc));
        ALLOCATOR_PROPERTIES want = {2, 1000, 16, 0}, got = {};
        ASSERT_EQ(S_OK, alloc->SetProperties(&want, &got));
        EXPECT_EQ(2, got.cBuffers);
        EXPECT_GE(got.cbBuffer, 1000);
    }
    void TearDown() override { alloc->Release(); }
    IMemAllocator* alloc = nullptr;
};

// Buffers are only handed out between Commit and Decommit. Taking both buffers empties the pool,
// and releasing one makes it available again. SetProperties is refused while committed, and also
// after Decommit while sample b is still out.
TEST_F(Allocator, HandsOutBuffersOnlyWhileCommitted) {
    IMediaSample* s = nullptr;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, alloc->GetBuffer(&s, NULL, NULL, 0));
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* a = nullptr;
    IMediaSample* b = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&a, NULL, NULL, 0));
    ASSERT_EQ(S_OK, alloc->GetBuffer(&b, NULL, NULL, 0));
    BYTE* p = nullptr;
    a->GetPointer(&p);
    EXPECT_EQ(0u, (uintptr_t)p % 16);
    // The pool is empty: no waiting asked for, so a time-out.
    EXPECT_EQ(VFW_E_TIMEOUT, alloc->GetBuffer(&s, NULL, NULL, AM_GBF_NOWAIT));
    a->Release();
    ASSERT_EQ(S_OK, alloc->GetBuffer(&s, NULL, NULL, AM_GBF_NOWAIT));
    s->Release();
    // Properties cannot change while committed or with samples out.
    ALLOCATOR_PROPERTIES want = {1, 10, 1, 0}, got = {};
    EXPECT_EQ(VFW_E_ALREADY_COMMITTED, alloc->SetProperties(&want, &got));
    ASSERT_EQ(S_OK, alloc->Decommit());
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, alloc->SetProperties(&want, &got));
    b->Release();
    EXPECT_EQ(S_OK, alloc->SetProperties(&want, &got));
}

TEST_F(Allocator, RefusesAnAlignmentThatIsNotAPowerOfTwo) {
    // 3 and 24 are not powers of two, and -4 is negative. INT_MIN has a single bit set, so it must
    // be refused for its sign and not only by a bit test.
    for (LONG align : {3, 24, -4, INT_MIN}) {
        ALLOCATOR_PROPERTIES want = {1, 100, align, 0}, got = {};
        EXPECT_EQ(VFW_E_BADALIGN, alloc->SetProperties(&want, &got)) << align;
    }
}

// Both buffers are taken, so the waiter blocks. Sleep gives it time to start waiting, and Decommit
// must wake it with VFW_E_NOT_COMMITTED instead of leaving it blocked.
TEST_F(Allocator, DecommitReleasesAThreadWaitingForABuffer) {
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* a = nullptr;
    IMediaSample* b = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&a, NULL, NULL, 0));
    ASSERT_EQ(S_OK, alloc->GetBuffer(&b, NULL, NULL, 0));
    HRESULT waited = S_OK;
    std::thread waiter([&] {
        IMediaSample* s = nullptr;
        waited = alloc->GetBuffer(&s, NULL, NULL, 0);
    });
    Sleep(50);
    alloc->Decommit();
    waiter.join();
    EXPECT_EQ(VFW_E_NOT_COMMITTED, waited);
    a->Release();
    b->Release();
}

TEST_F(Allocator, SamplePropertiesTravelInOneStepAndResetOnReturn) {
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* s = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&s, NULL, NULL, 0));
    IMediaSample2* s2 = queryInterface<IMediaSample2>(s, IID_IMediaSample2);
    ASSERT_NE(nullptr, s2);

    AM_SAMPLE2_PROPERTIES props = {};
    ASSERT_EQ(S_OK, s2->GetProperties(sizeof(props), (BYTE*)&props));
    EXPECT_EQ((DWORD)AM_STREAM_MEDIA, props.dwStreamId);
    BYTE* buffer = props.pbBuffer;
    CMediaType changed;
    makeVideoType(&changed, MEDIASUBTYPE_RGB24, 8, 8);
    props.dwTypeSpecificFlags = 7;
    // The splice-point flag is what IsSyncPoint reports, and data-discontinuity is what
    // IsDiscontinuity reports. Type-changed attaches pMediaType to the sample.
    props.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID |
                          AM_SAMPLE_TYPECHANGED | AM_SAMPLE_DATADISCONTINUITY;
    props.tStart = 100;
    props.tStop = 200;
    props.lActual = 10;
    props.pMediaType = &changed;
    ASSERT_EQ(S_OK, s2->SetProperties(sizeof(props), (const BYTE*)&props));
    REFERENCE_TIME t0 = 0, t1 = 0;
    EXPECT_EQ(S_OK, s->GetTime(&t0, &t1));
    EXPECT_EQ(100, t0);
    EXPECT_EQ(200, t1);
    EXPECT_EQ(S_OK, s->IsSyncPoint());
    EXPECT_EQ(S_OK, s->IsDiscontinuity());
    EXPECT_EQ(10, s->GetActualDataLength());
    AM_MEDIA_TYPE* got = nullptr;
    ASSERT_EQ(S_OK, s->GetMediaType(&got));
    EXPECT_TRUE(changed == CMediaType(*got));
    DeleteMediaType(got);

    // Handing back what GetProperties gave (the sample's own type pointer)
    // keeps the type.
    AM_SAMPLE2_PROPERTIES echo = {};
    ASSERT_EQ(S_OK, s2->GetProperties(sizeof(echo), (BYTE*)&echo));
    ASSERT_EQ(S_OK, s2->SetProperties(sizeof(echo), (const BYTE*)&echo));
    ASSERT_EQ(S_OK, s->GetMediaType(&got));
    EXPECT_TRUE(changed == CMediaType(*got));
    DeleteMediaType(got);
    // A transform copying flags and times up to the stream id keeps the
    // output's own type-changed state.
    AM_SAMPLE2_PROPERTIES part = {};
    // Reading with a size that stops before tStart fills only the leading fields. Setting cbData
    // to the offset of dwStreamId then writes flags and times but not dwStreamId or pMediaType.
    // The type-changed flag is sent without a type, and GetMediaType must still succeed.
    ASSERT_EQ(S_OK, s2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, tStart), (BYTE*)&part));
    part.cbData = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
    part.dwSampleFlags =
        AM_SAMPLE_TYPECHANGED | AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    part.tStart = 300;
    part.tStop = 400;
    ASSERT_EQ(S_OK, s2->SetProperties(part.cbData, (const BYTE*)&part));
    ASSERT_EQ(S_OK, s->GetMediaType(&got));
    DeleteMediaType(got);
    EXPECT_EQ(S_OK, s->GetTime(&t0, &t1));
    EXPECT_EQ(300, t0);

    // The buffer belongs to the allocator.
    props.pbBuffer = buffer + 1;
    EXPECT_EQ(E_INVALIDARG, s2->SetProperties(sizeof(props), (const BYTE*)&props));
    // A caller that knows a shorter structure sets only the fields it covers.
    AM_SAMPLE2_PROPERTIES shortProps = {};
    // A size up to lActual covers only cbData, dwTypeSpecificFlags and dwSampleFlags. The preroll
    // flag replaces the earlier flags, so IsSyncPoint turns false, while the data length keeps its
    // earlier value of 10.
    shortProps.cbData = offsetof(AM_SAMPLE2_PROPERTIES, lActual);
    shortProps.dwSampleFlags = AM_SAMPLE_PREROLL;
    ASSERT_EQ(S_OK, s2->SetProperties(shortProps.cbData, (const BYTE*)&shortProps));
    EXPECT_EQ(S_OK, s->IsPreroll());
    EXPECT_EQ(S_FALSE, s->IsSyncPoint());
    EXPECT_EQ(10, s->GetActualDataLength());
    s2->Release();
    s->Release();

    // A sample taken again starts clean.
    ASSERT_EQ(S_OK, alloc->GetBuffer(&s, NULL, NULL, 0));
    EXPECT_EQ(S_FALSE, s->IsPreroll());
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, s->GetTime(&t0, &t1));
    EXPECT_EQ(S_FALSE, s->GetMediaType(&got));
    s->Release();
}

class Pins : public MediaTest {};

// Connecting to a null pin fails with E_POINTER. A sink that takes only RGB32 refuses the RGB24
// source and stays unconnected, with ConnectedTo writing null. The RGB24 sink connects with type
// RGB24 and its peer is the source's output. A second Connect and an input-to-input Connect are
// both refused.
TEST_F(Pins, NegotiateATypeBothSidesAcceptAndRefuseOthers) {
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 64, 48, 1);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    TestSink* picky = TestSink::create(MEDIASUBTYPE_RGB32);
    IPin* out = pinNamed(source, L"Output");
    IPin* in = pinNamed(sink, L"Input");
    IPin* pickyIn = pinNamed(picky, L"Input");
    ASSERT_TRUE(out && in && pickyIn);

    EXPECT_EQ(E_POINTER, out->Connect(NULL, NULL));
    EXPECT_TRUE(FAILED(out->Connect(pickyIn, NULL)));
    IPin* none = nullptr;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pickyIn->ConnectedTo(&none));
    EXPECT_EQ(nullptr, none);
    ASSERT_EQ(S_OK, out->Connect(in, NULL));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, out->Connect(in, NULL));
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(S_OK, in->ConnectionMediaType(&mt));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB24, mt.subtype));
    FreeMediaType(mt);
    IPin* peer = nullptr;
    ASSERT_EQ(S_OK, in->ConnectedTo(&peer));
    EXPECT_EQ(out, peer);
    peer->Release();
    // Connecting two inputs is refused by direction.
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, pickyIn->Connect(in, NULL));
    // Disconnect is called on each pin, because calling it on one pin does not clear its peer.
    out->Disconnect();
    in->Disconnect();
    out->Release();
    in->Release();
    pickyIn->Release();
    source->Release();
    sink->Release();
    picky->Release();
}

TEST_F(Pins, ReceiveChecksStreamingState) {
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 16, 16, 1);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    IPin* out = pinNamed(source, L"Output");
    IPin* in = pinNamed(sink, L"Input");
    IMemInputPin* mem = queryInterface<IMemInputPin>(in, IID_IMemInputPin);
    HRESULT hr = S_OK;
    auto* a = new CMemAllocator(NAME("test"), NULL, &hr);
    IMemAllocator* alloc = nullptr;
    a->NonDelegatingQueryInterface(IID_IMemAllocator, (void**)&alloc);
    // One buffer of 16 * 16 * 3 = 768 bytes holds exactly one 16x16 RGB24 frame.
    ALLOCATOR_PROPERTIES want = {1, 16 * 16 * 3, 1, 0}, got = {};
    alloc->SetProperties(&want, &got);
    alloc->Commit();
    IMediaSample* sample = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&sample, NULL, NULL, 0));

    // Receive runs through its checks in order. It fails when unconnected and gives
    // VFW_E_WRONG_STATE while stopped. It succeeds when paused, and while flushing it drops the
    // sample with S_FALSE. Only the two accepted samples are counted, along with the one flush.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, mem->Receive(sample));
    ASSERT_EQ(S_OK, out->Connect(in, NULL));
    EXPECT_EQ(VFW_E_WRONG_STATE, mem->Receive(sample)); // stopped
    ASSERT_EQ(S_OK, sink->Pause());
    EXPECT_EQ(S_OK, mem->Receive(sample));
    EXPECT_EQ(S_OK, in->BeginFlush());
    EXPECT_EQ(S_FALSE, mem->Receive(sample)); // flushing: dropped
    EXPECT_EQ(S_OK, in->EndFlush());
    EXPECT_EQ(S_OK, mem->Receive(sample));
    EXPECT_EQ(2, sink->received.load());
    EXPECT_EQ(1, sink->flushes.load());

    // A type change the pin cannot take stops the stream.
    CMediaType other;
    makeVideoType(&other, MEDIASUBTYPE_RGB32, 16, 16);
    sample->SetMediaType(&other);
    // The refusal sticks: the next sample, which has no type change, is refused too until the
    // filter is stopped.
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, mem->Receive(sample));
    sample->SetMediaType(NULL);
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, mem->Receive(sample));
    sink->Stop();

    sample->Release();
    alloc->Release();
    mem->Release();
    out->Disconnect();
    in->Disconnect();
    out->Release();
    in->Release();
    source->Release();
    sink->Release();
}

// Two streams, the second's worker failing to start while `failStart` is set.
class TwoStreamSource : public CSource {
public:
    // Each stream offers an 8x8 RGB24 type in a single 192-byte buffer. FillBuffer returns
    // S_FALSE, which in CSourceStream ends the stream at once. Only the stream built with mayFail
    // refuses to start its worker, and only while the owner's failStart is set.
    class Stream : public CSourceStream {
    public:
        Stream(TwoStreamSource* owner, LPCWSTR name, bool mayFail, HRESULT* phr)
            : CSourceStream(NAME("Stream"), phr, owner, name), owner_(owner), mayFail_(mayFail) {}
        HRESULT GetMediaType(CMediaType* mt) override {
            makeVideoType(mt, MEDIASUBTYPE_RGB24, 8, 8);
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
            request->cBuffers = 1;
            request->cbBuffer = 8 * 8 * 3;
            ALLOCATOR_PROPERTIES actual;
            return alloc->SetProperties(request, &actual);
        }
        HRESULT OnThreadCreate() override { return mayFail_ && owner_->failStart ? E_FAIL : S_OK; }
        HRESULT FillBuffer(IMediaSample*) override { return S_FALSE; }

    private:
        TwoStreamSource* owner_;
        bool mayFail_;
    };

    TwoStreamSource() : CSource(NAME("Two streams"), NULL, GUID_NULL) {
        HRESULT hr = S_OK;
        first = new Stream(this, L"First", false, &hr); // owned by the filter
        second = new Stream(this, L"Second", true, &hr);
    }
    // failStart starts out true, so the first Pause fails at the second stream.
    bool failStart = true;
    Stream* first;
    Stream* second;
};

// After a failed Pause, the filter must not be active and neither stream may keep a worker. That
// includes the first stream, whose worker did start. Clearing failStart must then let Pause
// succeed.
TEST_F(Pins, AFailedPauseLeavesEveryStreamStoppedAndCanBeRetried) {
    auto* source = new TwoStreamSource;
    // The filter starts with no references; this AddRef is balanced by the final Release.
    source->AddRef();
    TestSink* sinks[2] = {TestSink::create(MEDIASUBTYPE_RGB24),
                          TestSink::create(MEDIASUBTYPE_RGB24)};
    CSourceStream* streams[2] = {source->first, source->second};
    for (int i = 0; i < 2; i++) {
        IPin* in = pinNamed(sinks[i], L"Input");
        ASSERT_EQ(S_OK, streams[i]->Connect(in, NULL));
        in->Release();
    }

    EXPECT_EQ(E_FAIL, source->Pause());
    EXPECT_FALSE(source->IsActive());
    for (CSourceStream* s : streams)
        EXPECT_FALSE(s->ThreadExists()) << "a worker left running";
    source->failStart = false;
    EXPECT_EQ(S_OK, source->Pause());
    EXPECT_EQ(S_OK, source->Stop());

    for (int i = 0; i < 2; i++) {
        IPin* in = pinNamed(sinks[i], L"Input");
        streams[i]->Disconnect();
        in->Disconnect();
        in->Release();
        sinks[i]->Release();
    }
    source->Release();
}

} // namespace
