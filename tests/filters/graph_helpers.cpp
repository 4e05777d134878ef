/*
 * Implements the GraphTest fixture. SetUp starts apartment-threaded COM and creates a filter graph
 * with its control and event interfaces. Helpers find filters by friendly name and pins by name,
 * and connect, load and runToCompletion build on them. TearDown undoes everything in reverse.
 */
#include "graph_helpers.h"

#include "filter_lookup.h"

#include <chrono>

namespace kvfilters {

std::wstring widen(const std::string& text) {
    // Each char becomes one wide character by value, so only plain ASCII text converts unchanged.
    return std::wstring(text.begin(), text.end());
}

void GraphTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGraphBuilder, graph_.outVoid()));
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IMediaControl, control_.outVoid()));
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IMediaEvent, events_.outVoid()));
}

void GraphTest::TearDown() {
    // The graph is stopped first. Then the filters' references and the interfaces are dropped, all
    // before CoUninitialize.
    if (control_) control_->Stop();
    for (IBaseFilter* filter : owned_)
        filter->Release();
    owned_.clear();
    events_.reset();
    control_.reset();
    graph_.reset();
    CoUninitialize();
}

IBaseFilter* GraphTest::create(REFCLSID category, const wchar_t* name) {
    return kvtest::createByFriendlyName(category, name);
}

IBaseFilter* GraphTest::addFilter(IBaseFilter* filter, const wchar_t* as) {
    if (!filter) return nullptr;
    // The reference is kept even if AddFilter fails, so TearDown still releases it.
    owned_.push_back(filter);
    EXPECT_TRUE(SUCCEEDED(graph_->AddFilter(filter, as)));
    return filter;
}

IBaseFilter* GraphTest::add(REFCLSID category, const wchar_t* name, const wchar_t* as) {
    IBaseFilter* filter = create(category, name);
    EXPECT_NE(nullptr, filter) << "no filter named " << std::string(name, name + wcslen(name));
    return addFilter(filter, as);
}

IPin* GraphTest::pin(IBaseFilter* filter, const wchar_t* name) {
    if (!filter) return nullptr;
    Ptr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, which is dropped at once.
        if (info.pFilter) info.pFilter->Release();
        // The match is returned with the enumerator's reference, which the caller must release;
        // non-matching pins are released.
        if (std::wstring(info.achName) == name) return pin;
        pin->Release();
    }
    return nullptr;
}

HRESULT GraphTest::connect(IBaseFilter* from, const wchar_t* out, IBaseFilter* to,
                           const wchar_t* in) {
    Ptr<IPin> output(pin(from, out)), input(pin(to, in));
    // Reported as E_POINTER before Connect is tried.
    if (!output || !input) return E_POINTER;
    return graph_->Connect(output.get(), input.get());
}

HRESULT GraphTest::load(IBaseFilter* source, const std::string& path) {
    Ptr<IFileSourceFilter> file;
    if (!source || FAILED(source->QueryInterface(IID_IFileSourceFilter, file.outVoid())))
        return E_NOINTERFACE;
    return file->Load(widen(path).c_str(), nullptr);
}

LONG GraphTest::runToCompletion(int timeoutMs) {
    if (FAILED(control_->Run())) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // The 20 ms wait keeps the deadline checked; for 8000 ms that is about 400 polls. Other
        // event codes are freed and skipped.
        if (events_->GetEvent(&code, &p1, &p2, 20) == S_OK) {
            events_->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) return code;
        }
    }
    return 0;
}

} // namespace kvfilters
