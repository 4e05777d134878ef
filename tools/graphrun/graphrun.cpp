// graphrun: builds and runs a media graph without a GUI.
//
//   graphrun [options] FILE
//   graphrun [options] --camera NAME
//
//   --filter NAME    put the registered filter with this friendly name into
//                    the chain (repeatable; in order)
//   --png DIR        write the chosen frames as PNG files into DIR
//   --frames LIST    frames to write, 1-based: "1,10,25" or "all" (default 1)
//   --max-frames N   stop after N frames (default: the whole file; 100 for a camera)
//   --timeout SEC    give up after SEC seconds (default 60)
//   --quiet          no progress lines
//
// The video goes from the source through the named filters into a sink that
// counts frames (a null renderer) and writes the chosen ones. Exit status: 0
// done, 1 the graph failed while running or a PNG file was not written, 2
// usage, 3 unknown filter or camera, 4 missing or unreadable file or a PNG
// folder that cannot be made, 5 failed connection.
#include "frame_sink.h"
#include "graph_chain.h"
#include "png_writer.h"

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
    kNoConnection = 5
};

struct Options {
    std::string file, camera, pngDir;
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
    "                [--timeout SEC] [--quiet] (FILE | --camera NAME)";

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
    if (options->file.empty() == options->camera.empty()) return fail(kUsage, kUsageText);
    if (options->maxFrames < 0 && !options->camera.empty()) options->maxFrames = 100;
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
    using Kind = kv::graphchain::Source::Kind;
    const kv::graphchain::Source source{options.camera.empty() ? Kind::File : Kind::Camera,
                                        options.camera.empty() ? options.file : options.camera};
    kv::graphchain::Failure failure;
    const bool built = chain.build(source, options.filters, sinkFilter, &failure);
    sinkFilter->Release();
    if (!built) return fail(exitFor(failure.kind), failure.message);

    // Run until the end, the frame limit or the time limit.
    hr = chain.control()->Run();
    if (FAILED(hr)) {
        return fail(kRunFailed, "the graph does not run (" + kv::graphchain::hex(hr) + ")");
    }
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
                             static_cast<unsigned>(code),
                             kv::graphchain::hex(static_cast<HRESULT>(p1)).c_str());
                status = kRunFailed;
                done = true;
            }
        }
        if (sink->ended() || (options.maxFrames > 0 && sink->frames() >= options.maxFrames))
            done = true;
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - started).count();
        if (!done && elapsed > options.timeout) {
            std::fprintf(stderr, "graphrun: gave up after %.0f s\n", options.timeout);
            status = kRunFailed;
            done = true;
        }
        if (!options.quiet && now - lastReport >= std::chrono::seconds(2)) {
            lastReport = now;
            std::fprintf(stderr, "graphrun: %ld frames, %.1f s, %.1f frames/s\n", sink->frames(),
                         elapsed, sink->frames() / elapsed);
        }
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    chain.control()->Stop();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("frames: %ld\nseconds: %.3f\n", sink->frames(), elapsed);
    if (!options.pngDir.empty()) std::printf("png files: %ld\n", written);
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
