// The graph manager's membership: adding, removing, finding and enumerating
// filters, and connections made exactly as asked.
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"
#include <cwchar>

namespace kv::media {
namespace {

// A snapshot of the graph's filters.
class FilterEnum : public CUnknown, public IEnumFilters {
public:
    // Holds its own references to the filters present when EnumFilters ran. Filters added or
    // removed later do not show up in it.
    FilterEnum(std::vector<ComPtr<IBaseFilter>> filters, size_t position)
        : CUnknown(NAME("Filter enumerator"), NULL), filters_(std::move(filters)),
          position_(position) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IEnumFilters) return GetInterface((IEnumFilters*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP Next(ULONG c, IBaseFilter** out, ULONG* fetched) override {
        CheckPointer(out, E_POINTER);
        // Without fetched, at most one filter may be asked for. Asking for three with two left
        // returns two and S_FALSE.
        if (!fetched && c > 1) return E_INVALIDARG;
        ULONG n = 0;
        while (n < c && position_ < filters_.size()) {
            out[n] = filters_[position_++].get();
            out[n++]->AddRef();
        }
        if (fetched) *fetched = n;
        return n == c ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG c) override {
        // Skipping past the end stops at the end and returns S_FALSE.
        if (c > filters_.size() - position_) {
            position_ = filters_.size();
            return S_FALSE;
        }
        position_ += c;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** out) override {
        CheckPointer(out, E_POINTER);
        // The clone takes its own references and the current position, then advances
        // independently.
        auto* copy = new (std::nothrow) FilterEnum(filters_, position_);
        if (!copy) return E_OUTOFMEMORY;
        return GetInterface((IEnumFilters*)copy, (void**)out);
    }

private:
    std::vector<ComPtr<IBaseFilter>> filters_;
    size_t position_;
};

// Breaks every connection of a filter's pins, on both sides.
void disconnectAll(IBaseFilter* filter) {
    for (PIN_DIRECTION dir : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        // Each connected pin is broken at its peer first and then at itself. A pin whose
        // ConnectedTo fails is left as it is.
        for (const ComPtr<IPin>& pin : pinsOf(filter, dir, false)) {
            ComPtr<IPin> peer;
            if (SUCCEEDED(pin->ConnectedTo(peer.out())) && peer) {
                peer->Disconnect();
                pin->Disconnect();
            }
        }
    }
}

} // namespace

FilterGraph::FilterGraph(LPUNKNOWN outer) : CUnknown(NAME("Filter graph"), outer) {}

// The last release ends the graph: stop, break connections, let filters go.
FilterGraph::~FilterGraph() {
    // The step thread takes the graph's lock: it ends before the graph does.
    stepDriver_.shutdown();
    // Stop runs before the members are taken out, so filters are stopped before their connections
    // are broken.
    Stop();
    std::vector<Member> members;
    {
        CAutoLock lock(&lock_);
        // Swapping under the lock empties the graph first. The pin and clock calls below then run
        // without holding the lock.
        members.swap(members_);
    }
    for (Member& m : members)
        disconnectAll(m.filter.get());
    // As RemoveFilter does: a renderer that is the graph's clock would
    // otherwise hold itself.
    for (Member& m : members) {
        m.filter->SetSyncSource(NULL);
        // Each filter is told it has left the graph. The references in members are released when
        // the vector is destroyed at the end.
        m.filter->JoinFilterGraph(NULL, NULL);
    }
}

CUnknown* CALLBACK FilterGraph::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) FilterGraph(outer);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP FilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    // The casts go through IFilterGraph2, so IFilterGraph, IGraphBuilder and IFilterGraph2 all
    // yield the same pointer.
    if (riid == IID_IFilterGraph) return GetInterface((IFilterGraph*)(IFilterGraph2*)this, ppv);
    if (riid == IID_IGraphBuilder) return GetInterface((IGraphBuilder*)(IFilterGraph2*)this, ppv);
    if (riid == IID_IFilterGraph2) return GetInterface((IFilterGraph2*)this, ppv);
    if (riid == IID_IMediaControl) return GetInterface((IMediaControl*)this, ppv);
    if (riid == IID_IMediaFilter) return GetInterface((IMediaFilter*)this, ppv);
    if (riid == IID_IMediaEvent) return GetInterface((IMediaEvent*)(IMediaEventEx*)this, ppv);
    if (riid == IID_IMediaEventEx) return GetInterface((IMediaEventEx*)this, ppv);
    if (riid == IID_IMediaEventSink) return GetInterface((IMediaEventSink*)this, ppv);
    if (riid == IID_IMediaSeeking) return GetInterface((IMediaSeeking*)this, ppv);
    if (riid == IID_IMediaPosition) return GetInterface((IMediaPosition*)this, ppv);
    if (riid == IID_IVideoFrameStep) return GetInterface((IVideoFrameStep*)this, ppv);
    if (riid == IID_IBasicAudio) return GetInterface((IBasicAudio*)this, ppv);
    if (riid == IID_IBasicVideo) return GetInterface((IBasicVideo*)this, ppv);
    if (riid == IID_IVideoWindow) return GetInterface((IVideoWindow*)this, ppv);
    if (riid == IID_IPersistStream) return GetInterface((IPersistStream*)this, ppv);
    if (riid == IID_IPersist) return GetInterface((IPersist*)(IPersistStream*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Compares pointers only. Both callers hold lock_ while it reads members_.
bool FilterGraph::contains(IBaseFilter* filter) {
    for (const Member& m : members_)
        if (m.filter.get() == filter) return true;
    return false;
}

bool FilterGraph::pinInGraph(IPin* pin) {
    PIN_INFO info = {};
    // QueryPinInfo adds a reference to the owning filter, which is released below. A pin without
    // an owner counts as outside the graph.
    if (FAILED(pin->QueryPinInfo(&info))) return false;
    bool in = info.pFilter && contains(info.pFilter);
    if (info.pFilter) info.pFilter->Release();
    return in;
}

std::wstring FilterGraph::uniqueName(LPCWSTR wanted) {
    // A null or empty name becomes "Filter". Names are cut to MAX_FILTER_NAME - 6 characters,
    // leaving room for a five-character suffix and the terminator.
    std::wstring base = wanted && *wanted ? wanted : L"Filter";
    if (base.size() > MAX_FILTER_NAME - 6) base.resize(MAX_FILTER_NAME - 6);
    auto taken = [this](const std::wstring& name) {
        for (const Member& m : members_)
            if (m.name == name) return true;
        return false;
    };
    if (!taken(base)) return base;
    for (int n = 1; n < 10000; n++) {
        WCHAR suffix[8];
        // Tries " 0001" to " 9999" in order: if "Cam" and "Cam 0001" are taken, "Cam 0002" is
        // returned.
        std::swprintf(suffix, 8, L" %04d", n);
        if (!taken(base + suffix)) return base + suffix;
    }
    // With all 9999 suffixes taken the name is empty, and AddFilter turns that into
    // VFW_E_DUPLICATE_NAME.
    return std::wstring();
}

STDMETHODIMP FilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    CheckPointer(pFilter, E_POINTER);
    CAutoLock lock(&lock_);
    // The same filter pointer cannot be added twice.
    if (contains(pFilter)) return E_INVALIDARG;
    std::wstring name = uniqueName(pName);
    if (name.empty()) return VFW_E_DUPLICATE_NAME;
    // The filter joins before it is recorded, so a filter that refuses to join leaves the member
    // list unchanged.
    HRESULT hr = pFilter->JoinFilterGraph((IFilterGraph*)(IFilterGraph2*)this, name.c_str());
    if (FAILED(hr)) return hr;
    members_.push_back({ComPtr<IBaseFilter>(pFilter), name});
    // A filter added after a clock was set gets that clock at once.
    if (clock_) pFilter->SetSyncSource(clock_.get());
    dirty_ = true;
    bool renamed = !pName || name != pName;
    // Only a non-empty caller name that had to change gives VFW_S_DUPLICATE_NAME. A null or empty
    // name that became "Filter" still gives S_OK.
    return renamed && pName && *pName ? VFW_S_DUPLICATE_NAME : S_OK;
}

STDMETHODIMP FilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    CheckPointer(pFilter, E_POINTER);
    // keep holds a reference past the erase, so the filter stays alive through the disconnect and
    // leave calls made after the lock is dropped.
    ComPtr<IBaseFilter> keep;
    {
        CAutoLock lock(&lock_);
        auto it = members_.begin();
        while (it != members_.end() && it->filter.get() != pFilter)
            ++it;
        if (it == members_.end()) return VFW_E_NOT_FOUND;
        // Its neighbours would keep streaming into a filter that left.
        if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
        keep = it->filter;
        members_.erase(it);
        dirty_ = true;
    }
    disconnectAll(pFilter);
    pFilter->SetSyncSource(NULL);
    return pFilter->JoinFilterGraph(NULL, NULL);
}

STDMETHODIMP FilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    // Each member is copied with a new reference while the lock is held; the enumerator is built
    // after the lock is released.
    std::vector<ComPtr<IBaseFilter>> filters;
    {
        CAutoLock lock(&lock_);
        for (const Member& m : members_)
            filters.push_back(m.filter);
    }
    auto* e = new (std::nothrow) FilterEnum(std::move(filters), 0);
    if (!e) return E_OUTOFMEMORY;
    return GetInterface((IEnumFilters*)e, (void**)ppEnum);
}

