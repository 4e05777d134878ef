// The graph's own cost per frame for 1280x720 RGB24 frames: a source pushes
// samples through N pass-through filters (allocator, delivery and the
// streaming checks of every input pin, no pixel touched) into a sink; and a
// filter that copies each frame, next to a plain memcpy of the same bytes.
#include "test_filters.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

using namespace kvtest;

namespace {

const int kWidth = 1280, kHeight = 720;
const size_t kFrameBytes = (size_t)kWidth * kHeight * 3;
const CLSID kBenchClsid = {
    0x5bd1c7a2, 0x0e47, 0x4a43, {0x9a, 0x51, 0x7d, 0x2c, 0x13, 0x8e, 0x44, 0x01}};

// A source whose pin the benchmark drives from its own thread.
class ManualSource : public CBaseFilter {
public:
    class Pin : public CBaseOutputPin {
    public:
        Pin(ManualSource* f, HRESULT* phr)
            : CBaseOutputPin(NAME("Manual output"), f, &f->lock_, phr, L"Output") {}
        HRESULT CheckMediaType(const CMediaType* mt) override {
            CMediaType mine;
            GetMediaType(0, &mine);
            return mine == *mt ? S_OK : S_FALSE;
        }
        HRESULT GetMediaType(int position, CMediaType* mt) override {
            if (position != 0) return VFW_S_NO_MORE_ITEMS;
            makeVideoType(mt, MEDIASUBTYPE_RGB24, kWidth, kHeight);
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
            request->cBuffers = 2;
            request->cbBuffer = (LONG)kFrameBytes;
            ALLOCATOR_PROPERTIES actual;
            return alloc->SetProperties(request, &actual);
        }
        // Writes every source buffer once, so frames read real memory (an
        // untouched buffer reads the shared zero page and flatters copies).
        void touchBuffers() {
            IMediaSample* held[2] = {};
            for (IMediaSample*& sample : held) {
                if (FAILED(GetDeliveryBuffer(&sample, NULL, NULL, 0))) break;
                BYTE* data = NULL;
                sample->GetPointer(&data);
                std::memset(data, 0x5A, (size_t)sample->GetSize());
            }
            for (IMediaSample* sample : held)
                if (sample) sample->Release();
        }
        HRESULT pushFrame() {
            IMediaSample* sample = NULL;
            HRESULT hr = GetDeliveryBuffer(&sample, NULL, NULL, 0);
            if (FAILED(hr)) return hr;
            hr = Deliver(sample);
            sample->Release();
            return hr;
        }
    };
    ManualSource() : CBaseFilter(NAME("Manual source"), NULL, &lock_, kBenchClsid) {
        HRESULT hr = S_OK;
        pin_ = new Pin(this, &hr);
    }
    ~ManualSource() override { delete pin_; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin_ : NULL; }
    Pin* pin() { return pin_; }

private:
    CCritSec lock_;
    Pin* pin_;
};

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

// The same bytes copied by hand between two buffers of the same kind.
void BM_Memcpy(benchmark::State& state) {
    std::vector<BYTE> from(kFrameBytes, 1), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFrameBytes);
}
BENCHMARK(BM_Memcpy);

} // namespace

BENCHMARK_MAIN();
