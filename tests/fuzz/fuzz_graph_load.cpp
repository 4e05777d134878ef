// Saved graphs through the graph manager's IPersistStream::Load, read from a
// stream of a compound file as the hosts keep them. A malformed text must
// answer an error and leave a graph that still tears down cleanly.
#include "fuzz_env.h"

#include <dshow.h>

#include <cstdlib>
#include <filesystem>

namespace {
IStream* g_stream = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::initPlatform();
    const std::wstring path = std::filesystem::path(kvfuzz::scratchDir() + "/graph.kvg").wstring();
    IStorage* storage = nullptr;
    if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                0, &storage)) ||
        FAILED(storage->CreateStream(L"ActiveMovieGraph",
                                     STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                     &g_stream)))
        std::abort();
    storage->Release(); // the stream keeps the file open
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ULARGE_INTEGER length{};
    LARGE_INTEGER start{};
    ULONG written = 0;
    g_stream->SetSize(length);
    g_stream->Seek(start, STREAM_SEEK_SET, nullptr);
    g_stream->Write(data, static_cast<ULONG>(size), &written);
    g_stream->Seek(start, STREAM_SEEK_SET, nullptr);

    IGraphBuilder* graph = nullptr;
    IPersistStream* persist = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))) ||
        FAILED(graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist))))
        std::abort();
    persist->Load(g_stream);
    persist->Release();
    graph->Release();
    return 0;
}
