/*
 * Helpers shared by the host tests. prepareMachine registers the two filter modules with the
 * build's regsvr32 and adds two virtual cameras fed by generated clips. DebugLog receives the
 * host's debug output through a sink installed for its lifetime. FileDialogScript answers file
 * dialogs from a queue, and runDialog runs a dialog modally with a script queued for its modal
 * loop. The graph views walk COM enumerators, releasing every reference they take except the one a
 * helper returns. The debug sink and the file-dialog hook are process-wide; each destructor clears
 * its hook rather than restoring an earlier one.
 */
#include "host_fixture.h"

#include <afxwin.h>
#include <gtest/gtest.h>
#include <media/device_catalog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "child_process.h"
#include "filter_ids.h"
#include "menu_lookup.h"
#include "test_env.h"

namespace hosttest {

int regsvr32(const std::vector<std::string>& args, const std::string& module) {
    // Built as regsvr32 from the build's bin folder, then the given switches, then the module's
    // full path in the lib folder; the exit code is returned, 0 meaning success to the callers.
    std::vector<std::string> argv{kvtest::buildBinDir() + "/regsvr32"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(kvtest::buildLibDir() + "/" + module);
    return kvtest::runProgram(argv).exitCode;
}

bool screenshot(const char* name) {
    const char* dir = std::getenv("KV_HOST_SCREENSHOT_DIR");
    // Without the variable, nothing is written and the result is false.
    if (!dir) return false;
    kvui::test::processEvents(500);
    // No window manager under Xvfb: the renderers' own windows all open at
    // the top left, so lay them out in a row below the dialog.
    kvtest::runProgram(
        {"sh", "-c",
         "x=0; for w in $(xdotool search --onlyvisible --name 'ActiveMovie Window'); do "
         "xdotool windowmove --sync $w $x 420; x=$((x + 330)); done"});
    // The loop above places the renderer windows at y 420, 330 pixels apart: x 0, 330, 660 and so
    // on.
    kvui::test::processEvents(1500); // let a few frames arrive
    std::string path = std::string(dir) + "/" + name;
    // file_size is only reached when import exited with 0; true needs a non-empty file.
    return kvtest::runProgram({"import", "-window", "root", path}).exitCode == 0 &&
           std::filesystem::file_size(path) > 0;
}

std::string clip(kvclips::Clip which) {
    std::string path = kvclips::path(which);
    // ADD_FAILURE records a non-fatal failure; the empty path is still returned and the test goes
    // on.
    if (path.empty()) ADD_FAILURE() << "the test clip could not be made (is ffmpeg installed?)";
    return path;
}

static HRESULT addCamera(const wchar_t* instance, const char* name, kvclips::Clip source) {
    // Widens by copying each char into a wchar_t, which keeps plain ASCII names intact.
    std::wstring wide(name, name + std::strlen(name));
    std::string path = kvclips::path(source);
    // The device's source text is "file:" followed by the clip path, e.g. "file:/tmp/a.avi".
    std::wstring file = L"file:" + std::wstring(path.begin(), path.end());
    return kv::media::registerVirtualCaptureDevice(instance, wide.c_str(),
                                                   kv::filters::CLSID_KvVideoCapture, file.c_str());
}

// Instance keys are listed in name order, which gives Zeta, then Alpha.
void prepareMachine() {
    // A skip or fatal assertion here returns only from this function, but because it is raised
    // during SetUp, gtest then does not run the test body.
    for (const char* module : {"Ridgemark.ax", "qvColourSpaceDisplay.ax"}) {
        if (!std::filesystem::exists(kvtest::buildLibDir() + "/" + module))
            GTEST_SKIP() << module << " is not built";
        ASSERT_EQ(regsvr32({"/s"}, module), 0) << module;
    }
    if (!kvclips::available()) GTEST_SKIP() << "no ffmpeg tool to make the camera clips";
    ASSERT_EQ(addCamera(L"cam1", kZeta, kvclips::Clip::Avi), S_OK);
    ASSERT_EQ(addCamera(L"cam2", kAlpha, kvclips::Clip::TopRedBottomBlue), S_OK);
}

void removeCameras() {
    kv::media::unregisterVirtualCaptureDevice(L"cam1");
    kv::media::unregisterVirtualCaptureDevice(L"cam2");
}

DebugLog::DebugLog() {
    // Routes every debug text to sink with this object as context, until the destructor clears the
    // sink.
    KvSetDebugSink(&DebugLog::sink, this);
}
DebugLog::~DebugLog() {
    KvSetDebugSink(nullptr, nullptr);
}

void DebugLog::sink(const char* text, void* self) {
    auto* log = static_cast<DebugLog*>(self);
    {
        std::lock_guard<std::mutex> hold(log->lock_);
        log->lines_.emplace_back(text);
    }
    // onLine is called after the lock is released, so the callback may call lines() without
    // deadlocking.
    if (log->onLine) log->onLine(text);
}

std::vector<std::string> DebugLog::lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    // Returns a copy taken under the lock, so callers can iterate while other threads keep
    // writing.
    return lines_;
}

std::vector<std::string> DebugLog::linesStartingWith(const char* prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : lines())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

std::vector<std::string> failedSteps(const DebugLog& log) {
    std::vector<std::string> steps;
    for (const std::string& line : log.linesStartingWith("FAILED(0x")) {
        // The first ") " ends the status code, so "FAILED(0x...) m_pGrB->Connect(p1,p2)\n" yields
        // "m_pGrB->Connect(p1,p2)\n"; a line without it is kept whole.
        size_t code = line.find(") ");
        steps.push_back(code == std::string::npos ? line : line.substr(code + 2));
    }
    return steps;
}

FileDialogScript::FileDialogScript(std::vector<std::optional<std::string>> answers)
    : answers_(std::move(answers)) {
    // The hook captures this, so the script must outlive every file dialog shown while it is
    // installed; an empty queue yields nullopt, which cancels the dialog.
    kvui::test::setFileDialogHook([this](const kvui::test::FileDialogRequest& request) {
        requests.push_back(request);
        if (answers_.empty()) return std::optional<std::string>();
        std::optional<std::string> answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    });
}

FileDialogScript::~FileDialogScript() {
    kvui::test::setFileDialogHook({});
}

INT_PTR runDialog(CDialog& dlg, std::function<void(HWND)> script) {
    // The script is copied into the modal action; after it returns, "E&xit" is chosen only if the
    // dialog is still visible.
    kvui::test::onNextModal([script](HWND dialog) {
        script(dialog);
        if (kvui::test::isVisible(dialog)) kvui::test::chooseMenuCommand(dialog, ID_APP_EXIT);
    });
    AfxGetApp()->m_pMainWnd = &dlg;
    INT_PTR result = dlg.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    // Drops any modal actions queued but not used, so they cannot fire in a later test.
    kvui::test::clearModalActions();
    return result;
}

void answerNextModal(std::function<void(HWND)> action) {
    kvui::test::onNextModal(std::move(action));
}

bool menuEnabled(HWND window, UINT id) {
    const std::vector<kvui::test::MenuEntry> bar = kvui::test::menuBar(window);
    const kvui::test::MenuEntry* item = kvtest::findMenuItem(bar, id);
    // A missing item records a failure and then reads as disabled.
    EXPECT_NE(item, nullptr) << "no menu item " << id;
    return item && item->enabled;
}

static std::string narrow(const WCHAR* text) {
    char out[256] = "";
    // Length -1 converts the text up to and including its terminator, using the ANSI code page.
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

std::vector<std::string> filterNames(IFilterGraph* graph) {
    std::vector<std::string> names;
    IEnumFilters* filters = nullptr;
    // A null graph or a failed enumeration gives an empty list.
    if (!graph || FAILED(graph->EnumFilters(&filters))) return names;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        FILTER_INFO info;
        if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
            names.push_back(narrow(info.achName));
            // QueryFilterInfo adds a reference to the graph, which is released here; sorting makes
            // the result independent of enumeration order.
            if (info.pGraph) info.pGraph->Release();
        }
        filter->Release();
    }
    filters->Release();
    std::sort(names.begin(), names.end());
    return names;
}

