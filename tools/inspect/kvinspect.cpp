// kvinspect: what is registered, and what a filter or device offers.
//
//   kvinspect [--json]                   every filter (friendly name, merit,
//                                        category, class id, module) and
//                                        every capture device
//   kvinspect [--json] NAME              the filters or devices with this
//                                        friendly name or class id in full:
//                                        registered pins and types, and the
//                                        pins and media types of a new
//                                        instance (a device's formats)
//   kvinspect --load SAVED --graph PIC   draws a saved graph (.dot, .svg, .png)
//
// Exit status: 0 done, 1 the picture could not be drawn, 2 usage, 3 no
// filter or device of that name, 4 missing or unreadable saved graph.
#include "graph_picture.h"
#include "live_pins.h"
#include "registered_entries.h"
#include "report.h"
#include "saved_graph.h"

#include <objbase.h>
#include <win32/text_std.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kvinspect {

namespace {

enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kUnknownName = 3, kBadFile = 4 };

const char* const kUsageText =
    "usage: kvinspect [--json] [NAME | CLASS-ID]\n"
    "       kvinspect --load SAVED-GRAPH --graph PICTURE.(dot|svg|png)\n";

struct Options {
    bool json = false;
    std::string name, load, graph;
};

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "kvinspect: %s\n", message.c_str());
    return code;
}

int parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            std::exit(kOk);
        } else if (arg == "--json") {
            options->json = true;
        } else if (arg == "--load" && hasValue) {
            options->load = argv[++i];
        } else if (arg == "--graph" && hasValue) {
            options->graph = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options->name.empty()) {
            options->name = arg;
        } else {
            return fail(kUsage, "unexpected argument \"" + arg + "\"\n" + kUsageText);
        }
    }
    const bool drawing = !options->load.empty() || !options->graph.empty();
    if (drawing && (options->load.empty() || options->graph.empty() || !options->name.empty() ||
                    options->json))
        return fail(kUsage, std::string("--load and --graph go together, alone\n") + kUsageText);
    if (drawing && !kv::graphdot::isPictureFile(options->graph))
        return fail(kUsage, "--graph takes a .dot, .svg or .png file");
    return kOk;
}

bool matches(const Entry& entry, const std::string& name) {
    CLSID clsid;
    return entry.name == name ||
           (name.front() == '{' && SUCCEEDED(CLSIDFromString(kv::toWide(name).c_str(), &clsid)) &&
            IsEqualCLSID(clsid, entry.clsid));
}

int inspect(const Options& options) {
    ICreateDevEnum* enumerator = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_ICreateDevEnum, reinterpret_cast<void**>(&enumerator));
    if (FAILED(hr)) return fail(kFailed, "cannot create the system device enumerator");
    const std::vector<Category> categories = knownCategories();
    const std::vector<Entry> entries = registeredEntries(enumerator, categories);
    enumerator->Release();
    if (options.name.empty()) {
        std::fputs((options.json ? listJson(entries) : listText(entries)).c_str(), stdout);
        return kOk;
    }
    std::vector<Inspected> inspected;
    for (const Entry& entry : entries)
        if (matches(entry, options.name)) inspected.push_back({&entry, openLive(entry)});
    if (inspected.empty())
        return fail(kUnknownName, "no filter or device named \"" + options.name +
                                      "\" (run kvinspect alone to list them)");
    std::fputs((options.json ? detailsJson(inspected) : detailsText(inspected)).c_str(), stdout);
    return kOk;
}

int draw(const Options& options) {
    std::string error;
    IGraphBuilder* graph = loadSavedGraph(options.load, &error);
    if (!graph) return fail(kBadFile, error);
    const bool drawn = kv::graphdot::writeGraphPicture(graph, options.graph, &error);
    graph->Release();
    return drawn ? kOk : fail(kFailed, error);
}

} // namespace

} // namespace kvinspect

int main(int argc, char** argv) {
    kvinspect::Options options;
    if (const int status = kvinspect::parse(argc, argv, &options); status != 0) return status;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return kvinspect::fail(kvinspect::kFailed, "cannot initialise COM");
    const int status =
        options.load.empty() ? kvinspect::inspect(options) : kvinspect::draw(options);
    CoUninitialize();
    return status;
}
