// The application object, the framework's entry point and its global
// functions.
#include <QApplication>
#include <QFileInfo>

#include "afxwin.h"
#include "runtime.h"
#include "thread_queue.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every constructed CWinApp in construction order; a function-local static so the list exists
// before any global application object registers itself.
std::vector<CWinApp*>& applications() {
    static std::vector<CWinApp*> list;
    return list;
}

// Null means the program's own module, as AfxGetResourceHandle shows.
HINSTANCE resourceHandle = nullptr;
// What PostQuitMessage gave the last loop Run ran; ExitInstance returns it.
int quitCode = 0;

std::string programName() {
    char path[4096] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A failed GetModuleFileNameA falls back to "application"; only '/' separates the path, so the
    // last component is the name.
    std::string name = n ? path : "application";
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return name;
}

} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName) {
    // A null name leaves m_pszAppName as it was; KvAfxMain fills it from AfxGetAppName later.
    if (appName) {
        m_appName = appName;
        m_pszAppName = m_appName;
    }
    applications().push_back(this);
}

CWinApp::~CWinApp() {
    auto& list = applications();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == this) {
            list.erase(it);
            break;
        }
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}
BOOL CWinApp::InitInstance() {
    return TRUE;
}
int CWinApp::ExitInstance() {
    return quitCode;
}

int CWinApp::Run() {
    // The loop's result is stored before ExitInstance so that the base ExitInstance, or an
    // override calling it, returns the loop's exit code.
    quitCode = kvui::runMainLoop();
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconA(nullptr, MAKEINTRESOURCE(id));
}
HICON CWinApp::LoadIcon(LPCSTR name) const {
    return ::LoadIconA(nullptr, name);
}
HICON CWinApp::LoadStandardIcon(LPCSTR name) const {
    return ::LoadIconA(nullptr, name);
}
// Cursors are never loaded here: both cursor loaders return null.
HCURSOR CWinApp::LoadCursor(UINT) const {
    return nullptr;
}
HCURSOR CWinApp::LoadStandardCursor(LPCSTR) const {
    return nullptr;
}

void CWinApp::OnHelp() {
    OutputDebugStringA("kvui: help requested; no help file is installed\n");
}

void CWinApp::OnAppExit() {
    // Closing goes through WM_CLOSE so the main window's own handlers decide; nothing happens when
    // there is no main window or it has no handle.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

// An application object whose address lies in the program's own module wins over those in
// libraries; otherwise the first registered one is used.
CWinApp* AFXAPI AfxGetApp() {
    auto& list = applications();
    if (list.empty()) return nullptr;
    HMODULE program = GetModuleHandleA(nullptr);
    for (CWinApp* app : list)
        if (KvModuleFromAddress(app) == program) return app;
    return list.front();
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return GetModuleHandleA(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    return resourceHandle ? resourceHandle : GetModuleHandleA(nullptr);
}

void AFXAPI AfxSetResourceHandle(HINSTANCE module) {
    resourceHandle = module;
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
    HINSTANCE preferred = AfxGetResourceHandle();
    if (FindResourceA(preferred, name, type)) return preferred;
    HMODULE any = KvFindResourceModule(name, type);
    // When neither the preferred module nor any other has the resource, the preferred module is
    // still returned.
    return any ? any : preferred;
}

LPCSTR AFXAPI AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName) return app->m_pszAppName;
    // Static, so the name is computed once and the returned pointer stays valid for the program's
    // life.
    static std::string name = programName();
    return name.c_str();
}

int AFXAPI AfxMessageBox(LPCSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, AfxGetAppName(), type);
}

int AFXAPI AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(promptId);
    return AfxMessageBox(text, type, helpId);
}

void AFXAPI AfxEnableControlContainer() {}

BOOL AFXAPI AfxOleInit() {
    return SUCCEEDED(CoInitialize(nullptr));
}

extern "C" void WINAPI PostQuitMessage(int exitCode) {
    // The thread's queue ends its GetMessage loop; on the UI thread the
    // framework's loop (CWinApp::Run) ends too.
    const auto& queue = kvui::currentQueue();
    {
        std::lock_guard guard(kvui::queueLock());
        queue->quit = true;
        queue->quitCode = exitCode;
        // The quit flag and code are set under the queue lock and the queue is woken as for a
        // posted message, so a waiting GetMessage returns.
        queue->wake(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    }
    if (queue->ui) kvui::postQuit(exitCode);
}

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    state.bInitialized = FALSE;
}

extern "C" void AfxTrace(LPCSTR format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}

extern "C" void AfxAssertFailedLine(LPCSTR file, int line) {
    char text[512];
    std::snprintf(text, sizeof text, "%s(%d): assertion failed\n", file, line);
    OutputDebugStringA(text);
}

extern "C" int KvAfxMain(int argc, char** argv) {
    // Qt keeps a reference to the count for the application's whole life.
    static int count = argc;
    // The QApplication is never deleted, so it lives until the process ends.
    new QApplication(count, argv);
    kvui::ensureApplication();
    CWinApp* app = AfxGetApp();
    // Without any CWinApp constructed the program exits with code 1 before touching the command
    // line.
    if (!app) {
        std::fprintf(stderr, "%s: the program defines no application object\n", argv[0]);
        return 1;
    }
    static std::string commandLine;
    // Arguments after the program name are joined with single spaces and no quoting; the string is
    // static so m_lpCmdLine stays valid.
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(i > 1 ? " " : "") + argv[i];
    static std::string exeName = programName();
    app->m_hInstance = GetModuleHandleA(nullptr);
    app->m_lpCmdLine = commandLine.data();
    app->m_pszExeName = exeName.c_str();
    if (!app->m_pszAppName) app->m_pszAppName = AfxGetAppName();
    // If either initialisation fails Run is skipped and ExitInstance returns quitCode, which is 0
    // unless a loop already ran.
    if (app->InitApplication() && app->InitInstance()) return app->Run();
    return app->ExitInstance();
}
