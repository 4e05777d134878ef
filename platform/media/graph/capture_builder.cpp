// The capture graph builder (CLSID_CaptureGraphBuilder2): finds a source's
// pin by pin category and media type and renders it, through an optional
// intermediate filter, to a given renderer or to the default one.
//
// A pin's category is what it reports through IKsPropertySet
// (AMPROPSETID_Pin); a pin without that interface counts as capture when
// named "Capture" and as preview when named "Preview". A source without a
// preview pin is previewed from its capture pin.
#include "graph/capture_builder.h"
#include "graph/com_ptr.h"
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"
#include <cwchar>

namespace kv::media {
namespace {

// Gives the pin's category, preferring the AMPROPSETID_Pin property. Only an answer exactly one
// GUID long is taken. Failing that, the pin name is used, "Capture" or "Preview". Any other name
// has no category, so the pin fails any category filter.
bool pinCategory(IPin* pin, GUID* category) {
    ComPtr<IKsPropertySet> props;
    DWORD returned = 0;
    if (SUCCEEDED(pin->QueryInterface(IID_IKsPropertySet, props.outVoid())) &&
        SUCCEEDED(props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, category,
                             sizeof(GUID), &returned)) &&
        returned == sizeof(GUID))
        return true;
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info))) return false;
    // QueryPinInfo returns an owned reference to the filter, which must be released.
    if (info.pFilter) info.pFilter->Release();
    if (std::wcscmp(info.achName, L"Capture") == 0)
        *category = PIN_CATEGORY_CAPTURE;
    else if (std::wcscmp(info.achName, L"Preview") == 0)
        *category = PIN_CATEGORY_PREVIEW;
    else
        return false;
    return true;
}

// True when any enumerated type has the major type, or failing that when the pin's current
// connection has it. Each enumerated type is freed as soon as it has been checked.
bool pinOffersMajorType(IPin* pin, const GUID& major) {
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.out()))) return false;
    AM_MEDIA_TYPE* mt = NULL;
    bool found = false;
    while (!found && types->Next(1, &mt, NULL) == S_OK) {
        found = IsEqualGUID(mt->majortype, major);
        DeleteMediaType(mt);
    }
    // A connected pin reports its connection's type.
    CMediaType connected;
    if (!found && SUCCEEDED(pin->ConnectionMediaType(&connected)))
        found = IsEqualGUID(connected.majortype, major);
    return found;
}

