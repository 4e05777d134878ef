// The filter graph manager: membership, direct connection, streaming with
// state changes, interface forwarding and saving to a graph file.
#include "media_test_util.h"
#include "test_env.h"
#include <cstring>

using namespace kvtest;

namespace {

// Gives each test a fresh graph; a test that releases the graph itself sets it to nullptr so that
// TearDown skips it.
class Graph : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        graph = newGraph();
        ASSERT_NE(nullptr, graph);
    }
    void TearDown() override {
        if (graph) graph->Release();
        MediaTest::TearDown();
    }
    // Source -> sink, both in the graph.
    void buildChain(IBaseFilter* source, TestSink* sink) {
        // Both filters are added before Connect, which refuses pins whose filters are outside the
        // graph.
        ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
        ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));
        IPin* out = pinNamed(source, L"Output");
        IPin* in = pinNamed(sink, L"Input");
        ASSERT_EQ(S_OK, graph->Connect(out, in));
        out->Release();
        in->Release();
    }
    IGraphBuilder* graph = nullptr;
};

TEST_F(Graph, AddsFiltersUnderUniqueNames) {
    EXPECT_EQ(E_POINTER, graph->AddFilter(NULL, L"Process"));
    TestSink* a = TestSink::create(MEDIASUBTYPE_RGB24);
    TestSink* b = TestSink::create(MEDIASUBTYPE_RGB24);
    EXPECT_EQ(S_OK, graph->AddFilter(a, L"Process"));
    EXPECT_EQ(E_INVALIDARG, graph->AddFilter(a, L"Again"));
    // The name is taken, so b is still added, but as "Process 0001", and the success code reports
    // the rename.
    EXPECT_EQ(VFW_S_DUPLICATE_NAME, graph->AddFilter(b, L"Process"));

    FILTER_INFO info = {};
    ASSERT_EQ(S_OK, b->QueryFilterInfo(&info));
    EXPECT_STREQ(L"Process 0001", info.achName);
    // pGraph comes back with a reference that the caller must release.
    EXPECT_NE(nullptr, info.pGraph);
    info.pGraph->Release();

    IBaseFilter* found = nullptr;
    ASSERT_EQ(S_OK, graph->FindFilterByName(L"Process", &found));
    EXPECT_EQ((IBaseFilter*)a, found);
    found->Release();
    // The lookup is case-sensitive, and a failed lookup writes nullptr to the output.
    EXPECT_EQ(VFW_E_NOT_FOUND, graph->FindFilterByName(L"process", &found));
    EXPECT_EQ(nullptr, found);

    IEnumFilters* filters = nullptr;
    ASSERT_EQ(S_OK, graph->EnumFilters(&filters));
    IBaseFilter* all[3] = {};
    ULONG n = 0;
    // Asking for three filters when the graph holds two gives S_FALSE with n set to 2, and only
    // the returned entries are released.
    EXPECT_EQ(S_FALSE, filters->Next(3, all, &n));
    EXPECT_EQ(2u, n);
    for (ULONG i = 0; i < n; i++)
        all[i]->Release();
    filters->Release();

    EXPECT_EQ(S_OK, graph->RemoveFilter(a));
    // A second removal finds nothing; the first one also cleared a's graph pointer, so pGraph
    // below is null and has nothing to release.
    EXPECT_EQ(VFW_E_NOT_FOUND, graph->RemoveFilter(a));
    ASSERT_EQ(S_OK, a->QueryFilterInfo(&info));
    EXPECT_EQ(nullptr, info.pGraph);
    a->Release();
    b->Release();
}

TEST_F(Graph, ConnectRefusesMissingPinsAndPinsOutsideTheGraph) {
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 16, 16, 1);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    IPin* out = pinNamed(source, L"Output");
    IPin* in = pinNamed(sink, L"Input");
    EXPECT_EQ(E_POINTER, graph->Connect(NULL, in));
    EXPECT_EQ(E_POINTER, graph->Connect(out, NULL));
    // Neither filter has been added yet; the null-pin checks above come before this membership
    // check.
    EXPECT_EQ(VFW_E_NOT_IN_GRAPH, graph->Connect(out, in));
    ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));
    // With the input pin passed first, Connect fails on direction even though both filters are in
    // the graph.
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, graph->Connect(in, out));
    EXPECT_EQ(S_OK, graph->Connect(out, in));
    out->Release();
    in->Release();
    source->Release();
    sink->Release();
}