STDMETHODIMP FilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    CheckPointer(ppFilter, E_POINTER);
    *ppFilter = NULL;
    CheckPointer(pName, E_POINTER);
    CAutoLock lock(&lock_);
    for (const Member& m : members_) {
        if (m.name == pName) {
            *ppFilter = m.filter.get();
            (*ppFilter)->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP FilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(ppinOut, E_POINTER);
    CheckPointer(ppinIn, E_POINTER);
    CAutoLock lock(&lock_);
    // Both pins must belong to member filters. The connection itself, media type included, is left
    // to the output pin.
    if (!pinInGraph(ppinOut) || !pinInGraph(ppinIn)) return VFW_E_NOT_IN_GRAPH;
    HRESULT hr = ppinOut->Connect(ppinIn, pmt);
    if (SUCCEEDED(hr)) dirty_ = true;
    return hr;
}

STDMETHODIMP FilterGraph::Reconnect(IPin* ppin) {
    return ReconnectEx(ppin, NULL);
}

STDMETHODIMP FilterGraph::ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(ppin, E_POINTER);
    CAutoLock lock(&lock_);
    ComPtr<IPin> peer;
    // A pin that is not connected fails here with ConnectedTo's error.
    HRESULT hr = ppin->ConnectedTo(peer.out());
    if (FAILED(hr)) return hr;
    PIN_DIRECTION dir;
    ppin->QueryDirection(&dir);
    // Whichever pin was given, out and in are set so the output side connects to the input side
    // again.
    IPin* out = dir == PINDIR_OUTPUT ? ppin : peer.get();
    IPin* in = dir == PINDIR_OUTPUT ? peer.get() : ppin;
    CMediaType mt;
    // Without a given type, the current connection's type is reused; it is read before the pins
    // are disconnected.
    if (pmt)
        mt = *pmt;
    else
        out->ConnectionMediaType(&mt);
    out->Disconnect();
    in->Disconnect();
    return out->Connect(in, &mt);
}

