// Throughput of the file path: "File Source (Async.)" -> decoder -> "Null
// Renderer" on a 1280x720 MPEG-4 clip, next to `ffmpeg -i clip -f null -`
// on the same clip in the same run; and the tee with three branches against
// one plain branch (the difference is the tee's cost per frame).
//
//   filters_bench --benchmark_min_time=1
#include <dshow.h>
#include <objbase.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Must match makeClip's clip (-t 6 at rate=25), because reportFps adds this count for each play.
constexpr int kClipFrames = 150; // 6 s at 25 frames per second
// Set by makeClip before any benchmark runs, and read by playOnce and BM_FfmpegToolDecode.
std::string g_clip;

// Keeps a clip already in dir. Otherwise it runs the tool and reports success only when it exits
// with 0.
bool makeClip(const std::string& dir) {
    g_clip = dir + "/bench720p.avi";
    if (std::filesystem::exists(g_clip)) return true;
    const std::string command = std::string(KV_FFMPEG_TOOL) +
                                " -nostdin -y -v error -f lavfi -i testsrc2=size=1280x720:rate=25"
                                " -t 6 -c:v mpeg4 -q:v 4 -fps_mode passthrough " +
                                g_clip;
    return std::system(command.c_str()) == 0;
}

// Returns the first filter in the category whose FriendlyName equals name, with a reference the
// caller owns, or null. The loop stops once a filter is bound, and each bag and moniker is
// released on every pass.
IBaseFilter* byName(REFCLSID category, const wchar_t* name) {
    ICreateDevEnum* devEnum = nullptr;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     reinterpret_cast<void**>(&devEnum));
    IEnumMoniker* monikers = nullptr;
    IBaseFilter* filter = nullptr;
    if (devEnum && devEnum->CreateClassEnumerator(category, &monikers, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        while (!filter && monikers->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                   reinterpret_cast<void**>(&bag));
            VARIANT var;
            VariantInit(&var);
            if (bag && SUCCEEDED(bag->Read(L"FriendlyName", &var, nullptr)) &&
                std::wstring(var.bstrVal) == name)
                moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&filter));
            VariantClear(&var);
            if (bag) bag->Release();
            moniker->Release();
        }
        monikers->Release();
    }
    if (devEnum) devEnum->Release();
    return filter;
}

// Null when the filter has no pin of that name. A found pin belongs to the caller.
IPin* pinNamed(IBaseFilter* filter, const wchar_t* name) {
    IPin* pin = nullptr;
    filter->FindPin(name, &pin);
    return pin;
}

// False when either named pin is missing or Connect fails. Both pins are released either way.
bool connect(IGraphBuilder* graph, IBaseFilter* from, const wchar_t* out, IBaseFilter* to,
             const wchar_t* in) {
    IPin* a = pinNamed(from, out);
    IPin* b = pinNamed(to, in);
    const bool ok = a && b && SUCCEEDED(graph->Connect(a, b));
    if (a) a->Release();
    if (b) b->Release();
    return ok;
}

