// Intelligent connection with really registered filters: a source of a
// private test type and a sink of RGB24 need a converter; the module
// registers three (normal merit, unlikely merit, do-not-use).
#include "child_process.h"
#include "media_test_util.h"
#include "test_module_ids.h"

using namespace kvtest;

namespace {

// Fixture that registers the test module in a separate regsvr32 process before each test and
// unregisters it afterwards. Because of this, the three converters are known to the mapper only
// while a test runs. Each test starts with a graph that holds a source offering the private type
// and a sink that accepts only RGB24, both added but not connected.
class IntelligentConnect : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_EQ(0, runProgram({KV_REGSVR32, "/s", KV_TEST_MODULE}).exitCode);
        graph = newGraph();
        // 32x16 frames, three of them; streamsAll relies on this count when it expects 3 samples
        // at the sink.
        source = TestSource::create(MEDIASUBTYPE_TestX, 32, 16, 3);
        sink = TestSink::create(MEDIASUBTYPE_RGB24);
        ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
        ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));
        out = pinNamed(source, L"Output");
        in = pinNamed(sink, L"Input");
    }
    // Drops the references SetUp took, pins first, then the graph and the filters. It then
    // unregisters the module so later tests do not see the converters.
    void TearDown() override {
        out->Release();
        in->Release();
        graph->Release();
        source->Release();
        sink->Release();
        // The exit code is not checked, since a test may already have removed some of the module's
        // entries from the mapper by class id.
        runProgram({KV_REGSVR32, "/s", "/u", KV_TEST_MODULE});
        MediaTest::TearDown();
    }
    // True only when FindFilterByName returns exactly S_OK; the found filter's reference is
    // dropped at once because only presence matters.
    bool inGraph(LPCWSTR name) {
        IBaseFilter* f = nullptr;
        if (graph->FindFilterByName(name, &f) != S_OK) return false;
        f->Release();
        return true;
    }
    // Removes one class id from the mapper directly, leaving the module's other registrations in
    // place so a test can narrow the choice one converter at a time.
    void unregister(REFCLSID clsid) {
        IFilterMapper2* mapper = NULL;
        CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                         (void**)&mapper);
        EXPECT_EQ(S_OK, mapper->UnregisterFilter(NULL, NULL, clsid));
        mapper->Release();
    }
    // Runs the graph to completion and checks that the sink received all 3 frames the source
    // makes, so the chain that was built actually carries data. WaitForCompletion allows 5
    // seconds.
    void streamsAll() {
        IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
        IMediaEvent* events = queryInterface<IMediaEvent>(graph, IID_IMediaEvent);
        ASSERT_EQ(S_OK, control->Run());
        LONG code = 0;
        EXPECT_EQ(S_OK, events->WaitForCompletion(5000, &code));
        EXPECT_EQ(3, sink->received.load());
        control->Stop();
        control->Release();
        events->Release();
    }
    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    TestSink* sink = nullptr;
    IPin* out = nullptr;
    IPin* in = nullptr;
};

// With all three converters registered, intelligent connect must pick the normal-merit one over
// both the unlikely-merit one and the do-not-use one.
TEST_F(IntelligentConnect, InsertsTheConverterOfHighestMerit) {
    ASSERT_EQ(S_OK, graph->Connect(out, in));
    EXPECT_TRUE(inGraph(L"Test Converter High"));
    EXPECT_FALSE(inGraph(L"Test Converter Low"));
    EXPECT_FALSE(inGraph(L"Test Converter Never"));
    streamsAll();
}

// Without the high converter the low one is picked. The low converter is then taken out and both
// end pins disconnected, so the next Connect starts from a bare source and sink again.
TEST_F(IntelligentConnect, FallsBackInMeritOrderAndNeverPicksDoNotUse) {
    unregister(CLSID_KvTestConverterHigh);
    ASSERT_EQ(S_OK, graph->Connect(out, in));
    EXPECT_TRUE(inGraph(L"Test Converter Low"));
    // IGraphBuilder::Disconnect acts on one pin only, so the sink side is broken separately after
    // the converter has left the graph.
    graph->Disconnect(out);
    IBaseFilter* low = nullptr;
    graph->FindFilterByName(L"Test Converter Low", &low);
    graph->RemoveFilter(low);
    low->Release();
    graph->Disconnect(in);

    // Now only the do-not-use converter is registered for TestX to RGB24.
    unregister(CLSID_KvTestConverterLow);
    // Only the do-not-use converter is left: no connection, nothing left behind.
    EXPECT_TRUE(FAILED(graph->Connect(out, in)));
    // A failed intelligent connect must not leave a tried filter in the graph, and the source pin
    // must stay unconnected.
    EXPECT_FALSE(inGraph(L"Test Converter Never"));
    IPin* peer = nullptr;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, out->ConnectedTo(&peer));
}

