// A filter graph for tests of the SDK base classes: made in SetUp; the
// filters a test adds are kept, pins connect directly, and the graph's
// events are read up to the one a test waits for.
#pragma once
#include "streams.h"

#include <gtest/gtest.h>
#include <chrono>
#include <vector>

namespace sdktest {

class SdkGraph : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IGraphBuilder, (void**)&graph_));
        graph_->QueryInterface(IID_IMediaControl, (void**)&control_);
        graph_->QueryInterface(IID_IMediaEvent, (void**)&events_);
        ASSERT_TRUE(control_ && events_);
    }
    void TearDown() override {
        releaseGraph();
        CoUninitialize();
    }
    // Stops the graph and lets go of it and of every filter added.
    void releaseGraph() {
        if (control_) control_->Stop();
        if (events_) events_->Release();
        if (control_) control_->Release();
        if (graph_) graph_->Release();
        for (IBaseFilter* f : filters_)
            f->Release();
        filters_.clear();
        events_ = nullptr;
        control_ = nullptr;
        graph_ = nullptr;
    }

    // Adds a filter created with one reference; the fixture keeps it.
    template <class F> F* add(F* filter, LPCWSTR name) {
        filters_.push_back(filter);
        EXPECT_EQ(S_OK, graph_->AddFilter(filter, name));
        return filter;
    }
    static IPin* pin(IBaseFilter* f, LPCWSTR id) {
        IPin* p = NULL;
        f->FindPin(id, &p);
        return p;
    }
    HRESULT connect(IBaseFilter* from, LPCWSTR out, IBaseFilter* to, LPCWSTR in) {
        IPin* a = pin(from, out);
        IPin* b = pin(to, in);
        HRESULT hr = (a && b) ? graph_->ConnectDirect(a, b, NULL) : E_POINTER;
        if (a) a->Release();
        if (b) b->Release();
        return hr;
    }
    // Event codes until `last` (included) or the time-out.
    std::vector<LONG> eventsUntil(LONG last, int timeoutMs = 5000) {
        std::vector<LONG> codes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            LONG code;
            LONG_PTR p1, p2;
            if (events_->GetEvent(&code, &p1, &p2, 20) != S_OK) continue;
            events_->FreeEventParams(code, p1, p2);
            codes.push_back(code);
            if (code == last) break;
        }
        return codes;
    }

    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEvent* events_ = nullptr;
    std::vector<IBaseFilter*> filters_;
};

} // namespace sdktest
