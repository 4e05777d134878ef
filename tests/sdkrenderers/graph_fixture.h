// A filter graph for the renderer tests: filters added by the test, pins
// connected directly, and the events up to EC_COMPLETE.
#pragma once
#include "streams.h"
#include <gtest/gtest.h>
#include <vector>

namespace sdkrender {

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Stops the graph and lets go of it and of every filter added.
    void releaseGraph();
    // Adds a filter holding one reference of the caller's; the fixture keeps it.
    IBaseFilter* add(IBaseFilter* filter, LPCWSTR name);
    HRESULT connect(IBaseFilter* from, LPCWSTR out, IBaseFilter* to, LPCWSTR in);
    // Runs and waits for EC_COMPLETE; the event codes up to it (included),
    // or up to the time-out.
    std::vector<LONG> runToCompletion(int timeoutMs = 10000);

    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEvent* events_ = nullptr;
    std::vector<IBaseFilter*> filters_;
};

} // namespace sdkrender
