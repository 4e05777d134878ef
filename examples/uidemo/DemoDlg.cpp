/*
 * Runs the sample's main dialog: a greeting built through data exchange, a camera chosen from a
 * modal list, and a live capture graph whose video window is a child of the dialog. StartVideo
 * builds the graph into the four interface members, and StopVideo stops it and releases them. Both
 * can be called again because released members are set back to null. OnInitDialog initializes COM
 * before any graph is built, and DestroyWindow stops the video before COM is uninitialized. A
 * one-shot timer can end the dialog for unattended runs, saving a screenshot first.
 */
#include <initguid.h>

#include "DemoDlg.h"

#include "ChooseDlg.h"
#include "ui/testing.h"

// Setting the member back to null after releasing it makes a second call harmless, so StopVideo
// can run when nothing is held.
#define CHECK_RELEASE(i)                                                                           \
    if (i) {                                                                                       \
        (i)->Release();                                                                            \
        (i) = NULL;                                                                                \
    }

namespace {
const UINT_PTR kQuitTimer = 1;
}

BEGIN_MESSAGE_MAP(CDemoDlg, CDialog)
ON_BN_CLICKED(IDC_GREET, OnGreet)
ON_COMMAND(IDM_CHOOSE, OnChoose)
ON_COMMAND(IDM_START, OnStart)
ON_COMMAND(IDM_STOP, OnStop)
ON_WM_SIZE()
ON_WM_TIMER()
ON_MESSAGE(WM_GRAPHNOTIFY, OnGraphNotify)
END_MESSAGE_MAP()

CDemoDlg::CDemoDlg(CWnd* parent)
    : CDialog(IDD_UIDEMO_DIALOG, parent), m_name("world"), m_events(0), m_startVideo(FALSE),
      m_quitAfter(0), m_pGrB(NULL), m_pMedC(NULL), m_pMedE(NULL), m_pVidW(NULL) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME)
                          : LoadIcon(NULL, MAKEINTRESOURCE(IDR_MAINFRAME));
}

void CDemoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_name);
    DDX_Text(pDX, IDC_GREETING, m_greeting);
}

BOOL CDemoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Menu.LoadMenu(IDR_MENU1);
    m_Menu.EnableMenuItem(IDM_STOP, MF_BYCOMMAND | MF_GRAYED);
    SetMenu(&m_Menu);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // COM must be initialized before OnStart, because StartVideo creates the graph objects.
    CoInitialize(NULL);
    // The greeting is filled in at start with the constructor's name, "world".
    OnGreet();
    if (m_startVideo) OnStart();
    // m_quitAfter is in milliseconds. Zero means the dialog runs until the user closes it.
    if (m_quitAfter) SetTimer(kQuitTimer, m_quitAfter, NULL);
    return TRUE;
}

void CDemoDlg::OnGreet() {
    // The edited name is read first, so m_name, the one argument formatted into the IDS_GREETING
    // string, is what the user typed.
    UpdateData(TRUE);
    CString format;
    format.LoadString(IDS_GREETING);
    m_greeting.Format(format, (LPCTSTR)m_name);
    UpdateData(FALSE);
}

void CDemoDlg::OnChoose() {
    CChooseDlg dialog(this);
    dialog.m_choice = m_camera;
    // Cancel keeps the previous camera. A new choice takes effect at the next StartVideo.
    if (dialog.DoModal() == IDOK) m_camera = dialog.m_choice;
}

void CDemoDlg::OnStart() {
    m_Menu.EnableMenuItem(IDM_START, MF_BYCOMMAND | MF_GRAYED);
    m_Menu.EnableMenuItem(IDM_STOP, MF_BYCOMMAND | MF_ENABLED);
    // A failed build can leave some members set, and StopVideo releases whatever was obtained.
    if (FAILED(StartVideo())) StopVideo();
}

void CDemoDlg::OnStop() {
    m_Menu.EnableMenuItem(IDM_STOP, MF_BYCOMMAND | MF_GRAYED);
    m_Menu.EnableMenuItem(IDM_START, MF_BYCOMMAND | MF_ENABLED);
    StopVideo();
}