TEST_F(Graph, StreamsEveryFrameToTheSinkAndCompletes) {
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 64, 48, 30);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    buildChain(source, sink);
    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    IMediaEventEx* events = queryInterface<IMediaEventEx>(graph, IID_IMediaEventEx);
    ASSERT_TRUE(control && events);

    ASSERT_EQ(S_OK, control->Run());
    OAFilterState state = -1;
    EXPECT_EQ(S_OK, control->GetState(0, &state));
    EXPECT_EQ(State_Running, state);
    LONG code = 0;
    // The wait returns the event that ended it: EC_COMPLETE, after all 30 frames and the sink's
    // single end of stream.
    ASSERT_EQ(S_OK, events->WaitForCompletion(5000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(30, sink->received.load());
    EXPECT_EQ(29, sink->lastFirstByte.load());
    // The sink saw at least one sample flagged as a discontinuity during the run.
    EXPECT_TRUE(sink->discontinuitySeen);
    EXPECT_EQ(1, sink->endOfStreams.load());
    EXPECT_EQ(S_OK, control->Stop());
    // Stopping the graph stops its filters, which the sink's base-class state shows.
    EXPECT_TRUE(((CBaseFilter*)sink)->IsStopped());

    control->Release();
    events->Release();
    source->Release();
    sink->Release();
}

TEST_F(Graph, PausesResumesAndRestartsAStream) {
    // A frame count of -1 is used here because the source must keep producing through pause, stop
    // and restart.
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 32, 32, -1);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    buildChain(source, sink);
    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    // Polls every 10 ms, up to 5 seconds, until the sink has received the given number of frames,
    // and returns whether it got there.
    auto waitFor = [&](int frames) {
        for (int i = 0; i < 500 && sink->received < frames; i++)
            Sleep(10);
        return sink->received >= frames;
    };
    ASSERT_EQ(S_OK, control->Run());
    EXPECT_TRUE(waitFor(5));
    ASSERT_EQ(S_OK, control->Pause());
    FILTER_STATE fs;
    sink->GetState(0, &fs);
    EXPECT_EQ(State_Paused, fs);
    ASSERT_EQ(S_OK, control->Run());
    EXPECT_TRUE(waitFor(10));
    ASSERT_EQ(S_OK, control->Stop());
    // The count is taken at Stop; 50 ms later it must not have changed.
    int atStop = sink->received;
    Sleep(50);
    EXPECT_EQ(atStop, sink->received.load()); // nothing arrives once stopped
    ASSERT_EQ(S_OK, control->Run());
    // A restart after Stop resumes delivery, and five more frames beyond the count at Stop must
    // arrive.
    EXPECT_TRUE(waitFor(atStop + 5));
    ASSERT_EQ(S_OK, control->Stop());
    control->Release();
    source->Release();
    sink->Release();
}

TEST_F(Graph, ReleasingTheGraphEndsARunningStream) {
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 32, 32, -1);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    buildChain(source, sink);
    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    ASSERT_EQ(S_OK, control->Run());
    control->Release();
    // Releasing the last reference to a running graph stops its filters and breaks their
    // connection, so the sink's input then reports that it is not connected.
    graph->Release();
    graph = nullptr;
    EXPECT_TRUE(((CBaseFilter*)sink)->IsStopped());
    IPin* in = pinNamed(sink, L"Input");
    IPin* peer = nullptr;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, in->ConnectedTo(&peer));
    in->Release();
    source->Release();
    sink->Release();
}

TEST_F(Graph, VideoInterfacesFailWithoutAFilterThatHasThem) {
    IVideoWindow* window = queryInterface<IVideoWindow>(graph, IID_IVideoWindow);
    IBasicVideo* video = queryInterface<IBasicVideo>(graph, IID_IBasicVideo);
    IMediaSeeking* seeking = queryInterface<IMediaSeeking>(graph, IID_IMediaSeeking);
    // All three interfaces can be queried on a graph with no filters; their calls then fail with
    // E_NOINTERFACE because no member filter supports them.
    ASSERT_TRUE(window && video && seeking);
    LONG w = 0, h = 0;
    EXPECT_EQ(E_NOINTERFACE, window->get_Width(&w));
    EXPECT_EQ(E_NOINTERFACE, window->SetWindowPosition(0, 0, 10, 10));
    EXPECT_EQ(E_NOINTERFACE, video->GetVideoSize(&w, &h));
    LONGLONG duration = 0;
    EXPECT_EQ(E_NOINTERFACE, seeking->GetDuration(&duration));
    window->Release();
    video->Release();
    seeking->Release();
}