// The filter of that name in the graph (one reference), or null.
static IBaseFilter* graphFilter(IFilterGraph* graph, const char* name) {
    IBaseFilter* filter = nullptr;
    std::wstring wide(name, name + std::strlen(name));
    // FindFilterByName returns the filter with a reference that the caller must release.
    if (graph) graph->FindFilterByName(wide.c_str(), &filter);
    return filter;
}

bool hasFilter(IFilterGraph* graph, const char* name) {
    IBaseFilter* filter = graphFilter(graph, name);
    if (filter) filter->Release();
    return filter != nullptr;
}

static IPin* pinOf(IBaseFilter* filter, const char* name) {
    IEnumPins* pins = nullptr;
    IPin* found = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info;
        if (SUCCEEDED(pin->QueryPinInfo(&info))) {
            if (narrow(info.achName) == name) found = pin;
            if (info.pFilter) info.pFilter->Release();
        }
        // The matching pin keeps its reference for the caller; every other pin is released before
        // the next one is fetched.
        if (found != pin) pin->Release();
    }
    pins->Release();
    return found;
}

std::string peerOf(IFilterGraph* graph, const char* filterName, const char* pinName) {
    IBaseFilter* filter = graphFilter(graph, filterName);
    IPin* pin = pinOf(filter, pinName);
    std::string result;
    IPin* peer = nullptr;
    // Returns "" when the filter, the pin or a connection is missing; otherwise the owner's filter
    // name and pin name joined by a dot, e.g. "tee.Output1".
    if (pin && SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
        PIN_INFO info;
        if (SUCCEEDED(peer->QueryPinInfo(&info))) {
            FILTER_INFO owner;
            if (info.pFilter && SUCCEEDED(info.pFilter->QueryFilterInfo(&owner))) {
                result = narrow(owner.achName) + "." + narrow(info.achName);
                if (owner.pGraph) owner.pGraph->Release();
            }
            if (info.pFilter) info.pFilter->Release();
        }
        peer->Release();
    }
    if (pin) pin->Release();
    if (filter) filter->Release();
    return result;
}

