// soak: builds a graph, runs it for a few frames, stops it and tears it down,
// again and again, and reports what the process holds at the start and the
// end and how long a cycle takes. Flat figures, no hang and no crash are the
// goal; a cycle that sees no frames within its time limit ends the run.
//
//   soak [--cycles N] [--frames N] (--clip FILE | --camera)
//
// The chain is source -> "Ridgemark Filter" -> "Infinite Pin Tee Filter" ->
// counting renderer. The source is the file source with the clip, or a
// virtual camera playing the test pattern. The run uses a registry of its own
// in a fresh folder (KELVANE_REGISTRY), where it registers the Ridgemark
// module and the camera, so it never touches the user's.
#include "filter_ids.h"
#include "filter_lookup.h"
#include "graph_chain.h"
#include "frame_sink.h"
#include "process_usage.h"

#include <dshow.h>
#include <media/device_catalog.h>
#include <win32/text_std.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace soak {
namespace {

constexpr const wchar_t* kCamera = L"Soak Camera";
constexpr auto kCycleLimit = std::chrono::seconds(20);

struct Options {
    int cycles = 1000;
    long frames = 3;
    std::string clip;
    bool camera = false;
};

template <class T> struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* q) : p(q) {}
    ~Ref() {
        if (p) p->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void** out() { return reinterpret_cast<void**>(&p); }
};

HRESULT link(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
    Ref<IPin> out(kv::graphchain::freePin(from, PINDIR_OUTPUT)),
        in(kv::graphchain::freePin(to, PINDIR_INPUT));
    if (!out.p || !in.p) return VFW_E_NOT_FOUND;
    return graph->Connect(out.p, in.p);
}

// One cycle; an empty string when it ran, else what went wrong.
std::string cycle(const Options& options) {
    Ref<IGraphBuilder> graph;
    Ref<IMediaControl> control;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.out())) ||
        FAILED(graph.p->QueryInterface(IID_IMediaControl, control.out())))
        return "no filter graph";
    Ref<IBaseFilter> source;
    if (options.camera) {
        source.p = kvtest::createByFriendlyName(CLSID_VideoInputDeviceCategory, kCamera);
        if (!source.p) return "no camera";
        graph.p->AddFilter(source.p, L"Camera");
    } else {
        Ref<IFileSourceFilter> load;
        if (FAILED(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IBaseFilter, source.out())) ||
            FAILED(source.p->QueryInterface(IID_IFileSourceFilter, load.out())))
            return "no file source";
        graph.p->AddFilter(source.p, L"Source");
        if (FAILED(load.p->Load(kv::toWide(options.clip).c_str(), nullptr)))
            return "cannot open the clip";
    }
    Ref<IBaseFilter> ridgemark(
        kvtest::createByFriendlyName(CLSID_LegacyAmFilterCategory, L"Ridgemark Filter"));
    Ref<IBaseFilter> tee(
        kvtest::createByFriendlyName(CLSID_LegacyAmFilterCategory, kv::filters::kTeeName));
    if (!ridgemark.p || !tee.p) return "Ridgemark or the tee is not registered";
    HRESULT hr = S_OK;
    auto* sink = new graphrun::FrameSink({}, false, {}, &hr);
    sink->NonDelegatingAddRef();
    Ref<IBaseFilter> renderer(sink);
    graph.p->AddFilter(ridgemark.p, L"Ridgemark");
    graph.p->AddFilter(tee.p, L"Tee");
    graph.p->AddFilter(renderer.p, L"Renderer");
    if (FAILED(link(graph.p, source.p, ridgemark.p)) || FAILED(link(graph.p, ridgemark.p, tee.p)) ||
        FAILED(link(graph.p, tee.p, renderer.p)))
        return "cannot connect the chain";
    if (FAILED(control.p->Run())) return "the graph does not run";
    const auto until = std::chrono::steady_clock::now() + kCycleLimit;
    while (sink->frames() < options.frames && !sink->ended() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ran = sink->frames() >= options.frames;
    if (FAILED(control.p->Stop())) return "the graph does not stop";
    return ran ? "" : "too few frames before the time limit";
}

bool registerParts(const Options& options) {
    using Register = HRESULT (*)();
    HMODULE module = LoadLibraryA(KV_RIDGEMARK_MODULE);
    auto enter =
        module ? reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
    if (!enter || FAILED(enter())) return false;
    return !options.camera || SUCCEEDED(kv::media::registerVirtualCaptureDevice(
                                  kCamera, kCamera, kv::filters::CLSID_KvVideoCapture, L"pattern"));
}

void report(const char* when, const Usage& usage) {
    std::printf("%-6s resident %ld KiB, descriptors %d, threads %d, shared memory mapped %d "
                "(/dev/shm entries %d)\n",
                when, usage.residentKiB, usage.descriptors, usage.threads, usage.sharedMemory,
                usage.sharedMemoryFiles);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int run(const Options& options) {
    if (!registerParts(options)) {
        std::fprintf(stderr, "soak: cannot register the Ridgemark module or the camera\n");
        return 1;
    }
    // The first cycle loads modules and fills caches: the baseline follows it.
    if (const std::string error = cycle(options); !error.empty()) {
        std::fprintf(stderr, "soak: first cycle: %s\n", error.c_str());
        return 1;
    }
    const Usage start = currentUsage();
    report("start", start);
    std::vector<double> millis;
    for (int i = 0; i < options.cycles; ++i) {
        const auto begun = std::chrono::steady_clock::now();
        if (const std::string error = cycle(options); !error.empty()) {
            std::fprintf(stderr, "soak: cycle %d: %s\n", i + 1, error.c_str());
            return 1;
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun)
                .count());
        if ((i + 1) % 100 == 0) {
            const Usage now = currentUsage();
            std::printf("cycle %5d: resident %ld KiB, descriptors %d, threads %d, %.1f ms/cycle\n",
                        i + 1, now.residentKiB, now.descriptors, now.threads,
                        median(std::vector<double>(millis.end() - 100, millis.end())));
            std::fflush(stdout);
        }
    }
    report("end", currentUsage());
    const size_t tenth = std::max<size_t>(1, millis.size() / 10);
    std::printf("ms per cycle: median %.1f, first tenth %.1f, last tenth %.1f, max %.1f\n",
                median(millis), median({millis.begin(), millis.begin() + tenth}),
                median({millis.end() - tenth, millis.end()}),
                *std::max_element(millis.begin(), millis.end()));
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: soak [--cycles N] [--frames N] (--clip FILE | --camera)\n");
    return 2;
}

} // namespace
} // namespace soak

int main(int argc, char** argv) {
    soak::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc)
            options.cycles = std::atoi(argv[++i]);
        else if (arg == "--frames" && i + 1 < argc)
            options.frames = std::atol(argv[++i]);
        else if (arg == "--clip" && i + 1 < argc)
            options.clip = argv[++i];
        else if (arg == "--camera")
            options.camera = true;
        else
            return soak::usage();
    }
    if (options.camera == !options.clip.empty() || options.cycles < 1 || options.frames < 1)
        return soak::usage();
    // A registry of the run's own, unless the caller named one.
    std::string folder = (std::filesystem::temp_directory_path() / "kvsoak-XXXXXX").string();
    if (!std::getenv("KELVANE_REGISTRY") && mkdtemp(folder.data()))
        setenv("KELVANE_REGISTRY", (folder + "/registry.db").c_str(), 1);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const int status = soak::run(options);
    CoUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