// A renderer with a volume control: the graph's IBasicAudio reaches it.
class AudibleSink : public TestSink, public IBasicAudio {
public:
    AudibleSink() : TestSink(MEDIASUBTYPE_RGB24) {}
    // Routes the IUnknown methods through the base class, since both bases declare them.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // IID_IBasicAudio is answered with this object seen as IBasicAudio; every other IID goes
        // to TestSink.
        if (riid == IID_IBasicAudio) return GetInterface((IBasicAudio*)this, ppv);
        return TestSink::NonDelegatingQueryInterface(riid, ppv);
    }
    KV_IDISPATCH_WITHOUT_TYPE_LIBRARY
    STDMETHODIMP put_Volume(LONG v) override {
        // Stores the value so that the test can check what the graph forwarded.
        volume = v;
        return S_OK;
    }
    STDMETHODIMP get_Volume(LONG* v) override {
        *v = volume;
        return S_OK;
    }
    // Balance is left unimplemented so that the test can see the graph pass E_NOTIMPL back
    // unchanged.
    STDMETHODIMP put_Balance(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Balance(LONG*) override { return E_NOTIMPL; }
    LONG volume = 0;
};

TEST_F(Graph, ForwardsToAFilterThatHasTheInterface) {
    // new gives the test no reference, so AddRef takes one, which the final Release drops.
    auto* sink = new AudibleSink;
    sink->AddRef();
    ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Renderer"));
    IBasicAudio* audio = queryInterface<IBasicAudio>(graph, IID_IBasicAudio);
    ASSERT_NE(nullptr, audio);
    // The graph's IBasicAudio forwards the call to the filter that has it, so -300 lands in
    // sink->volume.
    EXPECT_EQ(S_OK, audio->put_Volume(-300));
    EXPECT_EQ(-300, sink->volume);
    LONG balance = 0;
    EXPECT_EQ(E_NOTIMPL, audio->get_Balance(&balance));
    audio->Release();
    graph->RemoveFilter(sink);
    audio = queryInterface<IBasicAudio>(graph, IID_IBasicAudio);
    // After RemoveFilter no member has IBasicAudio; a fresh query still succeeds, but its calls
    // fail with E_NOINTERFACE.
    EXPECT_EQ(E_NOINTERFACE, audio->put_Volume(0));
    audio->Release();
    sink->Release();
}

TEST_F(Graph, SavesAndLoadsAGraphFile) {
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 16, 16, 1);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    buildChain(source, sink);
    std::wstring path;
    // Each byte of the scratch path is widened into a wchar_t, so the path comes through unchanged
    // only if it is plain ASCII.
    for (char c : kvtest::scratchDir() + "/graph.grf")
        path.push_back((wchar_t)c);

    IStorage* storage = nullptr;
    // The storage is transacted, so nothing reaches the file until the Commit below; without the
    // Commit, reading it back would not find the stream.
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(),
                                     STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE |
                                         STGM_SHARE_EXCLUSIVE,
                                     0, &storage));
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, storage->CreateStream(L"ActiveMovieGraph",
                                          STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          &stream));
    IPersistStream* persist = queryInterface<IPersistStream>(graph, IID_IPersistStream);
    ASSERT_NE(nullptr, persist);
    // A graph holding filters and a connection reports itself dirty; Save with TRUE clears that,
    // so IsDirty then returns S_FALSE.
    EXPECT_EQ(S_OK, persist->IsDirty());
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    stream->Release();
    ASSERT_EQ(S_OK, storage->Commit(STGC_DEFAULT));
    storage->Release();
    persist->Release();

    // Read back: the text names both filters and their connection.
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, NULL, 0,
                                   &storage));
    ASSERT_EQ(S_OK, storage->OpenStream(L"ActiveMovieGraph", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                        0, &stream));
    // At most 4095 bytes are read, which keeps a terminating zero; got gives the real length for
    // the string.
    char text[4096] = {};
    ULONG got = 0;
    stream->Read(text, sizeof(text) - 1, &got);
    std::string saved(text, got);
    // The saved text starts with a "KVGRAPH 1" line, has a quoted FILTER line per filter, a
    // CONNECT line naming the output filter and pin and then the input filter and pin, and a
    // closing END line.
    EXPECT_EQ(0u, saved.find("KVGRAPH 1\n"));
    EXPECT_NE(std::string::npos, saved.find("FILTER \"Source\""));
    EXPECT_NE(std::string::npos, saved.find("FILTER \"Sink\""));
    EXPECT_NE(std::string::npos, saved.find("CONNECT \"Source\" \"Output\" \"Sink\" \"Input\""));
    EXPECT_NE(std::string::npos, saved.find("\nEND\n"));
    stream->Release();
    storage->Release();
    source->Release();
    sink->Release();
}