// Builds source -> [tee ->] branches x null renderer, runs it to the end and
// returns the seconds it took (negative on failure).
double playOnce(int branches) {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    if (!graph) return -1;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    // A filter that is not registered fails the run (reported as an error).
    IBaseFilter* source = byName(CLSID_LegacyAmFilterCategory, L"File Source (Async.)");
    IFileSourceFilter* file = nullptr;
    if (source) {
        graph->AddFilter(source, L"Source");
        source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
    }
    // Widens byte by byte, which gives the right path only for ASCII characters.
    const std::wstring path(g_clip.begin(), g_clip.end());
    // Once ok is false, no further filters are added or connected, and the graph is not run.
    bool ok = control && events && file && SUCCEEDED(file->Load(path.c_str(), nullptr));
    if (file) file->Release();
    IBaseFilter* upstream = source;
    const wchar_t* upstreamPin = L"Output";
    IBaseFilter* tee = nullptr;
    // With more than one branch, the tee takes the source's Output and each sink hangs off a tee
    // output. With one branch, the sink connects to the source directly.
    if (branches > 1 && ok) {
        tee = byName(CLSID_LegacyAmFilterCategory, L"Infinite Pin Tee Filter");
        ok = tee && SUCCEEDED(graph->AddFilter(tee, L"tee")) &&
             connect(graph, source, L"Output", tee, L"Input");
    }
    // Branch k uses tee pin Outputk and the filter name nullk, so names stay unique in the graph.
    // The sink is released after AddFilter because the graph holds its own reference.
    for (int k = 1; k <= branches && ok; ++k) {
        IBaseFilter* sink = byName(CLSID_LegacyAmFilterCategory, L"Null Renderer");
        if (!sink) {
            ok = false;
            break;
        }
        const std::wstring name = L"null" + std::to_wstring(k);
        graph->AddFilter(sink, name.c_str());
        if (tee) {
            const std::wstring output = L"Output" + std::to_wstring(k);
            ok = ok && connect(graph, tee, output.c_str(), sink, L"Input");
        } else {
            ok = ok && connect(graph, upstream, upstreamPin, sink, L"Input");
        }
        sink->Release();
    }
    double seconds = -1;
    if (ok) {
        // The timed span runs from Run to the completion event, so graph start-up is counted. A 60
        // s timeout, or any event other than EC_COMPLETE, gives −1.
        const auto start = std::chrono::steady_clock::now();
        control->Run();
        LONG code = 0;
        ok = SUCCEEDED(events->WaitForCompletion(60000, &code)) && code == EC_COMPLETE;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        control->Stop();
    }
    if (tee) tee->Release();
    if (source) source->Release();
    if (events) events->Release();
    if (control) control->Release();
    graph->Release();
    return ok ? seconds : -1;
}

// Frames per second over all iterations so far (a rate counter divides the
// total by the iterations' time).
void reportFps(benchmark::State& state, double seconds, double* frames) {
    *frames += kClipFrames;
    // kIsRate divides the accumulated frames by the total iteration time: 3 plays of 0.5 s give
    // 450 frames over 1.5 s, or 300 fps.
    state.counters["fps"] = benchmark::Counter(*frames, benchmark::Counter::kIsRate);
    // With UseManualTime, this play time is the reported time rather than the loop's own clock.
    state.SetIterationTime(seconds);
}

void BM_DecoderToNullRenderer(benchmark::State& state) {
    double frames = 0;
    for (auto _ : state) {
        const double seconds = playOnce(1);
        // The first failed play marks the benchmark as errored and ends it.
        if (seconds < 0) {
            state.SkipWithError("the graph did not play");
            return;
        }
        reportFps(state, seconds, &frames);
    }
}

// Each iteration times a whole ffmpeg process, including its start-up, decoding the clip to the
// null muxer.
void BM_FfmpegToolDecode(benchmark::State& state) {
    const std::string command =
        std::string(KV_FFMPEG_TOOL) + " -nostdin -v error -i " + g_clip + " -f null -";
    double frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        reportFps(state,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  &frames);
    }
}

void BM_TeeThreeBranches(benchmark::State& state) {
    double frames = 0;
    for (auto _ : state) {
        const double seconds = playOnce(3);
        if (seconds < 0) {
            state.SkipWithError("the graph did not play");
            return;
        }
        reportFps(state, seconds, &frames);
    }
}

BENCHMARK(BM_DecoderToNullRenderer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegToolDecode)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeeThreeBranches)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::string dir = std::filesystem::temp_directory_path() / "kv-filters-bench";
    std::filesystem::create_directories(dir);
    // A private registry: the benchmark must not touch the user's.
    setenv("KELVANE_REGISTRY", (dir + "/registry.db").c_str(), 0);
    // The clip is needed by every benchmark, so failing to make it exits before COM or the
    // benchmarks start.
    if (!makeClip(dir)) {
        std::fprintf(stderr, "filters_bench: cannot make the test clip (is ffmpeg installed?)\n");
        return 1;
    }
    // The benchmark thread joins the multithreaded apartment before any graph is created.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    return 0;
}