STDMETHODIMP FilterGraph::Disconnect(IPin* ppin) {
    CheckPointer(ppin, E_POINTER);
    CAutoLock lock(&lock_);
    // Only this pin's side is broken; its peer is not touched here.
    HRESULT hr = ppin->Disconnect();
    if (SUCCEEDED(hr)) dirty_ = true;
    return hr;
}

STDMETHODIMP FilterGraph::AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx,
                                                    LPCWSTR lpcwstrFilterName,
                                                    IBaseFilter** ppFilter) {
    CheckPointer(pMoniker, E_POINTER);
    CheckPointer(ppFilter, E_POINTER);
    *ppFilter = NULL;
    ComPtr<IBaseFilter> filter;
    // The moniker creates the filter; if that fails, nothing is added.
    HRESULT hr = pMoniker->BindToObject(pCtx, NULL, IID_IBaseFilter, filter.outVoid());
    if (FAILED(hr)) return hr;
    hr = AddFilter(filter.get(), lpcwstrFilterName);
    // If AddFilter fails, the local reference is the only one, and the filter is released on
    // return.
    if (FAILED(hr)) return hr;
    *ppFilter = filter.detach();
    // On success the code may be VFW_S_DUPLICATE_NAME when the name was changed.
    return hr;
}

} // namespace kv::media
