/*
 * Builds a DirectShow filter graph as one straight chain: a source (capture device, registered
 * source filter or file), then registered filters looked up by friendly name, then a sink the
 * caller supplies, and connects each neighbour to the next in that order. Chain owns the graph
 * builder, its media control and event interfaces, and one reference on every filter kept in
 * filters_. release() stops the graph and drops all of these references. Every failure fills the
 * caller's Failure with a kind, an HRESULT and a message and returns false, and leaves whatever
 * was already built for release() to clean up.
 */
#include "graph_chain.h"
#include "filter_ids.h"

#include <win32/text_std.h>

#include <cstdio>
#include <filesystem>

namespace kv::graphchain {

namespace {

// Fills the out-parameter and returns false, so callers can write return failed(...).
bool failed(Failure* failure, Failure::Kind kind, HRESULT hr, std::string message) {
    *failure = {kind, hr, std::move(message)};
    return false;
}

// QueryPinInfo adds a reference to the owning filter, which is dropped at once because only the
// name is kept. Returns "?" if the query fails.
std::string pinName(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return "?";
    if (info.pFilter) info.pFilter->Release();
    return kv::toNarrow(info.achName);
}

// QueryFilterInfo adds a reference to the graph, which is dropped here for the same reason.
std::string filterName(IBaseFilter* filter) {
    FILTER_INFO info{};
    if (FAILED(filter->QueryFilterInfo(&info))) return "?";
    if (info.pGraph) info.pGraph->Release();
    return kv::toNarrow(info.achName);
}

// Connects the upstream filter's free outputs, in order, to the next filter
// until one connection stands; intelligent connection inserts decoders.
HRESULT connectNext(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to, std::string* tried) {
    // With no unconnected input on the downstream filter, the call fails with VFW_E_NOT_FOUND
    // before any output is tried.
    IPin* input = freePin(to, PINDIR_INPUT);
    if (!input) return VFW_E_NOT_FOUND;
    HRESULT hr = VFW_E_NOT_FOUND;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(from->EnumPins(&pins))) {
        IPin* pin = nullptr;
        // hr starts as a failure, so the loop runs until the first Connect succeeds. Each output
        // it tries is appended to tried, separated by commas, for the error message.
        while (FAILED(hr) && pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION direction;
            IPin* peer = nullptr;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
                pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) {
                hr = graph->Connect(pin, input);
                *tried += (tried->empty() ? "" : ", ") + pinName(pin);
            }
            if (peer) peer->Release();
            pin->Release();
        }
        pins->Release();
    }
    input->Release();
    return hr;
}

} // namespace

// Returns the first unconnected pin in the wanted direction, holding the enumerator's reference,
// which the caller must Release. Returns nullptr when there is no such pin or enumeration fails.
IPin* freePin(IBaseFilter* filter, PIN_DIRECTION wanted) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        IPin* peer = nullptr;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted &&
            pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) {
            // continue skips the Release so the reference passes to the caller. The loop condition
            // then ends the loop.
            found = pin;
            continue;
        }
        if (peer) peer->Release();
        pin->Release();
    }
    pins->Release();
    return found;
}

// Returns an empty string when the property is missing, is not a BSTR, or is null. VariantClear
// frees the BSTR in every case.
std::string readText(IPropertyBag* bag, LPCOLESTR name) {
    VARIANT var;
    VariantInit(&var);
    std::string value;
    if (SUCCEEDED(bag->Read(name, &var, nullptr)) && var.vt == VT_BSTR && var.bstrVal)
        value = kv::toNarrow(var.bstrVal);
    VariantClear(&var);
    return value;
}

// Formats as eight hex digits, for example E_FAIL becomes "0x80004005".
std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(hr));
    return text;
}

// Binds the first moniker whose FriendlyName equals name exactly. The result is VFW_E_NOT_FOUND
// when nothing matches or the category has no entries; otherwise it is BindToObject's result.
HRESULT createByName(REFCLSID category, const std::string& name, IBaseFilter** filter) {
    *filter = nullptr;
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr)) return hr;
    IEnumMoniker* monikers = nullptr;
    hr = VFW_E_NOT_FOUND;
    if (devEnum->CreateClassEnumerator(category, &monikers, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        while (!*filter && monikers->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                 reinterpret_cast<void**>(&bag)))) {
                if (readText(bag, L"FriendlyName") == name)
                    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                               reinterpret_cast<void**>(filter));
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devEnum->Release();
    return hr;
}

Chain::~Chain() {
    release();
}

void Chain::release() {
    // The graph is stopped before its filters are released. The pointers are reset afterwards, so
    // a later call, for example from the destructor, does nothing.
    if (control_) control_->Stop();
    for (IBaseFilter* filter : filters_)
        filter->Release();
    filters_.clear();
    if (events_) events_->Release();
    if (control_) control_->Release();
    if (builder_) builder_->Release();
    events_ = nullptr;
    control_ = nullptr;
    builder_ = nullptr;
}

bool Chain::add(IBaseFilter* filter, const std::string& name, Failure* failure) {
    // The filter is stored before AddFilter, so release() drops this reference even when adding it
    // fails.
    filters_.push_back(filter);
    const HRESULT hr = builder_->AddFilter(filter, kv::toWide(name).c_str());
    if (FAILED(hr))
        return failed(failure, Failure::Kind::GraphFailed, hr,
                      "cannot add \"" + name + "\" (" + hex(hr) + ")");
    return true;
}

