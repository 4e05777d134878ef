// Connection of a CqvFilter in a graph: the one type it accepts and proposes,
// the buffer it asks for, the geometry it takes from the format, and its pins.
#include "probe_filter.h"
#include "test_chain.h"

#include <cstdint>
#include <cwchar>

namespace {

using ProbeChain = TestChain<ProbeFilter>;

// Calls CheckInputType directly on an unconnected filter: both row orders pass, and every broken
// case is refused.
TEST(QvNegotiation, AcceptsOnlyRgb24VideoWithAVideoInfoHeader) {
    Ref<ProbeFilter> held(new ProbeFilter);
    ProbeFilter& probe = *held.get();
    const CMediaType bottomUp = videoType(320, 240), topDown = videoType(320, -240);
    EXPECT_EQ(probe.CheckInputType(&bottomUp), S_OK);
    EXPECT_EQ(probe.CheckInputType(&topDown), S_OK);

    // Each case starts from a type built by videoType; cases 3 to 7 are then broken in one part
    // each by the lines below.
    struct Case {
        const char* what;
        CMediaType type;
    } cases[] = {
        {"RGB32", videoType(320, 240, 32, MEDIASUBTYPE_RGB32)},
        {"RGB24 subtype, 32 bits", videoType(320, 240, 32)},
        {"RGB565", videoType(320, 240, 16, MEDIASUBTYPE_RGB565)},
        {"no format block", videoType(320, 240)},
        {"short format block", videoType(320, 240)},
        {"other format type", videoType(320, 240)},
        {"audio", videoType(320, 240)},
        {"height without a magnitude", videoType(320, 240)},
    };
    // No format block at all.
    cases[3].type.ResetFormatBuffer();
    // One byte short of a VIDEOINFOHEADER.
    cases[4].type.ReallocFormatBuffer(sizeof(VIDEOINFOHEADER) - 1);
    cases[5].type.SetFormatType(&FORMAT_None);
    cases[6].type.SetType(&MEDIATYPE_Audio);
    // INT32_MIN has no positive counterpart in 32 bits, so its absolute value cannot be taken.
    reinterpret_cast<VIDEOINFOHEADER*>(cases[7].type.Format())->bmiHeader.biHeight = INT32_MIN;
    for (const Case& c : cases)
        EXPECT_EQ(probe.CheckInputType(&c.type), VFW_E_TYPE_NOT_ACCEPTED) << c.what;

    // The output type must be the input type in every part.
    const CMediaType in = videoType(320, 240);
    // Identical input and output types pass.
    EXPECT_EQ(probe.CheckTransform(&in, &in), S_OK);
    const CMediaType taller = videoType(320, 241);
    // Differing only in height, 241 against 240, is enough for E_FAIL.
    EXPECT_EQ(probe.CheckTransform(&in, &taller), E_FAIL);
    // Equal types still fail when the type is not accepted as input.
    EXPECT_EQ(probe.CheckTransform(&cases[0].type, &cases[0].type), E_FAIL);
}

// Through the graph manager, RGB32 and RGB565 sources cannot connect, and the input pin stays
// unconnected.
TEST(QvNegotiation, RefusesOtherFormatsInAGraph) {
    for (WORD bits : {WORD(32), WORD(16)}) {
        const GUID& subtype = bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB565;
        FilterGraph graph;
        ASSERT_TRUE(graph.ready());
        // 64*48*4 = 12288 bytes, enough for a 32-bit frame.
        Ref<PushSource> source(new PushSource(videoType(64, 48, bits, subtype), 64 * 48 * 4));
        Ref<ProbeFilter> probe(new ProbeFilter);
        ASSERT_EQ(graph.add(source.get(), L"Source"), S_OK);
        ASSERT_EQ(graph.add(probe.get(), L"Process"), S_OK);
        EXPECT_TRUE(FAILED(graph.connect(source->output(), probe->GetPin(0)))) << bits;
        EXPECT_FALSE(probe->m_pInput->IsConnected());
    }
}

TEST(QvNegotiation, OutputProposesExactlyTheInputTypeAndNeedsAnInput) {
    ProbeChain chain(new ProbeFilter, 64, 48);
    ASSERT_TRUE(chain.added);

    // Unconnected input: nothing proposed, no connection downstream.
    Ref<IEnumMediaTypes> types;
    ASSERT_EQ(chain.output()->EnumMediaTypes(types.out()), S_OK);
    AM_MEDIA_TYPE* proposed = NULL;
    ULONG fetched = 0;
    // With no input connection the enumerator offers nothing.
    EXPECT_NE(types->Next(1, &proposed, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_TRUE(FAILED(chain.connectOutput()));
    CMediaType any;
    // The filter's GetMediaType reports E_UNEXPECTED until the input is connected.
    EXPECT_EQ(chain.filter->GetMediaType(0, &any), E_UNEXPECTED);

    ASSERT_EQ(chain.connectInput(), S_OK);
    // A fresh enumerator, taken after the input connected.
    ASSERT_EQ(chain.output()->EnumMediaTypes(types.out()), S_OK);
    std::vector<CMediaType> offered;
    while (types->Next(1, &proposed, &fetched) == S_OK) {
        offered.emplace_back(*proposed);
        // The caller owns each type that Next returns and frees it after copying.
        DeleteMediaType(proposed);
    }
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_TRUE(offered[0] == chain.type);
    EXPECT_EQ(chain.filter->GetMediaType(-1, &any), E_INVALIDARG);
    EXPECT_EQ(chain.filter->GetMediaType(1, &any), VFW_S_NO_MORE_ITEMS);
    ASSERT_EQ(chain.connectOutput(), S_OK);
}

TEST(QvNegotiation, InputCannotChangeFormatWhileOutputIsConnected) {
    ProbeChain chain(new ProbeFilter, 64, 48);
    ASSERT_TRUE(chain.added);
    ASSERT_EQ(chain.connectAll(), S_OK);
    const CMediaType other = videoType(64, 50);
    // While the output is connected, a change of height is refused even though the subtype is
    // still RGB24.
    EXPECT_NE(chain.input()->QueryAccept(&other), S_OK);
    EXPECT_EQ(chain.input()->QueryAccept(&chain.type), S_OK);

    // Reconnecting upstream with the identical type still works.
    ASSERT_EQ(chain.graph.disconnect(chain.source->output(), chain.input()), S_OK);
    EXPECT_EQ(chain.connectInput(), S_OK);
    // With the output free the input takes any RGB24 video again.
    ASSERT_EQ(chain.graph.disconnect(chain.output(), chain.sink->input()), S_OK);
    // Once the output is free, the same 64x50 type is accepted.
    EXPECT_EQ(chain.input()->QueryAccept(&other), S_OK);
}

TEST(QvNegotiation, BufferAndGeometryComeFromTheUpstreamConnection) {
    struct Case {
        LONG width, height, nRow;
    } cases[] = {{322, 4, 968}, {320, 4, 960}, {7, -3, 24}};
    for (const Case& c : cases) {
        // Upstream buffers larger than a frame: the filter copies their size.
        const LONG buffer = frameBytes(c.width, c.height) + 100;
        ProbeChain chain(new ProbeFilter, c.width, c.height, buffer);
        ASSERT_TRUE(chain.added);
        ASSERT_EQ(chain.connectAll(), S_OK) << c.width;
        const ProbeFilter& f = *chain.filter.get();
        // gSrcSize is the upstream buffer size, 100 bytes over a frame, not the frame size.
        EXPECT_EQ(f.gSrcSize, buffer) << c.width;
        EXPECT_EQ(f.nPixel, 3);
        EXPECT_EQ(f.xImage, c.width);
        EXPECT_EQ(f.yImage, c.height) << "sign kept";
        EXPECT_EQ(f.nRow, c.nRow) << c.width;
        EXPECT_EQ(f.FrameCnt, 0);
        EXPECT_GE(chain.filter->initVarsCalls(), 1);
        const ALLOCATOR_PROPERTIES props = chain.sink->allocatorProperties();
        // Downstream is asked for a single buffer of at least the upstream buffer's size.
        EXPECT_EQ(props.cBuffers, 1);
        EXPECT_GE(props.cbBuffer, buffer);
    }
}

// An allocator that grants less than it is asked for.
class StingyAllocator : public CMemAllocator {
public:
    StingyAllocator(LONG buffers, LONG shortBy, HRESULT* phr)
        : CMemAllocator(NAME("stingy"), NULL, phr), buffers_(buffers), shortBy_(shortBy) {}
    // Reports the request with the count replaced and the size cut by shortBy_, without allocating
    // anything.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* actual) override {
        *actual = *request;
        actual->cBuffers = buffers_;
        actual->cbBuffer = request->cbBuffer - shortBy_;
        return S_OK;
    }

private:
    LONG buffers_, shortBy_;
};

TEST(QvNegotiation, RefusesAnAllocatorThatGrantsLess) {
    ProbeChain chain(new ProbeFilter, 16, 8);
    ASSERT_TRUE(chain.added);
    ASSERT_EQ(chain.connectInput(), S_OK);
    const int initBefore = chain.filter->initVarsCalls();
    // Zero buffers of full size, and one buffer 4 bytes short; for 16x8 that is 380 of 384 bytes.
    for (auto [buffers, shortBy] : {std::pair<LONG, LONG>{0, 0}, std::pair<LONG, LONG>{1, 4}}) {
        HRESULT hr = S_OK;
        Ref<StingyAllocator> stingy(new StingyAllocator(buffers, shortBy, &hr));
        ALLOCATOR_PROPERTIES request{};
        EXPECT_EQ(chain.filter->DecideBufferSize(stingy.get(), &request), E_FAIL);
        // The request is still filled in as one frame-sized buffer before the grant is refused.
        EXPECT_EQ(request.cBuffers, 1);
        EXPECT_EQ(request.cbBuffer, frameBytes(16, 8));
    }
    EXPECT_EQ(chain.filter->initVarsCalls(), initBefore) << "geometry untouched on refusal";
}

TEST(QvNegotiation, PinsAreMadeOnDemandAndFoundByName) {
    Ref<ProbeFilter> probe(new ProbeFilter);
    // No pins exist before the first pin call.
    EXPECT_EQ(probe->m_pInput, nullptr);
    EXPECT_EQ(probe->GetPinCount(), 2);
    EXPECT_EQ(probe->GetPin(2), nullptr);
    EXPECT_EQ(probe->GetPin(-1), nullptr);
    EXPECT_EQ(probe->GetPin(0), probe->m_pInput);
    EXPECT_EQ(probe->GetPin(1), probe->m_pOutput);

    struct Case {
        const wchar_t* id;
        HRESULT result;
        CBasePin* pin;
    } cases[] = {{L"Input", S_OK, probe->m_pInput},
                 {L"Output", S_OK, probe->m_pOutput},
                 {L"input", VFW_E_NOT_FOUND, nullptr},
                 {L"", VFW_E_NOT_FOUND, nullptr},
                 {nullptr, VFW_E_NOT_FOUND, nullptr}};
    for (const Case& c : cases) {
        // Starts non-null so that a failed lookup must write null for the next check to pass.
        IPin* pin = reinterpret_cast<IPin*>(&cases); // must be overwritten
        EXPECT_EQ(probe->FindPin(c.id, &pin), c.result);
        EXPECT_EQ(pin, static_cast<IPin*>(c.pin));
        if (pin) {
            PIN_INFO info{};
            pin->QueryPinInfo(&info);
            // The pin's name equals the id exactly, and "input" is not found, so matching is
            // case-sensitive.
            EXPECT_STREQ(info.achName, c.id);
            // QueryPinInfo adds a reference to the filter and FindPin adds one to the pin; both
            // are released here.
            if (info.pFilter) info.pFilter->Release();
            pin->Release();
        }
    }
    // A null output pointer gives E_POINTER.
    EXPECT_EQ(probe->FindPin(L"Input", nullptr), E_POINTER);
}

} // namespace