// The graph is held in graph_. It is set once by SetFiltergraph or created on demand by
// ensureGraph; every connection RenderStream makes goes into it.
class CaptureGraphBuilder : public CUnknown, public ICaptureGraphBuilder2 {
public:
    explicit CaptureGraphBuilder(LPUNKNOWN outer)
        : CUnknown(NAME("Capture graph builder"), outer) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ICaptureGraphBuilder2)
            return GetInterface((ICaptureGraphBuilder2*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetFiltergraph(IGraphBuilder* pfg) override {
        CheckPointer(pfg, E_POINTER);
        // The graph can be set only once, so this also fails after GetFiltergraph has created one.
        if (graph_) return E_UNEXPECTED;
        graph_ = ComPtr<IGraphBuilder>(pfg);
        return S_OK;
    }

    // Without a graph set, the builder makes one of its own.
    STDMETHODIMP GetFiltergraph(IGraphBuilder** ppfg) override {
        CheckPointer(ppfg, E_POINTER);
        *ppfg = NULL;
        HRESULT hr = ensureGraph();
        if (FAILED(hr)) return hr;
        *ppfg = graph_.get();
        // The caller receives its own reference.
        graph_->AddRef();
        return S_OK;
    }

    STDMETHODIMP SetOutputFileName(const GUID*, LPCOLESTR, IBaseFilter** ppf,
                                   IFileSinkFilter** ppSink) override {
        if (ppf) *ppf = NULL;
        if (ppSink) *ppSink = NULL;
        // File output is not supported; the out pointers are cleared so callers never see stale
        // values.
        return E_NOTIMPL;
    }

    // The filter itself, then its pins of the category and type.
    STDMETHODIMP FindInterface(const GUID* pCategory, const GUID* pType, IBaseFilter* pf,
                               REFIID riid, void** ppint) override {
        CheckPointer(ppint, E_POINTER);
        *ppint = NULL;
        CheckPointer(pf, E_POINTER);
        // Output pins are searched before input pins. Within each direction, the n-th matching pin
        // is tried in turn until FindPin runs out. Connected pins are included.
        if (SUCCEEDED(pf->QueryInterface(riid, ppint))) return S_OK;
        for (PIN_DIRECTION dir : {PINDIR_OUTPUT, PINDIR_INPUT}) {
            for (int n = 0;; n++) {
                ComPtr<IPin> pin;
                if (FAILED(FindPin(pf, dir, pCategory, pType, FALSE, n, pin.out()))) break;
                if (SUCCEEDED(pin->QueryInterface(riid, ppint))) return S_OK;
            }
        }
        return E_NOINTERFACE;
    }

    STDMETHODIMP RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource,
                              IBaseFilter* pfCompressor, IBaseFilter* pfRenderer) override {
        CheckPointer(pSource, E_POINTER);
        HRESULT hr = ensureGraph();
        if (FAILED(hr)) return hr;
        ComPtr<IPin> pin;
        // Only an unconnected pin qualifies, so a pin that has already been rendered is not
        // reused.
        hr = FindPin(pSource, PINDIR_OUTPUT, pCategory, pType, TRUE, 0, pin.out());
        // A request for preview falls back to the capture pin, but only when the category asked
        // for was preview.
        if (FAILED(hr) && pCategory && IsEqualGUID(*pCategory, PIN_CATEGORY_PREVIEW))
            hr = FindPin(pSource, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, pType, TRUE, 0, pin.out());
        if (FAILED(hr)) return hr;

        if (pfCompressor) {
            ComPtr<IPin> in;
            hr = FindPin(pfCompressor, PINDIR_INPUT, NULL, NULL, TRUE, 0, in.out());
            if (SUCCEEDED(hr)) hr = graph_->Connect(pin.get(), in.get());
            if (FAILED(hr)) return hr;
            hr = FindPin(pfCompressor, PINDIR_OUTPUT, NULL, NULL, TRUE, 0, pin.out());
            // A compressor without a free output pin is a success when no renderer was requested,
            // and an error when one was.
            if (FAILED(hr)) return pfRenderer ? hr : S_OK;
        }
        if (pfRenderer) {
            ComPtr<IPin> in;
            hr = FindPin(pfRenderer, PINDIR_INPUT, NULL, NULL, TRUE, 0, in.out());
            if (SUCCEEDED(hr)) hr = graph_->Connect(pin.get(), in.get());
            // With an explicit renderer, only the direct connection is tried, and its result is
            // returned as it is.
            return hr;
        }
        // Without a renderer, the graph's own Render chooses the downstream filters.
        return graph_->Render(pin.get());
    }

    STDMETHODIMP ControlStream(const GUID*, const GUID*, IBaseFilter*, REFERENCE_TIME*,
                               REFERENCE_TIME*, WORD, WORD) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP AllocCapFile(LPCOLESTR, DWORDLONG) override { return E_NOTIMPL; }
    STDMETHODIMP CopyCaptureFile(LPOLESTR, LPOLESTR, int, IAMCopyCaptureFileProgress*) override {
        return E_NOTIMPL;
    }

    // The num-th pin (from 0) of the direction, category and major type;
    // a pin passed as the source is taken as it is when it fits.
    STDMETHODIMP FindPin(IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory,
                         const GUID* pType, BOOL fUnconnected, int num, IPin** ppPin) override {
        CheckPointer(ppPin, E_POINTER);
        *ppPin = NULL;
        CheckPointer(pSource, E_POINTER);
        auto fits = [&](IPin* pin) {
            PIN_DIRECTION dir;
            if (FAILED(pin->QueryDirection(&dir)) || dir != pindir) return false;
            if (fUnconnected && isConnected(pin)) return false;
            GUID category;
            // A null or GUID_NULL category matches any pin, and the same holds for the major type
            // below.
            if (pCategory && !IsEqualGUID(*pCategory, GUID_NULL) &&
                (!pinCategory(pin, &category) || !IsEqualGUID(category, *pCategory)))
                return false;
            return !pType || IsEqualGUID(*pType, GUID_NULL) || pinOffersMajorType(pin, *pType);
        };
        ComPtr<IPin> asPin;
        if (SUCCEEDED(pSource->QueryInterface(IID_IPin, asPin.outVoid()))) {
            // A pin given as the source can only be match number 0.
            if (num != 0 || !fits(asPin.get())) return E_FAIL;
            *ppPin = asPin.detach();
            return S_OK;
        }
        ComPtr<IBaseFilter> filter;
        HRESULT hr = pSource->QueryInterface(IID_IBaseFilter, filter.outVoid());
        if (FAILED(hr)) return hr;
        for (ComPtr<IPin>& pin : pinsOf(filter.get(), pindir, fUnconnected)) {
            // num counts down over the matching pins only. With num 1, the second pin that fits is
            // returned.
            if (fits(pin.get()) && num-- == 0) {
                *ppPin = pin.detach();
                return S_OK;
            }
        }
        return E_FAIL;
    }

private:
    HRESULT ensureGraph() {
        if (graph_) return S_OK;
        // The builder's own graph is a FilterGraph made through KvCreateObject.
        return KvCreateObject(FilterGraph::CreateInstance, NULL, IID_IGraphBuilder,
                              graph_.outVoid());
    }
    ComPtr<IGraphBuilder> graph_;
};

} // namespace

CUnknown* CALLBACK createCaptureGraphBuilder(LPUNKNOWN outer, HRESULT* phr) {
    // phr is written only on allocation failure, so a caller's earlier value survives a success.
    CUnknown* p = new (std::nothrow) CaptureGraphBuilder(outer);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

} // namespace kv::media