// A registered source filter: an entry of the registered-filter category
// without input pins.
bool Chain::addSourceFilter(const std::string& name, Failure* failure) {
    IBaseFilter* filter = nullptr;
    const HRESULT hr = createByName(CLSID_LegacyAmFilterCategory, name, &filter);
    if (hr == VFW_E_NOT_FOUND)
        return failed(failure, Failure::Kind::UnknownName, hr,
                      "no registered filter named \"" + name + "\"");
    if (FAILED(hr) || !filter)
        return failed(failure, Failure::Kind::UnknownName, hr,
                      "cannot create the registered filter \"" + name + "\" (" + hex(hr) + ")");
    // A free input pin means the filter is not a source. Both references are released here because
    // the filter never reached filters_.
    if (IPin* input = freePin(filter, PINDIR_INPUT)) {
        input->Release();
        filter->Release();
        return failed(failure, Failure::Kind::UnknownName, VFW_E_NOT_FOUND,
                      "\"" + name + "\" is not a source filter: it has input pins");
    }
    return add(filter, "Source", failure);
}

// Whether a file source's output can be read as media at all: a decoder
// opens the stream when connected straight to it. Tells a file that is not
// media from a chain whose filters do not fit together.
bool Chain::readableAsMedia() {
    IBaseFilter* decoder = nullptr;
    // If the probe decoder cannot be created, the file counts as readable and the failure is
    // reported as a connection problem.
    if (FAILED(CoCreateInstance(kv::filters::CLSID_KvMediaDecoder, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IBaseFilter, reinterpret_cast<void**>(&decoder))))
        return true;
    std::string tried;
    // Connects the source, filters_.front(), straight to the probe. The probe is then removed so
    // the graph is as it was before.
    const bool readable = SUCCEEDED(builder_->AddFilter(decoder, L"Media probe")) &&
                          SUCCEEDED(connectNext(builder_, filters_.front(), decoder, &tried));
    builder_->RemoveFilter(decoder);
    decoder->Release();
    return readable;
}

bool Chain::addSource(const Source& source, Failure* failure) {
    IBaseFilter* filter = nullptr;
    HRESULT hr = S_OK;
    switch (source.kind) {
    case Source::Kind::Camera:
        // Any creation failure is reported as VFW_E_NOT_FOUND, not the actual HRESULT.
        if (FAILED(createByName(CLSID_VideoInputDeviceCategory, source.name, &filter)) || !filter)
            return failed(failure, Failure::Kind::UnknownName, VFW_E_NOT_FOUND,
                          "no capture device named \"" + source.name + "\"");
        return add(filter, "Source", failure);
    case Source::Kind::Filter:
        return addSourceFilter(source.name, failure);
    case Source::Kind::File:
        break;
    }
    std::error_code error;
    // The error_code overload returns false for a bad path instead of throwing.
    if (!std::filesystem::is_regular_file(source.name, error))
        return failed(failure, Failure::Kind::BadFile, VFW_E_NOT_FOUND,
                      "no such file: " + source.name);
    hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&filter));
    if (FAILED(hr))
        return failed(failure, Failure::Kind::GraphFailed, hr,
                      "cannot create the file source (" + hex(hr) + ")");
    // The file source is added to the graph before Load opens the file.
    if (!add(filter, "Source", failure)) return false;
    IFileSourceFilter* load = nullptr;
    hr = filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    if (SUCCEEDED(hr)) {
        hr = load->Load(kv::toWide(source.name).c_str(), nullptr);
        load->Release();
    }
    if (FAILED(hr))
        return failed(failure, Failure::Kind::BadFile, hr,
                      "cannot open " + source.name + " (" + hex(hr) + ")");
    return true;
}

bool Chain::build(const Source& source, const std::vector<std::string>& filters, IBaseFilter* sink,
                  Failure* failure) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, reinterpret_cast<void**>(&builder_));
    if (FAILED(hr) ||
        FAILED(hr = builder_->QueryInterface(IID_IMediaControl,
                                             reinterpret_cast<void**>(&control_))) ||
        FAILED(hr = builder_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events_))))
        return failed(failure, Failure::Kind::GraphFailed, hr,
                      "cannot create a filter graph (" + hex(hr) + ")");
    if (!addSource(source, failure)) return false;
    for (const std::string& name : filters) {
        IBaseFilter* filter = nullptr;
        if (FAILED(createByName(CLSID_LegacyAmFilterCategory, name, &filter)) || !filter)
            return failed(failure, Failure::Kind::UnknownName, VFW_E_NOT_FOUND,
                          "unknown filter \"" + name + "\"");
        if (!add(filter, name, failure)) return false;
    }
    // add() gives one reference to filters_, which release() drops. The AddRef keeps the caller's
    // own reference intact.
    sink->AddRef();
    if (!add(sink, "Sink", failure)) return false;
    // Links each filter to the next: a source, two filters and a sink make four entries and three
    // connections, i = 0, 1 and 2.
    for (size_t i = 0; i + 1 < filters_.size(); ++i) {
        std::string tried;
        hr = connectNext(builder_, filters_[i], filters_[i + 1], &tried);
        // The media probe runs only when the first link from a file source fails. An unreadable
        // file is then reported as BadFile instead of NoConnection.
        if (FAILED(hr) && i == 0 && source.kind == Source::Kind::File && !readableAsMedia())
            return failed(failure, Failure::Kind::BadFile, hr,
                          "cannot read " + source.name + " as media");
        if (FAILED(hr))
            return failed(failure, Failure::Kind::NoConnection, hr,
                          "cannot connect \"" + filterName(filters_[i]) + "\" (" +
                              (tried.empty() ? "no free output" : tried) + ") to \"" +
                              filterName(filters_[i + 1]) + "\" (" + hex(hr) + ")");
    }
    return true;
}

} // namespace kv::graphchain