TEST_F(Graph, ANameWithLineBreaksSurvivesSavingAndLoading) {
    // Quotes, a backslash before an 'n', and real line breaks.
    const std::wstring name = L"Line one\nline \"two\"\r\\n end";
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, (void**)&renderer));
    ASSERT_EQ(S_OK, graph->AddFilter(renderer, name.c_str()));
    std::wstring path;
    for (char c : kvtest::scratchDir() + "/names.grf")
        path.push_back((wchar_t)c);
    IStorage* storage = nullptr;
    // This storage isn't transacted, so no Commit is needed; the test reads back through the same
    // open stream.
    ASSERT_EQ(S_OK,
              StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               &storage));
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, storage->CreateStream(L"ActiveMovieGraph",
                                          STGM_READWRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          &stream));
    IPersistStream* persist = queryInterface<IPersistStream>(graph, IID_IPersistStream);
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    persist->Release();

    LARGE_INTEGER zero = {};
    // Save leaves the stream position at the end, and Load reads from the current position, so the
    // stream is rewound first.
    stream->Seek(zero, STREAM_SEEK_SET, NULL);
    // The stream is loaded into a fresh graph, so finding the name proves it came back from the
    // stream.
    IGraphBuilder* loaded = newGraph();
    persist = queryInterface<IPersistStream>(loaded, IID_IPersistStream);
    EXPECT_EQ(S_OK, persist->Load(stream));
    IBaseFilter* found = nullptr;
    // The exact name, with its quotes, backslash-n and both line breaks, must come back unchanged.
    EXPECT_EQ(S_OK, loaded->FindFilterByName(name.c_str(), &found));
    if (found) found->Release();
    persist->Release();
    loaded->Release();
    stream->Release();
    storage->Release();
    renderer->Release();
}

TEST_F(Graph, ReleasingTheGraphTakesItsClockFromTheFilters) {
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));
    // The sink, the graph's only filter, is handed a clock, which GetSyncSource then returns as
    // non-null.
    ASSERT_EQ(S_OK, graph->SetDefaultSyncSource());
    IReferenceClock* clock = nullptr;
    ASSERT_EQ(S_OK, sink->GetSyncSource(&clock));
    ASSERT_NE(nullptr, clock);
    clock->Release();
    graph->Release();
    // Set to nullptr so that TearDown doesn't release the graph a second time.
    graph = nullptr;
    // A renderer that is the clock would otherwise keep itself alive.
    ASSERT_EQ(S_OK, sink->GetSyncSource(&clock));
    EXPECT_EQ(nullptr, clock);
    if (clock) clock->Release();
    sink->Release();
}

// One RGB24 input and two outputs: "Shown" offers RGB24 video, "Lost" the
// same under a major type nothing takes.
class Splitter : public CBaseFilter {
public:
    // The base filter and all three pins share lock_, and the pins report construction errors
    // through hr_.
    Splitter()
        : CBaseFilter(NAME("Splitter"), NULL, &lock_, GUID_NULL), in_(this, &hr_),
          shown_(this, L"Shown", MEDIATYPE_Video, &hr_), lost_(this, L"Lost", kLostType, &hr_) {}
    int GetPinCount() override { return 3; }
    // Index 0 is the input, 1 is "Shown" and 2 is "Lost"; any other index gives NULL.
    CBasePin* GetPin(int n) override {
        CBasePin* pins[] = {&in_, &shown_, &lost_};
        return n >= 0 && n < 3 ? pins[n] : NULL;
    }

private:
    static constexpr GUID kLostType = {
        0x2f0c6a51, 0x7e2d, 0x4c11, {0x9b, 0x3a, 0x5d, 0x61, 0x0e, 0x4f, 0x72, 0x83}};
    class In : public CBaseInputPin {
    public:
        In(Splitter* f, HRESULT* phr) : CBaseInputPin(NAME("In"), f, &f->lock_, phr, L"Input") {}
        HRESULT CheckMediaType(const CMediaType* mt) override {
            // Only the subtype is checked, so any major type carrying RGB24 is accepted.
            return IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB24) ? S_OK : S_FALSE;
        }
    };
    class Out : public CBaseOutputPin {
    public:
        Out(Splitter* f, LPCWSTR name, const GUID& major, HRESULT* phr)
            : CBaseOutputPin(NAME("Out"), f, &f->lock_, phr, name), major_(major) {}
        // Offers a single type: index 0 is an 8x8 RGB24 video type whose major type is then
        // replaced by the pin's own, a higher index ends the list, and a negative one is invalid.
        HRESULT GetMediaType(int i, CMediaType* mt) override {
            if (i < 0) return E_INVALIDARG;
            if (i > 0) return VFW_S_NO_MORE_ITEMS;
            makeVideoType(mt, MEDIASUBTYPE_RGB24, 8, 8);
            mt->SetType(&major_);
            return S_OK;
        }
        HRESULT CheckMediaType(const CMediaType* mt) override {
            // Only the major type is compared, so "Lost" connects only to an input that accepts
            // kLostType.
            return IsEqualGUID(*mt->Type(), major_) ? S_OK : S_FALSE;
        }
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
            request->cBuffers = 1;
            // 8 * 8 * 3 = 192 bytes, one 8x8 frame at three bytes a pixel in a single buffer; the
            // result of SetProperties is returned and the actual values go unused.
            request->cbBuffer = 8 * 8 * 3;
            ALLOCATOR_PROPERTIES actual;
            return alloc->SetProperties(request, &actual);
        }

    private:
        GUID major_;
    };
    // Declared before the pins because members are constructed in declaration order and the pin
    // constructors use &lock_ and &hr_.
    CCritSec lock_;
    HRESULT hr_ = S_OK;
    In in_;
    Out shown_, lost_;
};

