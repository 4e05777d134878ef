/*
 * Wraps a graph-manager instance for the tests. The constructor initialises COM, creates the graph
 * and asks it for its control and event interfaces, and ready() reports whether both were
 * obtained. add, connect and disconnect forward to the builder, and the destructor stops the graph
 * and releases all three interfaces before leaving COM.
 */
#include "filter_graph.h"

FilterGraph::FilterGraph() {
    CoInitialize(NULL);
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph_.outVoid())))
        return;
    // If either query fails, the matching Ref stays empty and ready() returns false.
    graph_->QueryInterface(IID_IMediaControl, control_.outVoid());
    graph_->QueryInterface(IID_IMediaEvent, events_.outVoid());
}

FilterGraph::~FilterGraph() {
    // Stops any running stream first, then releases every interface while COM is still
    // initialised, because CoUninitialize comes last.
    if (control_) control_->Stop();
    events_.reset();
    control_.reset();
    graph_.reset();
    CoUninitialize();
}

HRESULT FilterGraph::add(CBaseFilter* filter, LPCWSTR name) {
    return graph_->AddFilter(filter, name);
}

HRESULT FilterGraph::connect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) {
    return graph_->ConnectDirect(out, in, type);
}

HRESULT FilterGraph::disconnect(IPin* out, IPin* in) {
    // The graph's Disconnect frees one pin at a time, so both ends are freed; the input end is
    // left as it is if freeing the output fails.
    HRESULT hr = graph_->Disconnect(out);
    if (FAILED(hr)) return hr;
    return graph_->Disconnect(in);
}

std::vector<GraphEvent> FilterGraph::drainEvents() {
    std::vector<GraphEvent> events;
    GraphEvent e{};
    // A timeout of 0 returns at once, and any result other than S_OK ends the loop, including an
    // empty queue.
    while (events_->GetEvent(&e.code, &e.param1, &e.param2, 0) == S_OK) {
        events.push_back(e);
        // Parameters are freed right after the copy is stored, so callers get only the raw
        // LONG_PTR values.
        events_->FreeEventParams(e.code, e.param1, e.param2);
    }
    return events;
}
