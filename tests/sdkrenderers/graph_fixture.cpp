/*
 * Sets up one filter graph per test on an apartment-threaded COM thread and owns the filters put
 * into it. SetUp creates the graph and takes its control and event interfaces. add hands a filter
 * to the graph and keeps the caller's reference in filters_. connect joins two named pins
 * directly, and runToCompletion runs the graph and drains events. releaseGraph can run more than
 * once, since it nulls what it let go, and TearDown calls it before CoUninitialize.
 */
#include "graph_fixture.h"
#include <chrono>

namespace sdkrender {

void GraphTest::SetUp() {
    ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IGraphBuilder, (void**)&graph_));
    graph_->QueryInterface(IID_IMediaControl, (void**)&control_);
    graph_->QueryInterface(IID_IMediaEvent, (void**)&events_);
    ASSERT_TRUE(control_ && events_);
}

void GraphTest::releaseGraph() {
    // The graph is stopped before any interface or filter is released, so nothing is let go while
    // it is running.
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

void GraphTest::TearDown() {
    releaseGraph();
    CoUninitialize();
}

IBaseFilter* GraphTest::add(IBaseFilter* filter, LPCWSTR name) {
    filters_.push_back(filter);
    EXPECT_EQ(S_OK, graph_->AddFilter(filter, name));
    return filter;
}

HRESULT GraphTest::connect(IBaseFilter* from, LPCWSTR out, IBaseFilter* to, LPCWSTR in) {
    IPin *a = NULL, *b = NULL;
    from->FindPin(out, &a);
    to->FindPin(in, &b);
    HRESULT hr = (a && b) ? graph_->ConnectDirect(a, b, NULL) : E_POINTER;
    if (a) a->Release();
    if (b) b->Release();
    return hr;
}

std::vector<LONG> GraphTest::runToCompletion(int timeoutMs) {
    std::vector<LONG> codes;
    if (FAILED(control_->Run())) return codes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        LONG code;
        LONG_PTR p1, p2;
        // Each poll waits 20 ms. Any result but S_OK, a timeout included, just loops until the
        // deadline, which bounds the whole call by timeoutMs.
        if (events_->GetEvent(&code, &p1, &p2, 20) != S_OK) continue;
        events_->FreeEventParams(code, p1, p2);
        codes.push_back(code);
        if (code == EC_COMPLETE) break;
    }
    return codes;
}

} // namespace sdkrender
