// 1280x720 RGB24 frames pushed from the benchmark's thread through one
// filter into a sink: a bare pass-through hop (the graph's own cost), a
// CTransInPlaceFilter with an empty Transform (must cost no more than the
// hop: no copy), a CTransformFilter whose Transform is one memcpy (must
// cost no more than the hop plus the copy), and memcpy alone.
#include "manual_source.h"

using namespace kvtest;
using namespace kvbench;

namespace {

class NoOpInPlace : public CTransInPlaceFilter {
public:
    NoOpInPlace() : CTransInPlaceFilter(NAME("no-op"), NULL, kBenchClsid, NULL) {}
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT Transform(IMediaSample*) override { return S_OK; }
};

class MemcpyTransform : public CTransformFilter {
public:
    MemcpyTransform() : CTransformFilter(NAME("memcpy"), NULL, kBenchClsid) {}
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position != 0) return VFW_S_NO_MORE_ITEMS;
        *mt = m_pInput->CurrentMediaType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = 2;
        request->cbBuffer = (LONG)kFrameBytes;
        ALLOCATOR_PROPERTIES actual;
        return alloc->SetProperties(request, &actual);
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        BYTE *src = NULL, *dst = NULL;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        std::memcpy(dst, src, (size_t)in->GetActualDataLength());
        return out->SetActualDataLength(in->GetActualDataLength());
    }
};

// source -> filter -> sink, running.
class Pipeline {
public:
    Pipeline(IBaseFilter* filter, LPCWSTR in, LPCWSTR out) : filter_(filter) {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         (void**)&graph_);
        source_ = new ManualSource;
        source_->AddRef();
        sink_ = TestSink::create(MEDIASUBTYPE_RGB24);
        graph_->AddFilter(source_, L"Source");
        graph_->AddFilter(filter_, L"Filter");
        graph_->AddFilter(sink_, L"Sink");
        connect(source_, L"Output", filter_, in);
        connect(filter_, out, sink_, L"Input");
        graph_->QueryInterface(IID_IMediaControl, (void**)&control_);
        control_->Run();
        source_->pin()->touchBuffers();
    }
    ~Pipeline() {
        control_->Stop();
        control_->Release();
        graph_->Release();
        filter_->Release();
        source_->Release();
        sink_->Release();
        CoUninitialize();
    }
    HRESULT push() { return source_->pin()->pushFrame(); }
    int received() const { return sink_->received; }

private:
    void connect(IBaseFilter* a, LPCWSTR out, IBaseFilter* b, LPCWSTR in) {
        IPin *o = NULL, *i = NULL;
        a->FindPin(out, &o);
        b->FindPin(in, &i);
        if (o && i) graph_->ConnectDirect(o, i, NULL);
        if (o) o->Release();
        if (i) i->Release();
    }
    IBaseFilter* filter_;
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    ManualSource* source_ = nullptr;
    TestSink* sink_ = nullptr;
};

template <class F> IBaseFilter* make() {
    F* f = new F;
    f->AddRef();
    return f;
}

// The base-class filters name their pins "In" and "Out".
void run(benchmark::State& state, IBaseFilter* filter, LPCWSTR in = L"In", LPCWSTR out = L"Out") {
    Pipeline pipeline(filter, in, out);
    for (auto _ : state) {
        if (pipeline.push() != S_OK) state.SkipWithError("delivery failed");
    }
    if (pipeline.received() < (int)state.iterations()) state.SkipWithError("frames lost");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFrameBytes);
}

// The test transform in pass mode: input pin checks and one Deliver.
void BM_PassThroughHop(benchmark::State& state) {
    auto* f = new TestTransform(NULL, kBenchClsid, MEDIASUBTYPE_RGB24, TestTransform::Pass);
    f->AddRef();
    run(state, f, L"Input", L"Output");
}
BENCHMARK(BM_PassThroughHop);

void BM_TransInPlaceFilter(benchmark::State& state) {
    run(state, make<NoOpInPlace>());
}
BENCHMARK(BM_TransInPlaceFilter);

void BM_TransformFilterMemcpy(benchmark::State& state) {
    run(state, make<MemcpyTransform>());
}
BENCHMARK(BM_TransformFilterMemcpy);

void BM_Memcpy(benchmark::State& state) {
    memcpyFrames(state);
}
BENCHMARK(BM_Memcpy);

} // namespace

BENCHMARK_MAIN();
