// State changes and the reference clock. Every change goes to the filters
// downstream first (renderers before the filters that feed them), so a
// renderer is ready before data reaches it and stops taking data before its
// source stops sending.
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"
#include <algorithm>

namespace kv::media {
namespace {

// 10 ms between Run and stream time 0: the time filters get to start.
const REFERENCE_TIME kStartLatency = 100000;

// Collects the filters that the connected output pins of `filter` feed, one entry per connected
// pin, so a filter fed by two of its outputs appears twice; the visitor's seen list absorbs the
// repeat.
std::vector<ComPtr<IBaseFilter>> downstreamOf(IBaseFilter* filter) {
    std::vector<ComPtr<IBaseFilter>> result;
    for (const ComPtr<IPin>& out : pinsOf(filter, PINDIR_OUTPUT, false)) {
        ComPtr<IPin> peer;
        if (SUCCEEDED(out->ConnectedTo(peer.out())) && peer) {
            ComPtr<IBaseFilter> next = ownerOf(peer.get());
            if (next) result.push_back(next);
        }
    }
    return result;
}

// Depth-first, post-order: a filter is appended only after everything downstream of it. Marking it
// seen on entry makes a diamond or a cycle visit each filter once. For source S feeding decoder D
// feeding renderer R, visit(S) appends R, then D, then S.
void visit(IBaseFilter* f, std::vector<IBaseFilter*>& order, std::vector<IBaseFilter*>& seen) {
    if (std::find(seen.begin(), seen.end(), f) != seen.end()) return;
    seen.push_back(f);
    for (const ComPtr<IBaseFilter>& d : downstreamOf(f))
        visit(d.get(), order, seen);
    order.push_back(f);
}

} // namespace

// Walks from each member in members_ order; a member already reached from an earlier one keeps the
// position it got there, so the result is downstream-first across separate chains too.
std::vector<IBaseFilter*> FilterGraph::downstreamFirst() {
    std::vector<IBaseFilter*> order, seen;
    for (const Member& m : members_)
        visit(m.filter.get(), order, seen);
    // visit() can reach filters outside the graph; only members take part.
    order.erase(
        std::remove_if(order.begin(), order.end(), [this](IBaseFilter* f) { return !contains(f); }),
        order.end());
    return order;
}

// isRenderer yields a bool that adds as 0 or 1. The count tells the event queue how many
// EC_COMPLETE reports end a run.
size_t FilterGraph::countRenderers() {
    size_t n = 0;
    for (const Member& m : members_)
        n += isRenderer(m.filter.get(), true);
    return n;
}

// Pass 0 considers only renderers, pass 1 any member. The break leaves the member loop and
// `!chosen` ends the pass loop, so the first member in members_ order that exposes IReferenceClock
// wins.
STDMETHODIMP FilterGraph::SetDefaultSyncSource() {
    CAutoLock lock(&lock_);
    ComPtr<IReferenceClock> chosen;
    // A renderer's clock first (an audio renderer paces the graph), then any filter's.
    for (int pass = 0; pass < 2 && !chosen; pass++)
        for (const Member& m : members_)
            if ((pass == 1 || isRenderer(m.filter.get(), true)) &&
                SUCCEEDED(m.filter.as(IID_IReferenceClock, chosen)))
                break;
    // No member exposes a clock, so a system clock is created instead.
    if (!chosen) {
        HRESULT hr = KvCreateObject(CSystemClock::CreateInstance, NULL, IID_IReferenceClock,
                                    chosen.outVoid());
        if (FAILED(hr)) return hr;
    }
    distributeClock(chosen.get());
    return S_OK;
}

// clockChosen_ is set even for a null clock, so after SetSyncSource(NULL) ensureClock picks no
// default and clockTime stays 0. Return values of the filters' SetSyncSource are not checked.
void FilterGraph::distributeClock(IReferenceClock* clock) {
    clock_ = ComPtr<IReferenceClock>(clock);
    clockChosen_ = true;
    for (const Member& m : members_)
        m.filter->SetSyncSource(clock);
}

// Only while stopped; a null clock is accepted and leaves the graph unclocked.
STDMETHODIMP FilterGraph::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(&lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    distributeClock(pClock);
    return S_OK;
}

// Hands out an added reference, or null with S_OK when no clock is set.
STDMETHODIMP FilterGraph::GetSyncSource(IReferenceClock** pClock) {
    CheckPointer(pClock, E_POINTER);
    CAutoLock lock(&lock_);
    *pClock = clock_.get();
    if (*pClock) (*pClock)->AddRef();
    return S_OK;
}

HRESULT FilterGraph::ensureClock() {
    return clockChosen_ ? S_OK : SetDefaultSyncSource();
}

// Without a clock stream time does not advance with anything: it stays 0.
REFERENCE_TIME FilterGraph::clockTime() {
    REFERENCE_TIME now = 0;
    if (clock_) clock_->GetTime(&now);
    return now;
}

// The EC_COMPLETE count restarts only from Stopped, so pause and resume keep reports already
// received. From Running, the stream time reached is saved: a clock at 5,000,000 with streamStart_
// 1,000,000 gives pausedAt_ 4,000,000. Every filter is paused and state_ becomes Paused even if
// one fails; the first failure is returned.
HRESULT FilterGraph::pauseLocked() {
    HRESULT hr = ensureClock();
    if (FAILED(hr)) return hr;
    if (state_ == State_Stopped) events_.beginRun(countRenderers());
    if (state_ == State_Running) pausedAt_ = clockTime() - streamStart_;
    HRESULT result = S_OK;
    for (IBaseFilter* f : downstreamFirst()) {
        hr = f->Pause();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    state_ = State_Paused;
    return result;
}

STDMETHODIMP FilterGraph::Pause() {
    CAutoLock lock(&lock_);
    return pauseLocked();
}

STDMETHODIMP FilterGraph::Run() {
    CAutoLock lock(&lock_);
    return runLocked(nullptr);
}

STDMETHODIMP FilterGraph::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&lock_);
    return runLocked(&tStart);
}

