// The application object and the framework's global functions.
//
// A program defines exactly one CWinApp-derived global (theApp) and no main:
// the framework's main (static library kvuimain) creates the Qt application,
// calls InitInstance, runs the message loop when InitInstance returns TRUE,
// and exits with ExitInstance's result. A dialog program runs its main dialog
// with DoModal inside InitInstance and returns FALSE.
#pragma once
#include "ui/wnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // Returns the code PostQuitMessage ended Run's loop with (0 before).
    virtual int ExitInstance();
    // Runs the UI thread's loop until the main window is gone or
    // PostQuitMessage is called; returns ExitInstance's result.
    virtual int Run();

    HICON LoadIcon(UINT id) const;
    HICON LoadIcon(LPCSTR name) const;
    HICON LoadStandardIcon(LPCSTR name) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCSTR name) const;

    // Kept for source compatibility; the look comes from the Qt style.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }
    void SetRegistryKey(LPCSTR) {}
    void LoadStdProfileSettings(UINT = 4) {}

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    // The framework's handlers for ID_HELP and ID_APP_EXIT. Help has no help
    // file to open here: it writes a note to the debugger output channel.
    // Exit closes the main window (WM_CLOSE), which for a dialog is Cancel.
    afx_msg void OnHelp();
    afx_msg void OnAppExit();

    KV_DECLARE_MESSAGE_MAP_OVERRIDE()

private:
    CString m_appName;
};

// The program's application object: the one defined in the main program
// (an application object of a shared library is only found when the
// program has none).
CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE module);
// The module that holds a resource: the resource module first, then every
// other loaded module.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR name, LPCSTR type);
LPCSTR AFXAPI AfxGetAppName();
int AFXAPI AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AFXAPI AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);
void AFXAPI AfxEnableControlContainer();
BOOL AFXAPI AfxOleInit();
extern "C" void WINAPI PostQuitMessage(int exitCode);

// Module-state switching of MFC libraries: one state per process here.
struct AFX_MODULE_STATE;
inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return nullptr;
}
inline AFX_MODULE_STATE* AfxGetAppModuleState() {
    return nullptr;
}
#define AFX_MANAGE_STATE(p) ((void)(p))

// Extension libraries: their resources are found through the module table
// of ui/resources.h, so initialisation only records the module.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);
class CDynLinkLibrary : public CCmdTarget {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE)
        : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system) {}
    HMODULE m_hModule;
    HMODULE m_hResource;
    BOOL m_bSystem;
};

// Entry used by kvuimain's main().
extern "C" int KvAfxMain(int argc, char** argv);
