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
#include "frame_sink.h"
#include "graph_chain.h"
#include "graph_picture.h"
#include "png_writer.h"
#include "recording.h"

#include <dshow.h>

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

using kv::graphchain::hex;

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

// graphrun's exit status for each reason a chain cannot be built.
int exitFor(kv::graphchain::Failure::Kind kind) {
    using Kind = kv::graphchain::Failure::Kind;
    switch (kind) {
    case Kind::UnknownName:
        return kUnknownName;
    case Kind::BadFile:
        return kBadFile;
    case Kind::NoConnection:
        return kNoConnection;
    default:
        return kRunFailed;
    }
}

kv::graphchain::Source sourceOf(const Options& options) {
    using Kind = kv::graphchain::Source::Kind;
    if (!options.camera.empty()) return {Kind::Camera, options.camera};
    if (!options.source.empty()) return {Kind::Filter, options.source};
    return {Kind::File, options.file};
}

// Draws the graph as built when a picture was asked for.
bool drawGraph(IGraphBuilder* graph, const Options& options) {
    std::string error;
    if (options.graph.empty() || kv::graphdot::writeGraphPicture(graph, options.graph, &error))
        return true;
    fail(kBadFile, error);
    return false;
}

// With --out: "File Writer" fed by a tee put in front of the sink once the
// chain stands, and the source's sound on the writer's second input.
struct Recorder {
    IBaseFilter* tee = nullptr;
    IBaseFilter* writer = nullptr;
    ~Recorder() {
        if (tee) tee->Release();
        if (writer) writer->Release();
    }
};

int addRecorder(const Options& options, IGraphBuilder* graph, IBaseFilter* sink,
                Recorder* recorder) {
    using kv::graphchain::createByName;
    if (FAILED(createByName(CLSID_LegacyAmFilterCategory, "Infinite Pin Tee Filter",
                            &recorder->tee)) ||
        !recorder->tee ||
        FAILED(createByName(CLSID_LegacyAmFilterCategory, "File Writer", &recorder->writer)) ||
        !recorder->writer)
        return fail(kUnknownName, "the platform's tee or \"File Writer\" is not available");
    std::string error;
    if (!setOutputFile(recorder->writer, options.out, &error)) return fail(kBadFile, error);
    graph->AddFilter(recorder->tee, L"Recording tee");
    graph->AddFilter(recorder->writer, L"File Writer");
    const HRESULT hr = spliceRecorder(graph, sink, recorder->tee, recorder->writer);
    if (FAILED(hr))
        return fail(kNoConnection, "cannot connect the video to \"File Writer\" (" + hex(hr) + ")");
    const bool sound = connectSound(graph, recorder->writer);
    if (!options.quiet)
        std::fprintf(stderr, "graphrun: recording the video%s to %s\n", sound ? " and sound" : "",
                     options.out.c_str());
    catchInterrupt();
    return kOk;
}

int run(const Options& options) {
    // The sink's callback writes these from the streaming thread until the
    // graph stops, so they must outlive the graph.
    long written = 0;
    std::string pngError;
    if (!options.pngDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.pngDir, error);
        if (error)
            return fail(kBadFile,
                        "cannot make the folder " + options.pngDir + " (" + error.message() + ")");
    }
    HRESULT hr = S_OK;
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
    // The chain holds its own reference from here on.
    IBaseFilter* sinkFilter = static_cast<IBaseFilter*>(sink);
    kv::graphchain::Chain chain;
    kv::graphchain::Failure failure;
    const bool built = chain.build(sourceOf(options), options.filters, sinkFilter, &failure);
    if (!built) {
        sinkFilter->Release();
        // A chain that stands in part is drawn as far as it got.
        if (failure.kind == kv::graphchain::Failure::Kind::NoConnection)
            drawGraph(chain.graph(), options);
        return fail(exitFor(failure.kind), failure.message);
    }
    Recorder recorder;
    const bool recording = !options.out.empty();
    if (recording) {
        const int status = addRecorder(options, chain.graph(), sinkFilter, &recorder);
        if (status != kOk) {
            sinkFilter->Release();
            return status;
        }
    }
    sinkFilter->Release();
    if (!drawGraph(chain.graph(), options)) return kBadFile;

    // Run until the end, the frame limit or the time limit.
    hr = chain.control()->Run();
    if (FAILED(hr))
        return fail(kRunFailed, "the graph does not run (" + hex(hr) + ")" +
                                    (recording ? "; cannot record to " + options.out : ""));
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    int status = kOk;
    for (;;) {
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        bool done = false;
        while (chain.events()->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            chain.events()->FreeEventParams(code, p1, p2);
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
        if ((sink->ended() && !recording) ||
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
                         recording ? " recorded" : "", elapsed, sink->frames() / elapsed);
        }
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    chain.control()->Stop();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("frames: %ld\nseconds: %.3f\n", sink->frames(), elapsed);
    if (!options.pngDir.empty()) std::printf("png files: %ld\n", written);
    if (recording) std::printf("recorded: %s\n", options.out.c_str());
    if (status == kInterrupted) std::fprintf(stderr, "graphrun: interrupted\n");
    if (!pngError.empty()) status = fail(kRunFailed, pngError);
    if (status == kOk && sink->frames() == 0)
        status = fail(kRunFailed, "no frame reached the end of the graph");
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