OAFilterState graphState(IMediaControl* control) {
    OAFilterState state = -1;
    // Waits up to 2000 ms for a state change to complete; -1, kept when there is no control,
    // matches none of the filter states.
    if (control) control->GetState(2000, &state);
    return state;
}

long deviceWidth(IBaseFilter* device) {
    long width = -1;
    IEnumPins* pins = nullptr;
    if (!device || FAILED(device->EnumPins(&pins))) return width;
    IPin* pin = nullptr;
    // Only the first pin's first media type is read; any other case leaves the width at -1.
    if (pins->Next(1, &pin, nullptr) == S_OK) {
        IEnumMediaTypes* types = nullptr;
        AM_MEDIA_TYPE* type = nullptr;
        if (SUCCEEDED(pin->EnumMediaTypes(&types))) {
            if (types->Next(1, &type, nullptr) == S_OK) {
                if (type->formattype == FORMAT_VideoInfo && type->pbFormat)
                    width = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth;
                // Frees the format block, the held reference and the media type structure itself,
                // all allocated by the enumerator.
                if (type->pbFormat) CoTaskMemFree(type->pbFormat);
                if (type->pUnk) type->pUnk->Release();
                CoTaskMemFree(type);
            }
            types->Release();
        }
        pin->Release();
    }
    pins->Release();
    return width;
}

} // namespace hosttest
