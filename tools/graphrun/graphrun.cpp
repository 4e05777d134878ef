// graphrun: builds and runs a media graph without a GUI.
//
//   graphrun [options] FILE
//   graphrun [options] --camera NAME
//   graphrun [options] --source NAME
//
//   --source NAME    start from the registered source filter (one without
//                    input pins) with this friendly name
//   --filter NAME    put the registered filter with this friendly name into
//                    the chain (repeatable; in order)
//   --graph PICTURE  draw the graph as built (.dot, .svg or .png)
//   --png DIR        write the chosen frames as PNG files into DIR
//   --frames LIST    frames to write, 1-based: "1,10,25" or "all" (default 1)
//   --max-frames N   stop after N frames (default: the whole file; 100 for a camera)
//   --timeout SEC    give up after SEC seconds (default 60)
//   --quiet          no progress lines
//   --out FILE       record the processed video (and the source's sound)
//                    into FILE; the extension picks the format
//
// The video goes from the source through the named filters into a sink that
// counts frames (a null renderer) and writes the chosen ones. Exit status: 0
// done, 1 the graph failed while running or a PNG file was not written, 2
// usage, 3 unknown filter or camera, 4 missing or unreadable file (also one
// that cannot be read as media), a PNG folder that cannot be made or a file
// that cannot be recorded to, 5 failed connection, 130 interrupted (Ctrl-C; a
// recording is complete up to there).
// A --source that is not registered or has input pins exits with 3, a --graph
// picture that cannot be written with 4; on a failed connection the picture
// shows how far the graph got.
#include "filter_ids.h"
#include "frame_sink.h"
#include "graph_picture.h"
#include "png_writer.h"
#include "recording.h"

#include <dshow.h>
#include <objbase.h>
#include <win32/text_std.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace graphrun {

namespace {

enum Exit {
    kOk = 0,
    kRunFailed = 1,
    kUsage = 2,
    kUnknownName = 3,
    kBadFile = 4,
    kNoConnection = 5,
    kInterrupted = 130
};

struct Options {
    std::string file, camera, source, pngDir, graph, out;
    std::vector<std::string> filters;
    std::set<long> frames{1};
    bool allFrames = false;
    long maxFrames = -1;
    double timeout = 60;
    bool quiet = false;
};

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "graphrun: %s\n", message.c_str());
    return code;
}

std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(hr));
    return text;
}

bool parseFrames(const std::string& list, Options* options) {
    if (list == "all") {
        options->allFrames = true;
        return true;
    }
    options->frames.clear();
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        char* end = nullptr;
        const std::string item = list.substr(at, comma - at);
        const long number = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || number < 1) return false;
        options->frames.insert(number);
        at = comma + 1;
    }
    return true;
}

const char* const kUsageText =
    "usage: graphrun [--filter NAME]... [--png DIR [--frames LIST|all]] [--max-frames N]\n"
    "                [--timeout SEC] [--graph PICTURE] [--out FILE] [--quiet]\n"
    "                (FILE | --camera NAME | --source NAME)";

int parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            std::fputs("\n", stdout);
            std::exit(kOk);
        } else if (arg == "--quiet") {
            options->quiet = true;
        } else if (arg == "--filter" && hasValue) {
            options->filters.push_back(argv[++i]);
        } else if (arg == "--camera" && hasValue) {
            options->camera = argv[++i];
        } else if (arg == "--source" && hasValue) {
            options->source = argv[++i];
        } else if (arg == "--graph" && hasValue) {
            options->graph = argv[++i];
            if (!kv::graphdot::isPictureFile(options->graph))
                return fail(kUsage, "--graph takes a .dot, .svg or .png file");
        } else if (arg == "--out" && hasValue) {
            options->out = argv[++i];
        } else if (arg == "--png" && hasValue) {
            options->pngDir = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            if (!parseFrames(argv[++i], options))
                return fail(kUsage, "--frames takes 1-based numbers separated by commas, or all");
        } else if (arg == "--max-frames" && hasValue) {
            options->maxFrames = std::strtol(argv[++i], nullptr, 10);
            if (options->maxFrames < 1) return fail(kUsage, "--max-frames takes a positive number");
        } else if (arg == "--timeout" && hasValue) {
            options->timeout = std::strtod(argv[++i], nullptr);
            if (options->timeout <= 0)
                return fail(kUsage, "--timeout takes a positive number of seconds");
        } else if (!arg.empty() && arg[0] != '-' && options->file.empty()) {
            options->file = arg;
        } else {
            return fail(kUsage, "unexpected argument \"" + arg + "\"\n" + kUsageText);
        }
    }
    if (!options->file.empty() + !options->camera.empty() + !options->source.empty() != 1)
        return fail(kUsage, kUsageText);
    // A camera or a source filter may never end.
    if (options->maxFrames < 0 && options->file.empty()) options->maxFrames = 100;
    return kOk;
}

