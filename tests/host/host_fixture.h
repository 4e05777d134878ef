// What the host tests share: a machine with two virtual cameras and the two
// filter modules registered, a captured debugger output channel (where the
// host's failure reports and the display filter's readings go), the file
// dialog answered by the test, and small views of the running graph.
#pragma once
#include <afxwin.h>
#include <dshow.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <ui/testing.h>

#include "media_clips.h"

namespace hosttest {

// The cameras are enumerated as "Zeta Cam", then "Alpha Cam". They play
// clips of different widths so a test can tell which device a filter is.
constexpr const char* kZeta = "Zeta Cam";
constexpr const char* kAlpha = "Alpha Cam";
constexpr long kZetaWidth = 160;
constexpr long kAlphaWidth = 62;

constexpr const char* kEdgeFilter = "Ridgemark Filter";
constexpr const char* kDisplayFilter = "qvColourSpaceDisplay Filter";

// Registers the edge filter and the display filter (regsvr32) and adds the
// two cameras, once per process. Skips the test when a part is missing.
void prepareMachine();
void removeCameras();
// Saves the whole X screen as KV_HOST_SCREENSHOT_DIR/name (for the docs;
// run under Xvfb with QT_QPA_PLATFORM=xcb). False when not asked for.
bool screenshot(const char* name);
// Runs regsvr32 with the arguments on a module of the build's lib folder.
int regsvr32(const std::vector<std::string>& args, const std::string& module);

// A clip of tests/media-clips; skips the test when it cannot be made.
std::string clip(kvclips::Clip which);

// Every text written to the debugger output channel while it lives.
class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    std::vector<std::string> lines() const;
    // Lines that start with the prefix, in order.
    std::vector<std::string> linesStartingWith(const char* prefix) const;
    // Called on the writing thread for every line, after it was recorded.
    std::function<void(const std::string&)> onLine;

private:
    static void sink(const char* text, void* self);
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

// The steps of the failure reports ("FAILED(0x...) step\n") in order, with
// the status code left out: the code is the platform's answer, the step text
// is the host's report.
std::vector<std::string> failedSteps(const DebugLog& log);

// Answers the next file dialogs with these paths in turn (nullopt cancels)
// and keeps every request.
class FileDialogScript {
public:
    explicit FileDialogScript(std::vector<std::optional<std::string>> answers);
    ~FileDialogScript();
    std::vector<kvui::test::FileDialogRequest> requests;

private:
    std::vector<std::optional<std::string>> answers_;
};

// Runs the dialog as the program does (the application's main window, run
// modally) with `script` inside its modal loop, then ends it with "E&xit"
// unless the script has ended it. Returns what DoModal returned.
INT_PTR runDialog(CDialog& dlg, std::function<void(HWND)> script);

// Queues the answer for the next modal dialog (a selection dialog).
void answerNextModal(std::function<void(HWND)> action);

bool menuEnabled(HWND window, UINT id);
// Names of the filters in the graph, sorted.
std::vector<std::string> filterNames(IFilterGraph* graph);
// Whether the graph holds a filter of that name.
bool hasFilter(IFilterGraph* graph, const char* name);
// "filter.pin" of the pin connected to the named pin, or "" when unconnected.
std::string peerOf(IFilterGraph* graph, const char* filter, const char* pin);
OAFilterState graphState(IMediaControl* control);
// Width of the video that the device filter's first pin offers.
long deviceWidth(IBaseFilter* device);

} // namespace hosttest
