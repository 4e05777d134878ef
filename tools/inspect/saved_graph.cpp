/*
 * Opens a compound file read-only and exclusively, finds its "ActiveMovieGraph" stream, and loads
 * that stream into a new in-process filter graph through the graph's IPersistStream. Each step
 * depends on the one before it. If any step fails, the function fills *error with a message and
 * the HRESULT, and returns null.
 */
#include "saved_graph.h"

#include "graph/com_ptr.h"

#include <win32/text_std.h>

#include <cstdio>

namespace kvinspect {

namespace {

std::string failure(const std::string& what, HRESULT hr) {
    char code[16];
    // Prints the HRESULT's bits as eight hex digits, so E_FAIL gives "0x80004005".
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
    return what + " (" + code + ")";
}

} // namespace

IGraphBuilder* loadSavedGraph(const std::string& path, std::string* error) {
    using kv::media::ComPtr;
    const std::wstring name = kv::toWide(path);
    ComPtr<IStorage> storage;
    HRESULT hr = StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                storage.out());
    if (FAILED(hr)) {
        *error = failure("cannot open \"" + path + "\" as a saved graph", hr);
        return nullptr;
    }
    ComPtr<IStream> stream;
    hr = storage->OpenStream(L"ActiveMovieGraph", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                             stream.out());
    if (FAILED(hr)) {
        *error = failure("\"" + path + "\" holds no saved graph", hr);
        return nullptr;
    }
    ComPtr<IGraphBuilder> graph;
    ComPtr<IPersistStream> persist;
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          graph.outVoid());
    // Each step runs only if the one before it succeeded, so a single check reports a failure in
    // creating the graph, querying it or loading it.
    if (SUCCEEDED(hr)) hr = graph.as(IID_IPersistStream, persist);
    if (SUCCEEDED(hr)) hr = persist->Load(stream.get());
    if (FAILED(hr)) {
        *error = failure("cannot load the graph saved in \"" + path + "\"", hr);
        return nullptr;
    }
    return graph.detach();
}

} // namespace kvinspect