// A new filter from the entry with this friendly name in a device category.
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
                VARIANT var;
                VariantInit(&var);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &var, nullptr)) && var.vt == VT_BSTR &&
                    kv::toNarrow(var.bstrVal) == name)
                    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                               reinterpret_cast<void**>(filter));
                VariantClear(&var);
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devEnum->Release();
    return hr;
}

// The first pin of a direction that is not yet connected.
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
            found = pin;
            continue;
        }
        if (peer) peer->Release();
        pin->Release();
    }
    pins->Release();
    return found;
}

// A registered source filter: an entry of the registered-filter category
// without input pins.
int createSource(const std::string& name, IBaseFilter** source) {
    const HRESULT hr = createByName(CLSID_LegacyAmFilterCategory, name, source);
    if (hr == VFW_E_NOT_FOUND)
        return fail(kUnknownName, "no registered filter named \"" + name + "\"");
    if (FAILED(hr) || !*source)
        return fail(kUnknownName,
                    "cannot create the registered filter \"" + name + "\" (" + hex(hr) + ")");
    if (IPin* input = freePin(*source, PINDIR_INPUT)) {
        input->Release();
        (*source)->Release();
        *source = nullptr;
        return fail(kUnknownName, "\"" + name + "\" is not a source filter: it has input pins");
    }
    return kOk;
}

// Draws the graph as built when a picture was asked for.
bool drawGraph(IGraphBuilder* graph, const Options& options) {
    std::string error;
    if (options.graph.empty() || kv::graphdot::writeGraphPicture(graph, options.graph, &error))
        return true;
    fail(kBadFile, error);
    return false;
}

std::string pinName(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return "?";
    if (info.pFilter) info.pFilter->Release();
    return kv::toNarrow(info.achName);
}

