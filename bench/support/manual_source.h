// What the graph benchmarks share: 1280x720 RGB24 frames, a source whose pin
// the benchmark drives from its own thread, and the memcpy of one frame
// that copying filters are measured against.
#pragma once
#include "test_filters.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace kvbench {

const int kWidth = 1280, kHeight = 720;
const size_t kFrameBytes = (size_t)kWidth * kHeight * 3;
const CLSID kBenchClsid = {
    0x5bd1c7a2, 0x0e47, 0x4a43, {0x9a, 0x51, 0x7d, 0x2c, 0x13, 0x8e, 0x44, 0x01}};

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
            kvtest::makeVideoType(mt, MEDIASUBTYPE_RGB24, kWidth, kHeight);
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

// The same bytes copied by hand between two buffers of the same kind.
inline void memcpyFrames(benchmark::State& state) {
    std::vector<BYTE> from(kFrameBytes, 1), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFrameBytes);
}

} // namespace kvbench