// With both pickable converters gone, a filter is registered whose two pins list no media types.
// The mapper must still list it for Video/TestX input, and Connect must use it.
TEST_F(IntelligentConnect, MapperAndGraphBothTakeAPinRegisteredWithoutTypes) {
    unregister(CLSID_KvTestConverterHigh);
    unregister(CLSID_KvTestConverterLow);
    IFilterMapper2* mapper = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IFilterMapper2, (void**)&mapper));
    // Zero-initialised entries mean no media types and, for pins[0], an input pin; only pins[1] is
    // flagged as output.
    REGFILTERPINS2 pins[2] = {};
    pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
    REGFILTER2 untyped = {};
    // Version 2 makes the mapper read the rgPins2 member of the registration union.
    untyped.dwVersion = 2;
    untyped.dwMerit = MERIT_NORMAL;
    untyped.cPins2 = 2;
    untyped.rgPins2 = pins;
    // Reuses the low converter's class id, so the object actually created is the module's
    // TestX-to-RGB24 transform. That is what lets the later Connect succeed even though the
    // registration names no types.
    ASSERT_EQ(S_OK, mapper->RegisterFilter(CLSID_KvTestConverterLow, L"Untyped Converter", NULL,
                                           NULL, NULL, &untyped));

    const GUID offered[2] = {MEDIATYPE_Video, MEDIASUBTYPE_TestX};
    IEnumMoniker* found = NULL;
    // One input type pair (major type, subtype), inexact matching, minimum merit normal, and an
    // input pin required; output side and other criteria left empty.
    ASSERT_EQ(S_OK, mapper->EnumMatchingFilters(&found, 0, FALSE, MERIT_NORMAL, TRUE, 1, offered,
                                                NULL, NULL, FALSE, FALSE, 0, NULL, NULL, NULL));
    bool listed = false;
    IMoniker* moniker = NULL;
    while (found->Next(1, &moniker, NULL) == S_OK) {
        IPropertyBag* bag = NULL;
        VARIANT name;
        VariantInit(&name);
        if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag)) &&
            SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL)))
            listed |= std::wstring(name.bstrVal) == L"Untyped Converter";
        VariantClear(&name);
        if (bag) bag->Release();
        moniker->Release();
    }
    found->Release();
    mapper->Release();
    EXPECT_TRUE(listed);

    // The untyped registration is the only pickable route from TestX to RGB24, so reaching the
    // sink proves the graph took it too.
    ASSERT_EQ(S_OK, graph->Connect(out, in));
    EXPECT_TRUE(inGraph(L"Untyped Converter"));
}

// A converter the application added under its own name is tried before any registered one. Its
// input ends up on the source pin, and the high converter is never added.
TEST_F(IntelligentConnect, PrefersAFilterAlreadyInTheGraph) {
    IBaseFilter* low = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KvTestConverterLow, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, (void**)&low));
    ASSERT_EQ(S_OK, graph->AddFilter(low, L"Process"));
    ASSERT_EQ(S_OK, graph->Connect(out, in));
    EXPECT_FALSE(inGraph(L"Test Converter High"));
    IPin* processIn = pinNamed(low, L"Input");
    IPin* peer = nullptr;
    ASSERT_EQ(S_OK, processIn->ConnectedTo(&peer));
    EXPECT_EQ(out, peer);
    peer->Release();
    processIn->Release();
    low->Release();
    streamsAll();
}

// Render from the source pin ends at the sink already in the graph, through the high converter.
// Rendering the now connected pin again reports already connected, and a null pin gives E_POINTER.
TEST_F(IntelligentConnect, RenderCompletesTheChainToARendererInTheGraph) {
    ASSERT_EQ(S_OK, graph->Render(out));
    EXPECT_TRUE(inGraph(L"Test Converter High"));
    IPin* peer = nullptr;
    ASSERT_EQ(S_OK, in->ConnectedTo(&peer));
    peer->Release();
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, graph->Render(out));
    EXPECT_EQ(E_POINTER, graph->Render(NULL));
    streamsAll();
}

} // namespace
