// Intelligent connection. Connect tries the two pins directly first; then,
// like Render, it goes through intermediate filters: first those already in
// the graph with a free input pin (this is how a filter the application put
// in the graph becomes part of a rendered chain), then registered filters in
// merit order whose registered input pins accept one of the output pin's
// types. MERIT_DO_NOT_USE filters are never picked, and nothing upstream of
// the pin is used (no cycles). A failed attempt removes what it added.
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"
#include <algorithm>
#include <optional>

namespace kv::media {

namespace {

const int kMaxDepth = 5;

// Every filter upstream of `filter`, itself included.
void collectUpstream(IBaseFilter* filter, std::vector<IBaseFilter*>& seen) {
    if (std::find(seen.begin(), seen.end(), filter) != seen.end()) return;
    seen.push_back(filter);
    for (const ComPtr<IPin>& in : pinsOf(filter, PINDIR_INPUT, false)) {
        ComPtr<IPin> peer;
        if (FAILED(in->ConnectedTo(peer.out())) || !peer) continue;
        ComPtr<IBaseFilter> up = ownerOf(peer.get());
        if (up) collectUpstream(up.get(), seen);
    }
}

TypePairs typesOf(IPin* pin) {
    TypePairs types;
    ComPtr<IEnumMediaTypes> e;
    if (FAILED(pin->EnumMediaTypes(e.out()))) return types;
    AM_MEDIA_TYPE* mt = NULL;
    while (e->Next(1, &mt, NULL) == S_OK) {
        types.emplace_back(mt->majortype, mt->subtype);
        DeleteMediaType(mt);
    }
    return types;
}

bool registeredInputAccepts(const CategoryEntry& e, const TypePairs& offered) {
    return std::any_of(e.pins.begin(), e.pins.end(), [&](const RegisteredPin& pin) {
        return !pin.output && pinAccepts(pin, offered);
    });
}

} // namespace

// Registered filters, read once per top-level operation when first needed (a
// direct connection needs none), best merit first.
struct FilterGraph::BuildContext {
    const std::vector<CategoryEntry>& registered() {
        if (!list) list = registeredByMerit(MERIT_DO_NOT_USE + 1);
        return *list;
    }

private:
    std::optional<std::vector<CategoryEntry>> list;
};

HRESULT FilterGraph::addNewFilter(const CategoryEntry& entry, ComPtr<IBaseFilter>* added) {
    HRESULT hr = createEntryFilter(entry, added->out());
    if (FAILED(hr)) return hr;
    hr = AddFilter(added->get(), entry.friendlyName.c_str());
    if (FAILED(hr)) added->reset();
    return hr;
}

void FilterGraph::removeIfUnconnected(IBaseFilter* filter) {
    for (PIN_DIRECTION dir : {PINDIR_INPUT, PINDIR_OUTPUT})
        if (pinsOf(filter, dir, false).size() != pinsOf(filter, dir, true).size()) return;
    RemoveFilter(filter);
}

// Connects `out` to a free input of `candidate`, then carries on from the
// candidate's outputs: to `target` when connecting, to renderers when
// rendering (target null). On failure the connection is undone.
HRESULT FilterGraph::tryCandidate(IPin* out, IPin* target, IBaseFilter* candidate,
                                  BuildContext& ctx, int depth) {
    for (const ComPtr<IPin>& in : pinsOf(candidate, PINDIR_INPUT, true)) {
        if (FAILED(out->Connect(in.get(), NULL))) continue;
        std::vector<ComPtr<IPin>> outputs = pinsOf(candidate, PINDIR_OUTPUT, true);
        if (target) {
            for (const ComPtr<IPin>& next : outputs)
                if (SUCCEEDED(connectVia(next.get(), target, ctx, depth + 1))) return S_OK;
        } else {
            // A renderer has no outputs: nothing left to render.
            HRESULT hr = renderOutputs(outputs, ctx, depth + 1);
            if (SUCCEEDED(hr)) return hr;
        }
        out->Disconnect();
        in->Disconnect();
    }
    return VFW_E_CANNOT_CONNECT;
}

// S_OK when every pin was rendered whole, VFW_S_PARTIAL_RENDER when some
// were rendered at least in part.
HRESULT FilterGraph::renderOutputs(const std::vector<ComPtr<IPin>>& outputs, BuildContext& ctx,
                                   int depth) {
    size_t whole = 0, partial = 0;
    for (const ComPtr<IPin>& out : outputs) {
        HRESULT hr = renderPin(out.get(), ctx, depth);
        if (hr == S_OK)
            whole++;
        else if (SUCCEEDED(hr))
            partial++;
    }
    if (whole == outputs.size()) return S_OK;
    return whole + partial ? VFW_S_PARTIAL_RENDER : VFW_E_CANNOT_RENDER;
}

HRESULT FilterGraph::connectVia(IPin* out, IPin* target, BuildContext& ctx, int depth) {
    if (SUCCEEDED(out->Connect(target, NULL))) return S_OK;
    if (depth >= kMaxDepth) return VFW_E_CANNOT_CONNECT;
    ComPtr<IBaseFilter> self = ownerOf(out);
    ComPtr<IBaseFilter> goal = ownerOf(target);
    std::vector<IBaseFilter*> upstream;
    if (self) collectUpstream(self.get(), upstream);

    std::vector<ComPtr<IBaseFilter>> present;
    for (const Member& m : members_)
        present.push_back(m.filter);
    for (const ComPtr<IBaseFilter>& f : present) {
        if (f.get() == goal.get()) continue;
        if (std::find(upstream.begin(), upstream.end(), f.get()) != upstream.end()) continue;
        if (SUCCEEDED(tryCandidate(out, target, f.get(), ctx, depth))) return S_OK;
    }
    TypePairs offered = typesOf(out);
    for (const CategoryEntry& e : ctx.registered()) {
        if (!registeredInputAccepts(e, offered)) continue;
        ComPtr<IBaseFilter> added;
        if (FAILED(addNewFilter(e, &added))) continue;
        if (SUCCEEDED(tryCandidate(out, target, added.get(), ctx, depth))) return S_OK;
        removeIfUnconnected(added.get());
    }
    return VFW_E_CANNOT_CONNECT;
}

HRESULT FilterGraph::renderPin(IPin* out, BuildContext& ctx, int depth) {
    if (depth >= kMaxDepth) return VFW_E_CANNOT_RENDER;
    ComPtr<IBaseFilter> self = ownerOf(out);
    std::vector<IBaseFilter*> upstream;
    if (self) collectUpstream(self.get(), upstream);

    std::vector<ComPtr<IBaseFilter>> present;
    for (const Member& m : members_)
        present.push_back(m.filter);
    for (const ComPtr<IBaseFilter>& f : present) {
        if (std::find(upstream.begin(), upstream.end(), f.get()) != upstream.end()) continue;
        HRESULT hr = tryCandidate(out, NULL, f.get(), ctx, depth);
        if (SUCCEEDED(hr)) return hr;
    }
    TypePairs offered = typesOf(out);
    for (const CategoryEntry& e : ctx.registered()) {
        if (!registeredInputAccepts(e, offered)) continue;
        ComPtr<IBaseFilter> added;
        if (FAILED(addNewFilter(e, &added))) continue;
        HRESULT hr = tryCandidate(out, NULL, added.get(), ctx, depth);
        if (SUCCEEDED(hr)) return hr;
        removeIfUnconnected(added.get());
    }
    return VFW_E_CANNOT_RENDER;
}

STDMETHODIMP FilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
    CheckPointer(ppinOut, E_POINTER);
    CheckPointer(ppinIn, E_POINTER);
    CAutoLock lock(&lock_);
    if (!pinInGraph(ppinOut) || !pinInGraph(ppinIn)) return VFW_E_NOT_IN_GRAPH;
    PIN_DIRECTION dirOut, dirIn;
    if (FAILED(ppinOut->QueryDirection(&dirOut)) || FAILED(ppinIn->QueryDirection(&dirIn)) ||
        dirOut != PINDIR_OUTPUT || dirIn != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    ComPtr<IPin> peer;
    if (SUCCEEDED(ppinOut->ConnectedTo(peer.out())) && peer) return VFW_E_ALREADY_CONNECTED;
    if (SUCCEEDED(ppinIn->ConnectedTo(peer.out())) && peer) return VFW_E_ALREADY_CONNECTED;
    BuildContext ctx;
    HRESULT hr = connectVia(ppinOut, ppinIn, ctx, 0);
    if (SUCCEEDED(hr)) dirty_ = true;
    return hr;
}

STDMETHODIMP FilterGraph::Render(IPin* ppinOut) {
    CheckPointer(ppinOut, E_POINTER);
    CAutoLock lock(&lock_);
    if (!pinInGraph(ppinOut)) return VFW_E_NOT_IN_GRAPH;
    PIN_DIRECTION dir;
    if (FAILED(ppinOut->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    ComPtr<IPin> peer;
    if (SUCCEEDED(ppinOut->ConnectedTo(peer.out())) && peer) return VFW_E_ALREADY_CONNECTED;
    BuildContext ctx;
    HRESULT hr = renderPin(ppinOut, ctx, 0);
    if (SUCCEEDED(hr)) dirty_ = true;
    return hr;
}

STDMETHODIMP FilterGraph::RenderEx(IPin* pPinOut, DWORD dwFlags, DWORD* pvContext) {
    if (pvContext) return E_INVALIDARG;
    if (dwFlags & ~AM_RENDEREX_RENDERTOEXISTINGRENDERERS) return E_INVALIDARG;
    return Render(pPinOut);
}

// The file source ("File Source (Async.)") loaded with the file.
HRESULT FilterGraph::loadSource(LPCWSTR file, LPCWSTR name, IBaseFilter** ppFilter) {
    CheckPointer(file, E_POINTER);
    CheckPointer(ppFilter, E_POINTER);
    *ppFilter = NULL;
    CategoryEntry source;
    source.clsid = CLSID_AsyncReader;
    BuiltinFilter builtin;
    if (findBuiltinFilter(CLSID_AsyncReader, &builtin)) source.create = builtin.create;
    ComPtr<IBaseFilter> filter;
    HRESULT hr = createEntryFilter(source, filter.out());
    if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    ComPtr<IFileSourceFilter> load;
    hr = filter.as(IID_IFileSourceFilter, load);
    if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    hr = load->Load(file, NULL);
    if (FAILED(hr)) return hr;
    hr = AddFilter(filter.get(), name ? name : file);
    if (FAILED(hr)) return hr;
    *ppFilter = filter.detach();
    return S_OK;
}

STDMETHODIMP FilterGraph::AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                          IBaseFilter** ppFilter) {
    CAutoLock lock(&lock_);
    return loadSource(lpcwstrFileName, lpcwstrFilterName, ppFilter);
}

// Adds the file's source and renders each of its outputs: S_OK when all were
// rendered, VFW_S_PARTIAL_RENDER when some were. What was built stays in the
// graph also when rendering fails.
STDMETHODIMP FilterGraph::RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) {
    CheckPointer(lpcwstrFile, E_POINTER);
    CAutoLock lock(&lock_);
    ComPtr<IBaseFilter> source;
    HRESULT hr = loadSource(lpcwstrFile, NULL, source.out());
    if (FAILED(hr)) return hr;
    std::vector<ComPtr<IPin>> outputs = pinsOf(source.get(), PINDIR_OUTPUT, true);
    if (outputs.empty()) return VFW_E_CANNOT_RENDER;
    BuildContext ctx;
    hr = renderOutputs(outputs, ctx, 0);
    dirty_ = true;
    return hr;
}

} // namespace kv::media
