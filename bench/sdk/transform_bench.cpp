// 1280x720 RGB24 frames pushed from the benchmark's thread through one
// filter into a sink: a bare pass-through hop (the graph's own cost), a
// CTransInPlaceFilter with an empty Transform (must cost no more than the
// hop: no copy), a CTransformFilter whose Transform is one memcpy (must
// cost no more than the hop plus the copy), and memcpy alone.
#include "test_filters.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <vector>

using namespace kvtest;

namespace {

const int kWidth = 1280, kHeight = 720;
const size_t kFrameBytes = (size_t)kWidth * kHeight * 3;
const CLSID kBenchClsid = {
    0x5bd1c7a2, 0x0e47, 0x4a43, {0x9a, 0x51, 0x7d, 0x2c, 0x13, 0x8e, 0x44, 0x02}};

class Driver : public CBaseFilter {
public:
    class Pin : public CBaseOutputPin {
    public:
        Pin(Driver* f, HRESULT* phr)
            : CBaseOutputPin(NAME("Driver"), f, &f->lock_, phr, L"Output") {}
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
        HRESULT push() {
            IMediaSample* sample = NULL;
            HRESULT hr = GetDeliveryBuffer(&sample, NULL, NULL, 0);
            if (FAILED(hr)) return hr;
            // Real memory, not the shared zero page.
            BYTE* data = NULL;
            sample->GetPointer(&data);
            data[0] = 1;
            hr = Deliver(sample);
            sample->Release();
            return hr;
        }
    };
    Driver() : CBaseFilter(NAME("Driver"), NULL, &lock_, kBenchClsid) {
        HRESULT hr = S_OK;
        pin_ = new Pin(this, &hr);
    }
    ~Driver() override { delete pin_; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin_ : NULL; }
    Pin* pin() { return pin_; }

private:
    CCritSec lock_;
    Pin* pin_;
};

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

// driver -> filter -> sink, running.
class Pipeline {
public:
    Pipeline(IBaseFilter* filter, LPCWSTR in, LPCWSTR out) : filter_(filter) {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         (void**)&graph_);
        driver_ = new Driver;
        driver_->AddRef();
        sink_ = TestSink::create(MEDIASUBTYPE_RGB24);
        graph_->AddFilter(driver_, L"Driver");
        graph_->AddFilter(filter_, L"Filter");
        graph_->AddFilter(sink_, L"Sink");
        connect(driver_, L"Output", filter_, in);
        connect(filter_, out, sink_, L"Input");
        graph_->QueryInterface(IID_IMediaControl, (void**)&control_);
        control_->Run();
    }
    ~Pipeline() {
        control_->Stop();
        control_->Release();
        graph_->Release();
        filter_->Release();
        driver_->Release();
        sink_->Release();
        CoUninitialize();
    }
    HRESULT push() { return driver_->pin()->push(); }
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
    Driver* driver_ = nullptr;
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
