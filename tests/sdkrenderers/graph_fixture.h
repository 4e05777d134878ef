// A filter graph for the renderer tests: the SDK tests' graph, run until
// EC_COMPLETE.
#pragma once
#include "sdk_graph.h"

namespace sdkrender {

class GraphTest : public sdktest::SdkGraph {
protected:
    // Runs and waits for EC_COMPLETE; the event codes up to it (included),
    // or up to the time-out.
    std::vector<LONG> runToCompletion(int timeoutMs = 10000) {
        if (FAILED(control_->Run())) return {};
        return eventsUntil(EC_COMPLETE, timeoutMs);
    }
};

} // namespace sdkrender