// Connects the upstream filter's free outputs, in order, to the next filter
// until one connection stands; intelligent connection inserts decoders.
HRESULT connectNext(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to, std::string* tried) {
    IPin* input = freePin(to, PINDIR_INPUT);
    if (!input) return VFW_E_NOT_FOUND;
    HRESULT hr = VFW_E_NOT_FOUND;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(from->EnumPins(&pins))) {
        IPin* pin = nullptr;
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

// With --out: "File Writer" and a tee to feed it beside the sink, named and
// added to the graph; they are connected once the chain stands.
int addRecorder(const Options& options, IGraphBuilder* graph, IBaseFilter** tee,
                IBaseFilter** writer) {
    if (FAILED(createByName(CLSID_LegacyAmFilterCategory, "Infinite Pin Tee Filter", tee)) ||
        !*tee || FAILED(createByName(CLSID_LegacyAmFilterCategory, "File Writer", writer)) ||
        !*writer)
        return fail(kUnknownName, "the platform's tee or \"File Writer\" is not available");
    std::string error;
    if (!setOutputFile(*writer, options.out, &error)) return fail(kBadFile, error);
    graph->AddFilter(*tee, L"Recording tee");
    graph->AddFilter(*writer, L"File Writer");
    return kOk;
}

// Whether a file source's output can be read as media at all: a decoder
// opens the stream when connected straight to it. Tells a file that is not
// media from a chain whose filters do not fit together.
bool readableAsMedia(IGraphBuilder* graph, IBaseFilter* source) {
    IBaseFilter* decoder = nullptr;
    if (FAILED(CoCreateInstance(kv::filters::CLSID_KvMediaDecoder, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IBaseFilter, reinterpret_cast<void**>(&decoder))))
        return true;
    std::string tried;
    const bool readable = SUCCEEDED(graph->AddFilter(decoder, L"Media probe")) &&
                          SUCCEEDED(connectNext(graph, source, decoder, &tried));
    graph->RemoveFilter(decoder);
    decoder->Release();
    return readable;
}

struct Graph {
    IGraphBuilder* builder = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    ~Graph() {
        if (control) control->Stop();
        if (events) events->Release();
        if (control) control->Release();
        if (builder) builder->Release();
    }
};

int run(const Options& options) {
    // The sink's callback writes these from the streaming thread until the
    // graph stops, so they must outlive the graph.
    long written = 0;
    std::string pngError;
    Graph graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, reinterpret_cast<void**>(&graph.builder));
    if (FAILED(hr) ||
        FAILED(graph.builder->QueryInterface(IID_IMediaControl,
                                             reinterpret_cast<void**>(&graph.control))) ||
        FAILED(graph.builder->QueryInterface(IID_IMediaEvent,
                                             reinterpret_cast<void**>(&graph.events))))
        return fail(kRunFailed, "cannot create a filter graph (" + hex(hr) + ")");

    // Source.
    std::vector<IBaseFilter*> chain;
    auto releaseChain = [&] {
        for (IBaseFilter* filter : chain)
            filter->Release();
    };
    IBaseFilter* source = nullptr;
    if (!options.camera.empty()) {
        if (FAILED(createByName(CLSID_VideoInputDeviceCategory, options.camera, &source)) ||
            !source)
            return fail(kUnknownName, "no capture device named \"" + options.camera + "\"");
    } else if (!options.source.empty()) {
        if (const int status = createSource(options.source, &source); status != kOk) return status;
    } else {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options.file, error))
            return fail(kBadFile, "no such file: " + options.file);
        hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&source));
        if (FAILED(hr)) return fail(kRunFailed, "cannot create the file source (" + hex(hr) + ")");
    }
    chain.push_back(source);
    hr = graph.builder->AddFilter(source, L"Source");
    if (SUCCEEDED(hr) && !options.file.empty()) {
        IFileSourceFilter* load = nullptr;
        hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
        if (SUCCEEDED(hr)) {
            hr = load->Load(kv::toWide(options.file).c_str(), nullptr);
            load->Release();
        }
        if (FAILED(hr)) {
            releaseChain();
            return fail(kBadFile, "cannot open " + options.file + " (" + hex(hr) + ")");
        }
    }

    // Named filters, then the sink.
    for (const std::string& name : options.filters) {
        IBaseFilter* filter = nullptr;
        if (FAILED(createByName(CLSID_LegacyAmFilterCategory, name, &filter)) || !filter) {
            releaseChain();
            return fail(kUnknownName, "unknown filter \"" + name + "\"");
        }
        chain.push_back(filter);
        hr = graph.builder->AddFilter(filter, kv::toWide(name).c_str());
        if (FAILED(hr)) {
            releaseChain();
            return fail(kRunFailed, "cannot add \"" + name + "\" (" + hex(hr) + ")");
        }
    }
    IBaseFilter* tee = nullptr;
    IBaseFilter* writer = nullptr;
    auto releaseWriter = [&] {
        if (tee) tee->Release();
        if (writer) writer->Release();
    };
    if (!options.out.empty()) {
        if (const int status = addRecorder(options, graph.builder, &tee, &writer); status) {
            releaseWriter();
            releaseChain();
            return status;
        }
    }
    if (!options.pngDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.pngDir, error);
        if (error) {
            releaseChain();
            return fail(kBadFile,
                        "cannot make the folder " + options.pngDir + " (" + error.message() + ")");
        }
    }
    hr = S_OK;
    auto* sink = new FrameSink(
        options.frames, options.allFrames,
        options.pngDir.empty()
            ? FrameSink::Visitor()
            : [&](long number, const FrameView& frame, REFERENCE_TIME) {
                  char name[32];
                  std::snprintf(name, sizeof name, "frame%06ld.png", number);
                  const std::string path = (std::filesystem::path(options.pngDir) / name).string();
                  if (writePng(frame, path, &pngError))
                      ++written;
              },
        &hr);
    sink->NonDelegatingAddRef();
    IBaseFilter* sinkFilter = static_cast<IBaseFilter*>(sink);
    chain.push_back(sinkFilter);
    graph.builder->AddFilter(sinkFilter, L"Sink");
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        std::string tried;
        hr = connectNext(graph.builder, chain[i], chain[i + 1], &tried);
        if (FAILED(hr) && i == 0 && options.camera.empty() &&
            !readableAsMedia(graph.builder, chain[0])) {
            releaseChain();
            return fail(kBadFile, "cannot read " + options.file + " as media");
        }
        if (FAILED(hr)) {
            FILTER_INFO from{}, to{};
            chain[i]->QueryFilterInfo(&from);
            chain[i + 1]->QueryFilterInfo(&to);
            if (from.pGraph) from.pGraph->Release();
            if (to.pGraph) to.pGraph->Release();
            drawGraph(graph.builder, options);
            releaseWriter();
            releaseChain();
            return fail(kNoConnection, "cannot connect \"" + kv::toNarrow(from.achName) + "\" (" +
                                           (tried.empty() ? "no free output" : tried) + ") to \"" +
                                           kv::toNarrow(to.achName) + "\" (" + hex(hr) + ")");
        }
    }

    if (writer) {
        hr = spliceRecorder(graph.builder, sinkFilter, tee, writer);
        if (FAILED(hr)) {
            releaseWriter();
            releaseChain();
            return fail(kNoConnection,
                        "cannot connect the video to \"File Writer\" (" + hex(hr) + ")");
        }
        const bool sound = connectSound(graph.builder, writer);
        if (!options.quiet)
            std::fprintf(stderr, "graphrun: recording the video%s to %s\n",
                         sound ? " and sound" : "", options.out.c_str());
        catchInterrupt();
    }

    if (!drawGraph(graph.builder, options)) {
        releaseWriter();
        releaseChain();
        return kBadFile;
    }

    // Run until the end, the frame limit or the time limit.
    hr = graph.control->Run();
    if (FAILED(hr)) {
        releaseWriter();
        releaseChain();
        if (writer)
            return fail(kRunFailed, "the graph does not run (" + hex(hr) + "); cannot record to " +
                                        options.out);
        return fail(kRunFailed, "the graph does not run (" + hex(hr) + ")");
    }
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    int status = kOk;
    for (;;) {
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        bool done = false;
        while (graph.events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            graph.events->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE && sink->ended()) done = true;
            if (code == EC_ERRORABORT || code == EC_DEVICE_LOST) {
                std::fprintf(stderr, "graphrun: the graph stopped with an error (event 0x%x, %s)\n",
                             static_cast<unsigned>(code), hex(static_cast<HRESULT>(p1)).c_str());
                status = kRunFailed;
                done = true;
            }
        }
        // A recording is complete only when the writer says so (EC_COMPLETE
        // comes once every renderer has finished).
        if ((sink->ended() && !writer) ||
            (options.maxFrames > 0 && sink->frames() >= options.maxFrames))
            done = true;
        if (interrupted()) {
            status = kInterrupted;
            done = true;
        }
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - started).count();
        if (!done && elapsed > options.timeout) {
            std::fprintf(stderr, "graphrun: gave up after %.0f s\n", options.timeout);
            status = kRunFailed;
            done = true;
        }
        if (!options.quiet && now - lastReport >= std::chrono::seconds(2)) {
            lastReport = now;
            std::fprintf(stderr, "graphrun: %ld frames%s, %.1f s, %.1f frames/s\n", sink->frames(),
                         writer ? " recorded" : "", elapsed, sink->frames() / elapsed);
        }
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    graph.control->Stop();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("frames: %ld\nseconds: %.3f\n", sink->frames(), elapsed);
    if (!options.pngDir.empty()) std::printf("png files: %ld\n", written);
    if (writer) std::printf("recorded: %s\n", options.out.c_str());
    if (status == kInterrupted) std::fprintf(stderr, "graphrun: interrupted\n");
    if (!pngError.empty()) status = fail(kRunFailed, pngError);
    if (status == kOk && sink->frames() == 0)
        status = fail(kRunFailed, "no frame reached the end of the graph");
    releaseWriter();
    releaseChain();
    return status;
}

} // namespace

} // namespace graphrun

int main(int argc, char** argv) {
    graphrun::Options options;
    if (const int status = graphrun::parse(argc, argv, &options); status != 0) return status;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "graphrun: cannot initialise COM\n");
        return 1;
    }
    const int status = graphrun::run(options);
    CoUninitialize();
    return status;
}