HRESULT FilterGraph::runLocked(const REFERENCE_TIME* start) {
    if (state_ == State_Running) return S_OK;
    // Read before pauseLocked, which changes state_ to Paused.
    bool fresh = state_ == State_Stopped;
    HRESULT hr = pauseLocked();
    if (FAILED(hr)) return hr;
    // Fresh: now 2,000,000 gives streamStart_ 2,100,000, so stream time 0 falls 10 ms later.
    // Resume: pausedAt_ 4,000,000 and now 9,000,000 give 5,000,000, so stream time restarts at
    // 4,000,000.
    const REFERENCE_TIME now = clockTime();
    // A resumed graph continues its stream time where it paused.
    if (start)
        streamStart_ = *start;
    else
        streamStart_ = fresh ? now + kStartLatency : now - pausedAt_;
    HRESULT result = S_OK;
    for (IBaseFilter* f : downstreamFirst()) {
        hr = f->Run(streamStart_);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    state_ = State_Running;
    return result;
}

// Stepping is cancelled before the filters stop. Stop does not call ensureClock.
STDMETHODIMP FilterGraph::Stop() {
    CAutoLock lock(&lock_);
    stepDriver_.cancel();
    HRESULT result = S_OK;
    for (IBaseFilter* f : downstreamFirst()) {
        HRESULT hr = f->Stop();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    state_ = State_Stopped;
    pausedAt_ = 0;
    // With the renderer count at 0, EC_COMPLETE reports arriving after the stop are dropped.
    // Events already queued stay queued.
    events_.clearCompletion();
    return result;
}

// Reports the graph's own state_ but takes its result from the filters: VFW_S_STATE_INTERMEDIATE
// if any is still in transition, or the first failure at once. Each filter gets the whole timeout,
// so the total wait can be several timeouts.
STDMETHODIMP FilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
    CheckPointer(pfs, E_POINTER);
    CAutoLock lock(&lock_);
    *pfs = state_;
    HRESULT result = S_OK;
    for (const Member& m : members_) {
        FILTER_STATE fs;
        HRESULT hr = m.filter->GetState((DWORD)(msTimeout < 0 ? INFINITE : msTimeout), &fs);
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = hr;
        else if (FAILED(hr))
            return hr;
    }
    return result;
}

STDMETHODIMP FilterGraph::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) {
    CheckPointer(State, E_POINTER);
    OAFilterState state = State_Stopped;
    const LONG timeout =
        dwMilliSecsTimeout == INFINITE ? -1 : static_cast<LONG>(dwMilliSecsTimeout);
    HRESULT hr = GetState(timeout, &state);
    *State = static_cast<FILTER_STATE>(state);
    return hr;
}

STDMETHODIMP FilterGraph::RenderFile(BSTR strFilename) {
    return RenderFile(strFilename, NULL);
}

// The file name is also the filter's name.
STDMETHODIMP FilterGraph::AddSourceFilter(BSTR strFilename, IUnknown** ppUnk) {
    CheckPointer(ppUnk, E_POINTER);
    return AddSourceFilter(strFilename, strFilename, (IBaseFilter**)ppUnk);
}

STDMETHODIMP FilterGraph::get_FilterCollection(IUnknown** ppUnk) {
    if (ppUnk) *ppUnk = NULL;
    return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::get_RegFilterCollection(IUnknown** ppUnk) {
    if (ppUnk) *ppUnk = NULL;
    return E_NOTIMPL;
}

// Pausing cues the data; stopping then leaves the graph ready to run.
STDMETHODIMP FilterGraph::StopWhenReady() {
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
    return Stop();
}

} // namespace kv::media