// The chosen camera (or the first one) through the capture graph builder to
// the default renderer, whose window becomes a child of the dialog.
HRESULT CDemoDlg::StartVideo() {
    // Any previous graph is stopped and released before m_pGrB is overwritten.
    StopVideo();
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  (void**)&m_pGrB);
    if (FAILED(hr)) return hr;
    ICaptureGraphBuilder2* builder = NULL;
    ICreateDevEnum* devices = NULL;
    IEnumMoniker* monikers = NULL;
    IBaseFilter* camera = NULL;
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC_SERVER,
                          IID_ICaptureGraphBuilder2, (void**)&builder);
    if (SUCCEEDED(hr)) hr = builder->SetFiltergraph(m_pGrB);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                              IID_ICreateDevEnum, (void**)&devices);
    if (SUCCEEDED(hr) &&
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK) {
        IMoniker* moniker = NULL;
        // The loop stops at the first device that binds. An empty m_camera accepts the first
        // device whose name can be read; otherwise the name must match exactly.
        while (!camera && monikers->Next(1, &moniker, NULL) == S_OK) {
            IPropertyBag* bag = NULL;
            VARIANT name;
            VariantInit(&name);
            if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag)) &&
                SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL)) &&
                (m_camera.IsEmpty() || m_camera == CString(name.bstrVal)))
                moniker->BindToObject(NULL, NULL, IID_IBaseFilter, (void**)&camera);
            VariantClear(&name);
            CHECK_RELEASE(bag);
            moniker->Release();
        }
    }
    // With no matching camera the build fails with E_FAIL.
    if (SUCCEEDED(hr)) hr = camera ? m_pGrB->AddFilter(camera, L"Capture") : E_FAIL;
    if (SUCCEEDED(hr))
        hr = builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, NULL, NULL);
    // The local references are released on every path. The graph holds its own reference to the
    // camera it was given.
    CHECK_RELEASE(camera);
    CHECK_RELEASE(monikers);
    CHECK_RELEASE(devices);
    CHECK_RELEASE(builder);
    if (SUCCEEDED(hr)) hr = m_pGrB->QueryInterface(IID_IMediaControl, (void**)&m_pMedC);
    if (SUCCEEDED(hr)) hr = m_pGrB->QueryInterface(IID_IMediaEventEx, (void**)&m_pMedE);
    if (SUCCEEDED(hr)) hr = m_pGrB->QueryInterface(IID_IVideoWindow, (void**)&m_pVidW);
    // Events are posted to the dialog as WM_GRAPHNOTIFY, which OnGraphNotify drains.
    if (SUCCEEDED(hr)) hr = m_pMedE->SetNotifyWindow((OAHWND)m_hWnd, WM_GRAPHNOTIFY, 0);
    if (SUCCEEDED(hr)) {
        m_pVidW->put_Owner((OAHWND)m_hWnd);
        m_pVidW->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        // The owner and the child style are set before the window is placed, and Run comes last.
        PlaceVideo();
        hr = m_pMedC->Run();
    }
    return hr;
}

void CDemoDlg::StopVideo() {
    // The graph is stopped and notification detached before the video window leaves the dialog and
    // the interfaces are released.
    if (m_pMedC) m_pMedC->Stop();
    if (m_pMedE) m_pMedE->SetNotifyWindow(0, 0, 0);
    if (m_pVidW) {
        m_pVidW->put_Visible(OAFALSE);
        m_pVidW->put_Owner(0);
    }
    CHECK_RELEASE(m_pMedE);
    CHECK_RELEASE(m_pMedC);
    CHECK_RELEASE(m_pVidW);
    CHECK_RELEASE(m_pGrB);
}

// The video takes the client area below the controls' row.
void CDemoDlg::PlaceVideo() {
    if (!m_pVidW) return;
    // The 28-dialog-unit control row is converted to pixels for the current font. If it maps to 46
    // pixels in a 640x480 client area, the video goes at y 46 and is 434 tall; a client area
    // shorter than the row gives height 0.
    CRect client, row(0, 0, 0, 28);
    GetClientRect(&client);
    MapDialogRect(&row);
    m_pVidW->SetWindowPosition(client.left, row.bottom, client.Width(),
                               client.Height() > row.bottom ? client.Height() - row.bottom : 0);
}

void CDemoDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    PlaceVideo();
}

void CDemoDlg::OnTimer(UINT_PTR nIDEvent) {
    // Other timers go to the base class.
    if (nIDEvent != kQuitTimer) return CDialog::OnTimer(nIDEvent);
    KillTimer(kQuitTimer);
    // The picture is taken while the dialog and its video are still on screen.
    if (!m_screenshot.IsEmpty()) kvui::test::grabWindow(m_hWnd, m_screenshot);
    EndDialog(IDOK);
}

LRESULT CDemoDlg::OnGraphNotify(WPARAM, LPARAM) {
    LONG code;
    LONG_PTR first, second;
    // GetEvent with a zero timeout fails once the queue is empty, which ends the loop. Each event
    // is counted and its parameters freed.
    while (m_pMedE && SUCCEEDED(m_pMedE->GetEvent(&code, &first, &second, 0))) {
        ++m_events;
        m_pMedE->FreeEventParams(code, first, second);
    }
    return 0;
}

BOOL CDemoDlg::DestroyWindow() {
    // The graph is released while COM is still initialized.
    StopVideo();
    CoUninitialize();
    return CDialog::DestroyWindow();
}
