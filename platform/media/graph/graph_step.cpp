// Frame stepping: the graph finds the renderer that steps, arms it and runs;
// the step driver pauses the graph again when the renderer has stepped.
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"

namespace kv::media {
namespace {

bool sameObject(IUnknown* a, IUnknown* b) {
    ComPtr<IUnknown> ua, ub;
    return SUCCEEDED(a->QueryInterface(IID_IUnknown, ua.outVoid())) &&
           SUCCEEDED(b->QueryInterface(IID_IUnknown, ub.outVoid())) && ua.get() == ub.get();
}

} // namespace

// Under lock_. S_OK with the renderer; S_FALSE when none can step;
// E_INVALIDARG when the object asked for is not a renderer of this graph.
HRESULT FilterGraph::findStepper(IUnknown* object, LONG multiple, ComPtr<IVideoFrameStep>* found) {
    bool named = false;
    for (const Member& m : members_) {
        if (object && !sameObject(object, m.filter.get())) continue;
        named = true;
        ComPtr<IVideoFrameStep> stepper;
        if (isRenderer(m.filter.get(), true) &&
            SUCCEEDED(m.filter.as(IID_IVideoFrameStep, stepper)) &&
            stepper->CanStep(multiple, NULL) == S_OK) {
            *found = stepper;
            return S_OK;
        }
    }
    return object && !named ? E_INVALIDARG : S_FALSE;
}

STDMETHODIMP FilterGraph::Step(DWORD dwFrames, IUnknown* pStepObject) {
    if (dwFrames == 0) return E_INVALIDARG;
    CAutoLock lock(&lock_);
    ComPtr<IVideoFrameStep> stepper;
    HRESULT hr = findStepper(pStepObject, dwFrames > 1, &stepper);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    // Counting starts from a still picture: a running graph pauses first.
    if (state_ == State_Running) {
        hr = pauseLocked();
        if (FAILED(hr)) return hr;
    }
    stepDriver_.arm();
    hr = stepper->Step(dwFrames, NULL);
    if (FAILED(hr)) {
        stepDriver_.cancel();
        return hr;
    }
    return runLocked(nullptr);
}

STDMETHODIMP FilterGraph::CanStep(LONG bMultiple, IUnknown* pStepObject) {
    CAutoLock lock(&lock_);
    ComPtr<IVideoFrameStep> stepper;
    return findStepper(pStepObject, bMultiple, &stepper);
}

// The graph keeps the state it is in; a renderer that held samples lets them go.
STDMETHODIMP FilterGraph::CancelStep() {
    CAutoLock lock(&lock_);
    stepDriver_.cancel();
    for (const Member& m : members_) {
        ComPtr<IVideoFrameStep> stepper;
        if (SUCCEEDED(m.filter.as(IID_IVideoFrameStep, stepper))) stepper->CancelStep();
    }
    return S_OK;
}

// On the driver's thread: pause only if the step is still the latest and the
// graph still runs (a stop or a new step may have come first).
void FilterGraph::finishStep(uint64_t ticket, LONG_PTR p1, LONG_PTR p2) {
    {
        CAutoLock lock(&lock_);
        if (state_ == State_Running && stepDriver_.isLatest(ticket)) pauseLocked();
    }
    events_.notify(EC_STEP_COMPLETE, p1, p2);
}

} // namespace kv::media
