// A real filter graph from the graph manager, with the usual chain of the
// tests: push source -> filter under test -> recording sink.
#pragma once
#include "push_source.h"
#include "recording_sink.h"
#include "ref.h"

#include <gtest/gtest.h>

#include <vector>

struct GraphEvent {
    LONG code;
    LONG_PTR param1, param2;
};

class FilterGraph {
public:
    FilterGraph();
    ~FilterGraph();

    HRESULT add(CBaseFilter* filter, LPCWSTR name);
    HRESULT connect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type = NULL);
    HRESULT disconnect(IPin* out, IPin* in);
    HRESULT run() { return control_->Run(); }
    HRESULT pause() { return control_->Pause(); }
    HRESULT stop() { return control_->Stop(); }
    // Every event queued so far, freed after reading.
    std::vector<GraphEvent> drainEvents();
    bool ready() const { return bool(control_) && bool(events_); }

private:
    Ref<IGraphBuilder> graph_;
    Ref<IMediaControl> control_;
    Ref<IMediaEvent> events_;
};
