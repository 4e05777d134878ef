// The graph's own cost per frame for 1280x720 RGB24 frames: a source pushes
// samples through N pass-through filters (allocator, delivery and the
// streaming checks of every input pin, no pixel touched) into a sink; and a
// filter that copies each frame, next to a plain memcpy of the same bytes.
#include "manual_source.h"

using namespace kvtest;
using namespace kvbench;

namespace {

// source -> filters... -> sink, running.
class Pipeline {
public:
    Pipeline(int filters, TestTransform::Mode mode) {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         (void**)&graph_);
        source_ = new ManualSource;
        source_->AddRef();
        graph_->AddFilter(source_, L"Source");
        IPin* out = source_->pin();
        out->AddRef();
        for (int i = 0; i < filters; i++) {
            auto* f = new TestTransform(NULL, kBenchClsid, MEDIASUBTYPE_RGB24, mode);
            f->AddRef();
            graph_->AddFilter(f, L"Filter");
            IPin* in = NULL;
            f->FindPin(L"Input", &in);
            graph_->ConnectDirect(out, in, NULL);
            in->Release();
            out->Release();
            f->FindPin(L"Output", &out);
            filters_.push_back(f);
        }
        sink_ = TestSink::create(MEDIASUBTYPE_RGB24);
        graph_->AddFilter(sink_, L"Sink");
        IPin* in = NULL;
        sink_->FindPin(L"Input", &in);
        graph_->ConnectDirect(out, in, NULL);
        in->Release();
        out->Release();
        graph_->QueryInterface(IID_IMediaControl, (void**)&control_);
        control_->Run();
        source_->pin()->touchBuffers();
    }
    ~Pipeline() {
        control_->Stop();
        control_->Release();
        graph_->Release();
        for (IBaseFilter* f : filters_)
            f->Release();
        source_->Release();
        sink_->Release();
        CoUninitialize();
    }
    HRESULT push() { return source_->pin()->pushFrame(); }
    int received() const { return sink_->received; }

private:
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    ManualSource* source_ = nullptr;
    std::vector<IBaseFilter*> filters_;
    TestSink* sink_ = nullptr;
};

void BM_PassThroughFilters(benchmark::State& state) {
    Pipeline pipeline((int)state.range(0), TestTransform::Pass);
    for (auto _ : state) {
        if (pipeline.push() != S_OK) state.SkipWithError("delivery failed");
    }
    state.counters["frames"] = pipeline.received();
}
BENCHMARK(BM_PassThroughFilters)->Arg(0)->Arg(1)->Arg(4)->Arg(8);

void BM_CopyingFilter(benchmark::State& state) {
    Pipeline pipeline(1, TestTransform::Copy);
    for (auto _ : state) {
        if (pipeline.push() != S_OK) state.SkipWithError("delivery failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFrameBytes);
}
BENCHMARK(BM_CopyingFilter);

void BM_Memcpy(benchmark::State& state) {
    memcpyFrames(state);
}
BENCHMARK(BM_Memcpy);

} // namespace

BENCHMARK_MAIN();