TEST_F(Graph, RenderReportsAPartialRenderTwoFiltersDown) {
    // Source -> Convert -> Splitter, whose "Lost" output nothing renders.
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_TestX, 8, 8, 1);
    const CLSID convertClass = {
        0x5a1e3c77, 0x0b6d, 0x4f25, {0x8e, 0x19, 0x44, 0x7a, 0x2c, 0x90, 0x13, 0x5b}};
    auto* convert = new TestTransform(NULL, convertClass, MEDIASUBTYPE_TestX, TestTransform::Pass);
    // Takes the test's reference on an object made with new; the splitter below is handled the
    // same way.
    convert->AddRef();
    auto* splitter = new Splitter;
    splitter->AddRef();
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(convert, L"Convert"));
    ASSERT_EQ(S_OK, graph->AddFilter(splitter, L"Splitter"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));

    IPin* out = pinNamed(source, L"Output");
    // Render reports a partial render even though the output left unrendered, "Lost", sits two
    // filters below the pin that was rendered.
    EXPECT_EQ(VFW_S_PARTIAL_RENDER, graph->Render(out));
    IPin* shown = pinNamed(splitter, L"Shown");
    IPin* peer = nullptr;
    // The part that could be rendered stays connected: "Shown" has a peer.
    EXPECT_EQ(S_OK, shown->ConnectedTo(&peer));
    if (peer) peer->Release();
    shown->Release();
    out->Release();
    // The graph is released before the filters, and set to nullptr so that TearDown skips it.
    graph->Release();
    graph = nullptr;
    source->Release();
    convert->Release();
    splitter->Release();
    sink->Release();
}

TEST_F(Graph, RefusesToLoadACorruptGraphFile) {
    std::wstring path;
    for (char c : kvtest::scratchDir() + "/corrupt.grf")
        path.push_back((wchar_t)c);
    IStorage* storage = nullptr;
    ASSERT_EQ(S_OK,
              StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               &storage));
    IPersistStream* persist = queryInterface<IPersistStream>(graph, IID_IPersistStream);
    // Five texts, each of which must be refused: an empty stream, a version 2 header, an
    // unterminated quoted name, unparseable data after a filter name, and a header with no END.
    const char* texts[] = {"", "KVGRAPH 2\nEND\n", "KVGRAPH 1\nFILTER \"open\n",
                           "KVGRAPH 1\nFILTER \"x\" {nonsense}\nEND\n", "KVGRAPH 1\n"};
    for (const char* text : texts) {
        IStream* stream = nullptr;
        // STGM_CREATE replaces the previous stream of the same name on each pass, so each Load
        // sees only its own text.
        ASSERT_EQ(S_OK, storage->CreateStream(L"ActiveMovieGraph",
                                              STGM_READWRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE,
                                              0, 0, &stream));
        ULONG written = 0;
        stream->Write(text, (ULONG)strlen(text), &written);
        LARGE_INTEGER zero = {};
        // Rewound so that Load reads from the start of the text just written.
        stream->Seek(zero, STREAM_SEEK_SET, NULL);
        // Streaming text into the assertion puts the failing input into the test's failure
        // message.
        EXPECT_EQ(VFW_E_CORRUPT_GRAPH_FILE, persist->Load(stream)) << text;
        stream->Release();
    }
    persist->Release();
    storage->Release();
}

} // namespace
