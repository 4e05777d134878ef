// Media files through a real graph, as graphrun plays them: the file source
// with each extension it knows (the first input byte picks one, the rest is
// the file), intelligent connection to a counting sink (the decoder filter
// sizes its output from the container's header; Windows Media files take the
// ASF source and its decoders), then a short run. A bad file must fail a step
// with an error code or end cleanly.
#include "frame_sink.h"
#include "fuzz_env.h"
#include "graph_chain.h"

#include <dshow.h>
#include <win32/text_std.h>

#include <chrono>
#include <thread>

namespace {

const char* const kExtensions[] = {"avi", "mpg", "m1v", "mov", "qt", "wmv", "asf", "wav", "mkv"};

template <class T> struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

void play(const std::string& path) {
    Ref<IGraphBuilder> graph;
    Ref<IMediaControl> control;
    Ref<IBaseFilter> source;
    Ref<IFileSourceFilter> load;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.out())) ||
        FAILED(graph.p->QueryInterface(IID_IMediaControl, control.out())) ||
        FAILED(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                source.out())) ||
        FAILED(source.p->QueryInterface(IID_IFileSourceFilter, load.out())))
        std::abort();
    graph.p->AddFilter(source.p, L"Source");
    if (FAILED(load.p->Load(kv::toWide(path).c_str(), nullptr))) return;

    HRESULT hr = S_OK;
    auto* sink = new graphrun::FrameSink({1}, false, {}, &hr);
    sink->NonDelegatingAddRef();
    Ref<IBaseFilter> sinkFilter;
    sinkFilter.p = sink;
    graph.p->AddFilter(sink, L"Sink");
    Ref<IPin> output, input;
    output.p = kv::graphchain::freePin(source.p, PINDIR_OUTPUT);
    input.p = kv::graphchain::freePin(sink, PINDIR_INPUT);
    if (!output.p || !input.p || FAILED(graph.p->Connect(output.p, input.p))) return;
    if (FAILED(control.p->Run())) return;
    // A few frames at most: the point is every step of the path, not the length.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!sink->ended() && sink->frames() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    control.p->Stop();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::initPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    play(kvfuzz::writeScratchFile(std::string("clip.") + extension, data + 1, size - 1));
    return 0;
}
