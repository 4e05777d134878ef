// The main dialog: start-up, command dispatch, graph control and events,
// filter and pin lookup, and the file and live-capture graph builders.
#include "StdAfx.h"
#include "Host.h"
#include "HostDlg.h"

#include <commdlg.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#ifdef COLOURLAB
#include "ColourSpacePresets.h"
#include "ColourSpacePublish.h"
#include "slateshare.h"

// The colour-space block in the blackboard, or null when it could not be
// opened; the builders then publish nothing (see the docs).
static ColourSpaceBlock* g_pBoard = NULL;
// True while the user has paused the graph with "Pause/Play".
static BOOL g_bPaused = FALSE;
#endif

// Under COLOURLAB the panel starts from kColourStartValues, with the fixed input names.
CHostDlg::CHostDlg(CWnd* pParent) : CDialog(CHostDlg::IDD, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    // OnSize reads m_pVidW, so it is null from construction on and not only after OnInitDialog.
    m_pVidW = NULL;
#ifdef COLOURLAB
    for (int i = 0; i < 9; i++)
        m_matrix[i] = kColourStartValues.matrix[i];
    for (int i = 0; i < 3; i++) {
        m_input[i] = kColourInputNames[i];
        m_label[i] = kColourStartValues.label[i];
        m_offset[i] = kColourStartValues.offset[i];
    }
#endif
}

void CHostDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
#ifdef COLOURLAB
    // This relies on the nine matrix IDs being consecutive, and each row of three likewise.
    for (int i = 0; i < 9; i++)
        DDX_Text(pDX, IDC_MATRIX1 + i, m_matrix[i]);
    for (int i = 0; i < 3; i++)
        DDX_Text(pDX, IDC_LABEL1 + i, m_label[i]);
    for (int i = 0; i < 3; i++)
        DDX_Text(pDX, IDC_INPUT1 + i, m_input[i]);
    for (int i = 0; i < 3; i++)
        DDX_Text(pDX, IDC_OFFSET1 + i, m_offset[i]);
#endif
}

BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_TIMER()
ON_WM_SIZE()
ON_COMMAND(IDD_SHOWPROPERTYPAGE, OnShowpropertypage)
#ifdef COLOURLAB
ON_BN_CLICKED(IDC_PRESET_YUV, OnPresetYuv)
ON_BN_CLICKED(IDC_PRESET_CIEXYZ, OnPresetCieXyz)
ON_BN_CLICKED(IDC_PRESET_HSV, OnPresetHsv)
ON_COMMAND(IDD_PAUSEPLAY, OnPausePlay)
#endif
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Start-up and teardown

BOOL CHostDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadDefaults();

    m_Menu.LoadMenu(IDR_MENU1);
    // Stop starts greyed; IDD_GO and IDD_STOP swap their states as the camera starts and stops.
    m_Menu.EnableMenuItem(IDD_STOP, MF_BYCOMMAND | MF_GRAYED);
    SetMenu(&m_Menu);

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // COM is initialized before the first CoCreateInstance. DestroyWindow calls CoUninitialize
    // after FreeDirectShow.
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);

    // Every interface member is null before anything can release it, which the failure path's
    // FreeDirectShow relies on.
    m_pBld = NULL;
    m_pGrB = NULL;
    m_pFil = NULL;
    m_pMedC = NULL;
    m_pMedE = NULL;
    m_pMedS = NULL;
    m_pMedP = NULL;
    m_pBasV = NULL;
    m_pBasA = NULL;
    m_pVidW = NULL;
    m_pFilter = NULL;
    m_captureFilter = NULL;
    pSysDevEnum = NULL;
    dwRegister = 0;
    dlgCapsel.m_pFilter = NULL;

    // The result is not checked here. InitDirectShow returns E_POINTER when the graph is missing.
    CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC, IID_IGraphBuilder, (void**)&m_pGrB);
    HRESULT hr = InitDirectShow();
    if (FAILED(hr)) {
        FreeDirectShow();
        RetailOutput("Failed to initialize DirectShow!  hr=0x%x\r\n", hr);
        // FALSE tells the dialog manager that focus was set; it does not close the dialog, which
        // opens without a graph.
        return FALSE;
    }
#ifdef COLOURLAB
    // A null block is kept as null. A block that opens has its branch field cleared before any
    // graph is built.
    g_pBoard = (ColourSpaceBlock*)OpenBlackboard(COLOURSPACE_BOARD_NAME, COLOURSPACE_BOARD_SIZE);
    if (g_pBoard) g_pBoard->branch = 0;
#endif
    return TRUE;
}

BOOL CHostDlg::DestroyWindow() {
    // The graph is released while COM is still initialized.
    SaveDefaults();
    FreeDirectShow();
    CoUninitialize();
    return CDialog::DestroyWindow();
}

// The host keeps no settings between runs.
void CHostDlg::LoadDefaults() {}
void CHostDlg::SaveDefaults() {}

// Failure reports are formatted and then dropped: no failure is ever shown to
// the user. A developer can read them on the debugger output channel.
void CHostDlg::RetailOutput(const char* tszErr, ...) {
    char tszErrOut[1024];
    va_list valist;
    va_start(valist, tszErr);
    // At most 1023 characters and a terminator are written, so longer reports are cut.
    vsnprintf(tszErrOut, sizeof(tszErrOut), tszErr, valist);
    va_end(valist);
    tszErrOut[sizeof(tszErrOut) - 1] = 0;
    OutputDebugStringA(tszErrOut);
}

// ---------------------------------------------------------------------------
// Commands

BOOL CHostDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Menu commands carry zero in the high word of wParam, so here wParam equals the item ID.
    switch (wParam) {
    case IDD_SELECT:
        if (m_pGrB) FreeDirectShow();
        // The old device is dropped first. Whatever the selection dialog leaves in m_pFilter
        // becomes the capture filter by plain pointer assignment, and null leaves PlayCap to bind
        // one by name.
        CHECK_RELEASE(m_captureFilter);
        dlgCapsel.m_capsel = m_capdev;
        dlgCapsel.m_pFilter = NULL;
        dlgCapsel.DoModal();
        m_capdev = dlgCapsel.m_capsel;
        m_captureFilter = dlgCapsel.m_pFilter;
        break;
    case IDD_OPEN:
        // The old graph's members are released before PlayFile creates a new graph in m_pGrB.
        if (m_pGrB) ReleaseObj();
        CHECK_RELEASE(m_captureFilter);
        PlayFile();
        break;
    case IDD_GO:
        m_Menu.EnableMenuItem(IDD_GO, MF_BYCOMMAND | MF_GRAYED);
        m_Menu.EnableMenuItem(IDD_STOP, MF_BYCOMMAND | MF_ENABLED);
        PlayCap();
        break;
    // The selection dialog receives the current filter name and returns the chosen one. The graph
    // is freed before the dialog and again in the stop case it falls into.
    case IDD_SELFILTER:
        FreeDirectShow();
        dlgCompsel.m_compsel = m_processfilter;
        dlgCompsel.DoModal();
        m_processfilter = dlgCompsel.m_compsel;
        [[fallthrough]]; // and stop, like "Stop Camera"
    case IDD_STOP:
        m_Menu.EnableMenuItem(IDD_STOP, MF_BYCOMMAND | MF_GRAYED);
        m_Menu.EnableMenuItem(IDD_GO, MF_BYCOMMAND | MF_ENABLED);
        FreeDirectShow();
        break;
    }
    // The base class still sees every command, so message-map entries such as IDD_SHOWPROPERTYPAGE
    // and IDD_PAUSEPLAY run after the switch.
    return CDialog::OnCommand(wParam, lParam);
}

void CHostDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    CDialog::OnSysCommand(nID, lParam);
}
void CHostDlg::OnPaint() {
    CDialog::OnPaint();
}
HCURSOR CHostDlg::OnQueryDragIcon() {
    // This icon is shown when the minimized dialog is dragged.
    return (HCURSOR)m_hIcon;
}
void CHostDlg::OnTimer(UINT_PTR nIDEvent) {
    CDialog::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------------------
// Graph control and events

HRESULT CHostDlg::InitDirectShow() {
    // Start-up does not check that the graph manager was created; without a
    // graph there is nothing to ask for interfaces.
    if (!m_pGrB) return E_POINTER;
    // A failed capture-builder creation is not returned. hr is overwritten by the first query, and
    // m_pBld stays null, which PlayCap tests before rendering.
    HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC,
                                  IID_ICaptureGraphBuilder2, (void**)&m_pBld);
    if (SUCCEEDED(hr)) m_pBld->SetFiltergraph(m_pGrB);

    // The first failed query returns at once. Interfaces already obtained stay held until
    // FreeDirectShow or ReleaseObj releases them.
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IMediaControl, (void**)&m_pMedC))) return hr;
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IMediaSeeking, (void**)&m_pMedS))) return hr;
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IMediaEventEx, (void**)&m_pMedE))) return hr;
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IBasicAudio, (void**)&m_pBasA))) return hr;
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IMediaPosition, (void**)&m_pMedP))) return hr;
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IVideoWindow, (void**)&m_pVidW))) return hr;
    if (FAILED(hr = m_pGrB->QueryInterface(IID_IBasicVideo, (void**)&m_pBasV))) return hr;
    return S_OK;
}

HRESULT CHostDlg::FreeDirectShow() {
    HRESULT hr = S_OK;
    // Stopping first means nothing is streaming while the interfaces are released.
    if (m_pMedC) m_pMedC->Stop();
    if (m_pMedE) {
        // Once detached, the graph posts no more WM_GRAPHNOTIFY to the dialog. The result of this
        // call is what FreeDirectShow returns.
        hr = m_pMedE->SetNotifyWindow((OAHWND)NULL, 0, 0);
        CHECK_RELEASE(m_pMedE);
    }
    ReleaseObj();
    return hr;
}

// Releases every member; the last release of the graph manager ends the
// graph, so it goes last, after its video window has left the dialog.
void CHostDlg::ReleaseObj() {
    // The graph keeps its own reference to each filter added to it, so these filters live on until
    // m_pGrB is released.
    CHECK_RELEASE(m_pFilter);
    CHECK_RELEASE(m_captureFilter);
    if (m_pVidW) {
        m_pVidW->put_Visible(OAFALSE);
        m_pVidW->put_Owner((OAHWND)NULL);
    }
    CHECK_RELEASE(m_pMedE);
    CHECK_RELEASE(m_pMedS);
    CHECK_RELEASE(m_pMedP);
    CHECK_RELEASE(m_pMedC);
    CHECK_RELEASE(m_pBasA);
    CHECK_RELEASE(m_pBasV);
    CHECK_RELEASE(m_pVidW);
    CHECK_RELEASE(m_pBld);
    CHECK_RELEASE(m_pGrB);
}

// One WM_GRAPHNOTIFY drains every pending event; no event leads to an action.
LRESULT CHostDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GRAPHNOTIFY && m_pMedE) {
        LONG evCode;
        LONG_PTR evParam1, evParam2;
        // GetEvent with a zero timeout fails once the queue is empty. The parameters of each event
        // are freed, since some events carry allocated data.
        while (SUCCEEDED(m_pMedE->GetEvent(&evCode, &evParam1, &evParam2, 0)))
            m_pMedE->FreeEventParams(evCode, evParam1, evParam2);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Sizes the dialog to the video and makes the graph's video window a child
// filling the client area.
// A CHECK step's source text is its failure report: keep it as written.
// clang-format off
HRESULT CHostDlg::PlaceVideo(LONG lWidth, LONG lHeight) {
    HRESULT hr;
    int cyCaption = GetSystemMetrics(SM_CYCAPTION);
    int cxBorder = GetSystemMetrics(SM_CXBORDER);
    int cyBorder = GetSystemMetrics(SM_CYBORDER);
    // The window is the video plus two thin borders across, and plus the caption and two borders
    // down. With a 19-pixel caption and 1-pixel borders, a 320x240 video gives 322x261.
    SetWindowPos(NULL, 0, 0, lWidth + 2 * cxBorder, lHeight + cyCaption + 2 * cyBorder,
                 SWP_NOMOVE | SWP_NOOWNERZORDER);
    RECT rect;
    GetClientRect(&rect);
    // GetClientRect reports left and top as zero, so right and bottom are the width and height
    // that SetWindowPosition takes as its last two arguments.
    CHECK(m_pVidW->SetWindowPosition(rect.left, rect.top, rect.right, rect.bottom));
    CHECK(m_pVidW->put_Owner((OAHWND)m_hWnd));
    CHECK(m_pVidW->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    return S_OK;
}
// clang-format on

void CHostDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    RECT rect;
    GetClientRect(&rect);
    // The video window is stretched over the new client area each time. Before any graph exists,
    // m_pVidW is null and nothing is done.
    if (m_pVidW) {
        m_pVidW->SetWindowPosition(rect.left, rect.top, rect.right, rect.bottom);
        m_pVidW->put_Owner((OAHWND)m_hWnd);
        m_pVidW->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    }
}

#ifdef COLOURLAB
// Each build resets g_bPaused, so the first press after a new graph pauses it.
void CHostDlg::OnPausePlay() {
    if (!g_bPaused) {
        g_bPaused = TRUE;
        if (m_pMedC) m_pMedC->Pause();
    } else {
        g_bPaused = FALSE;
        if (m_pMedC) m_pMedC->Run();
    }
}
#endif

HRESULT CHostDlg::AddToRot(IUnknown* pUnkGraph, DWORD* pdwRegister) {
    IRunningObjectTable* pROT;
    if (FAILED(GetRunningObjectTable(0, &pROT))) return E_FAIL;
    WCHAR wsz[256];
    // The name holds the graph pointer and the process ID in eight-digit hex, for example
    // "FilterGraph 00a1b2c8 pid 00000f3c".
    swprintf(wsz, 256, L"FilterGraph %08x pid %08x", (DWORD)(DWORD_PTR)pUnkGraph,
             GetCurrentProcessId());
    IMoniker* pMoniker;
    HRESULT hr = CreateItemMoniker(L"!", wsz, &pMoniker);
    if (SUCCEEDED(hr)) {
        // With KEEPSALIVE the table holds a reference to the graph until it is revoked.
        // *pdwRegister receives the cookie that RemoveFromRot needs.
        hr = pROT->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, pUnkGraph, pMoniker, pdwRegister);
        pMoniker->Release();
    }
    pROT->Release();
    return hr;
}

void CHostDlg::RemoveFromRot(DWORD pdwRegister) {
    IRunningObjectTable* pROT;
    if (SUCCEEDED(GetRunningObjectTable(0, &pROT))) {
        pROT->Revoke(pdwRegister);
        pROT->Release();
    }
}

// Writes the graph as a compound file with the one stream graph-editing
// tools read.
HRESULT CHostDlg::SaveGraphFile(IGraphBuilder* pGraph, WCHAR* wszPath) {
    const WCHAR wszStreamName[] = L"ActiveMovieGraph";
    IStorage* pStorage = NULL;
    // The storage is transacted, so nothing reaches the file until Commit, which runs only after a
    // successful Save. STGM_CREATE replaces an existing file.
    HRESULT hr = StgCreateDocfile(
        wszPath, STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
        &pStorage);
    if (FAILED(hr)) return hr;
    IStream* pStream;
    hr = pStorage->CreateStream(wszStreamName, STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0,
                                0, &pStream);
    if (FAILED(hr)) {
        pStorage->Release();
        return hr;
    }
    IPersistStream* pPersist = NULL;
    hr = pGraph->QueryInterface(IID_IPersistStream, (void**)&pPersist);
    if (SUCCEEDED(hr)) {
        // TRUE clears the graph's dirty flag once it is saved.
        hr = pPersist->Save(pStream, TRUE);
        pPersist->Release();
    }
    pStream->Release();
    if (SUCCEEDED(hr)) hr = pStorage->Commit(STGC_DEFAULT);
    pStorage->Release();
    return hr;
}

// ---------------------------------------------------------------------------
// Filter and pin lookup

IBaseFilter* CHostDlg::FindFilter(const GUID* category, const char* name) {
    // The member pSysDevEnum serves as a temporary here and is released before the return.
    IBaseFilter* pFilter = NULL;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, (void**)&pSysDevEnum)))
        return NULL;
    // The first device of the category whose friendly name equals name exactly is bound. The
    // callback returns true to pass over a name and false once it has tried to bind. With no
    // match, or a failed bind, the result stays null; a filter that is returned carries a
    // reference the caller owns.
    WalkDeviceNames(pSysDevEnum, *category, [&](IMoniker* pMoniker, const char* friendly) {
        if (strcmp(friendly, name) != 0) return true;
        pMoniker->BindToObject(0, 0, IID_IBaseFilter, (void**)&pFilter);
        return false;
    });
    CHECK_RELEASE(pSysDevEnum);
    return pFilter;
}

// A lookup on a missing filter yields no pin, which the callers' failure
// paths carry as a failed connection.
IPin* CHostDlg::GetPin(IBaseFilter* pFilter, const char* name) {
    if (!pFilter) return NULL;
    IEnumPins* pEnum;
    if (FAILED(pFilter->EnumPins(&pEnum))) return NULL;
    IPin* pPin;
    while (pEnum->Next(1, &pPin, NULL) == S_OK) {
        PIN_INFO pinfo;
        // A pin whose information cannot be read ends the whole search with null.
        if (FAILED(pPin->QueryPinInfo(&pinfo))) {
            pPin->Release();
            pEnum->Release();
            return NULL;
        }
        char pinName[FRIENDLY_NAME_CHARS] = "";
        // Pin names, not pin IDs, are compared, in the ANSI code page and case-sensitively. The
        // forced terminator covers a conversion cut at FRIENDLY_NAME_CHARS.
        WideCharToMultiByte(CP_ACP, 0, pinfo.achName, -1, pinName, sizeof(pinName), NULL, NULL);
        pinName[sizeof(pinName) - 1] = 0;
        // QueryPinInfo adds a reference to the owning filter, so it is released here.
        if (pinfo.pFilter) pinfo.pFilter->Release();
        if (strcmp(pinName, name) == 0) {
            pEnum->Release();
            // The matching pin keeps the reference that Next gave it, and the caller must release
            // it.
            return pPin;
        }
        pPin->Release();
    }
    pEnum->Release();
    return NULL;
}

// ---------------------------------------------------------------------------
// Processing-filter property pages

void CHostDlg::OnShowpropertypage() {
#ifdef COLOURLAB
    // Under COLOURLAB the pages shown are the capture device's; otherwise they are the processing
    // filter's.
    IBaseFilter* pFilter = m_captureFilter;
#else
    IBaseFilter* pFilter = m_pFilter;
#endif
    if (!pFilter) return;
    ISpecifyPropertyPages* pProp;
    if (FAILED(pFilter->QueryInterface(IID_ISpecifyPropertyPages, (void**)&pProp))) return;
    IUnknown* pFilterUnk;
    pFilter->QueryInterface(IID_IUnknown, (void**)&pFilterUnk);
    CAUUID caGUID = {0, NULL};
    pProp->GetPages(&caGUID);
    pProp->Release();
    // The frame is modal and placed at 0,100 in the dialog's client coordinates. It shows the
    // pages GetPages listed for the one filter.
    OleCreatePropertyFrame(m_hWnd, 0, 100, L"Filter Properties", 1, &pFilterUnk, caGUID.cElems,
                           caGUID.pElems, 0, 0, NULL);
    pFilterUnk->Release();
    // GetPages allocates the GUID array and the caller frees it. When GetPages fails the pointer
    // is still null, and freeing null does nothing.
    CoTaskMemFree(caGUID.pElems);
}

// ---------------------------------------------------------------------------
// File playback graph
//
// A CHECK step's source text is its failure report: keep it as written.
// clang-format off

HRESULT CHostDlg::PlayFile() {
    // Being static, this makes only the first open dialog start at the root. Later ones are given
    // no initial folder.
    static BOOL bSetInitialDir = FALSE;
    HRESULT hr;
    char szFile[MAX_PATH] = "";
    WCHAR wFile[MAX_PATH];

#ifdef COLOURLAB
    g_bPaused = FALSE;
    // Entries are pairs of a description and a pattern. The literal's own terminator after the
    // last \0 gives the double null that ends the list.
    static const char szFilter[] =
        "Video Files (*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v;*.wmv)\0"
        "*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v;*.wmv\0";
#else
    static const char szFilter[] = "Video Files (*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v)\0"
                                   "*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v\0";
#endif
    OPENFILENAME ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = szFilter;
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Open Media File...";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST;
    if (!bSetInitialDir) {
        ofn.lpstrInitialDir = "\\";
        bSetInitialDir = TRUE;
    }
    // Cancel, or a dialog error, returns 0 (S_OK) with no graph built.
    if (!GetOpenFileName(&ofn)) return 0;

    // The path is converted from the ANSI code page, and the forced terminator covers a path cut
    // at MAX_PATH.
    MultiByteToWideChar(CP_ACP, 0, szFile, -1, wFile, MAX_PATH);
    wFile[MAX_PATH - 1] = 0;

    // The IDD_OPEN handler has already released the previous members, so this graph and the
    // interfaces InitDirectShow queries replace them.
    CHECK(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void **)&m_pGrB));
    CHECK(InitDirectShow());

#ifdef COLOURLAB
    CStepRef<IPin> p1;
    // A path that contains ".wmv" in lower case takes the Windows Media chain: the source's Stream
    // 2, then the ASF ICM Handler In to Out, then the WMVideo decoder in0 to out0. Any other file
    // goes through File Source (Async.) and its Output pin.
    if (strstr(szFile, ".wmv")) {
        CStepRef<IBaseFilter> sourcf =
            FindFilter(&CLSID_LegacyAmFilterCategory, "Windows Media source filter");
        CHECK(m_pGrB->AddFilter(sourcf,L"Source"));
        CStepRef<IFileSourceFilter> pLoad;
        if (SUCCEEDED(sourcf->QueryInterface(IID_IFileSourceFilter, pLoad.Out())))
            pLoad->Load(wFile, NULL);
        pLoad.Release();
        // p1 ends as the last output pin of the chain, which is what BuildColourBranches splits.
        p1 = GetPin(sourcf, "Stream 2");

        CStepRef<IBaseFilter> temp = FindFilter(&CLSID_LegacyAmFilterCategory, "ASF ICM Handler");
        CHECK(m_pGrB->AddFilter(temp,L"temp"));
        CStepRef<IPin> p2 = GetPin(temp, "In");
        CHECK(m_pGrB->Connect(p1,p2));
        p1 = GetPin(temp, "Out");
        p2.Release();

        CStepRef<IBaseFilter> temp1 =
            FindFilter(&CLSID_LegacyAmFilterCategory, "WMVideo Decoder DMO");
        CHECK(m_pGrB->AddFilter(temp1,L"temp1"));
        p2 = GetPin(temp1, "in0");
        CHECK(m_pGrB->Connect(p1,p2));
        p1 = GetPin(temp1, "out0");
    } else {
        CStepRef<IBaseFilter> sourcf =
            FindFilter(&CLSID_LegacyAmFilterCategory, "File Source (Async.)");
        CHECK(m_pGrB->AddFilter(sourcf,L"Source"));
        CStepRef<IFileSourceFilter> pLoad;
        if (SUCCEEDED(sourcf->QueryInterface(IID_IFileSourceFilter, pLoad.Out())))
            pLoad->Load(wFile, NULL);
        pLoad.Release();
        p1 = GetPin(sourcf, "Output");
    }
    if (FAILED(hr = BuildColourBranches(p1))) return hr;

    LONG lWidth, lHeight;
    CHECK(m_pBasV->GetVideoSize(&lWidth, &lHeight));
    CHECK(m_pMedC->Run());
    return S_OK;
#else
    // With no filter of that name, m_pFilter is null and the file is rendered without it. A filter
    // added first is one RenderFile can use when it connects the streams.
    m_pFilter = FindFilter(&CLSID_LegacyAmFilterCategory, m_processfilter);
    if (m_pFilter) CHECK(m_pGrB->AddFilter(m_pFilter,L"Process"));
    CHECK(m_pGrB->RenderFile(wFile, NULL));

    LONG lWidth, lHeight;
    CHECK(m_pBasV->GetVideoSize(&lWidth, &lHeight));
    // The dialog is sized to the file's native video size before the graph runs.
    if (FAILED(hr = PlaceVideo(lWidth, lHeight))) return hr;
    CHECK(m_pMedC->Run());
    return S_OK;
#endif
}

#ifdef COLOURLAB
// Splits the source through the tee into one display branch per non-empty
// label and publishes the panel's parameters for the display filters. The
// tee's outputs are numbered by branches built, not by label row.
HRESULT CHostDlg::BuildColourBranches(IPin* pSourceOut) {
    HRESULT hr;
    CStepRef<IPin> p1, p2;
    // If the tee is missing it is not added. GetPin then yields no pin, and the Connect below
    // carries that as its failure.
    CStepRef<IBaseFilter> tFilter = FindFilter(&CLSID_LegacyAmFilterCategory, "Infinite Pin Tee Filter");
    if (tFilter) CHECK(m_pGrB->AddFilter(tFilter,L"tee"));
    p2 = GetPin(tFilter, "Input");
    p1 = pSourceOut;
    // The AddRef balances p1.Release below, so the caller keeps its own reference to pSourceOut.
    if (pSourceOut) pSourceOut->AddRef();
    CHECK(m_pGrB->Connect(p1,p2));
    p1.Release();
    p2.Release();

    // These point into the CString members, which do not change during the call below.
    const char* matrix[9];
    const char* offset[3];
    for (int i = 0; i < 9; i++) matrix[i] = m_matrix[i];
    for (int i = 0; i < 3; i++) offset[i] = m_offset[i];
    // The matrix and offsets are published once for the whole build, before any branch.
    PublishColourMatrix(g_pBoard, matrix, offset);

    // The tee's outputs are counted separately from the label rows. With labels "Y", "" and "V",
    // rows 1 and 3 are built on Output1 and Output2.
    int nOutput = 1;
    for (int k = 1; k <= 3; k++) {
        if (m_label[k - 1].IsEmpty()) continue;
        char szPin[32];
        snprintf(szPin, sizeof(szPin), "Output%1i", nOutput++);
        p1 = GetPin(tFilter, szPin);
        // The branch is announced before its display filter is found and connected. ConfirmBranch
        // follows after the input Connect.
        AnnounceBranch(g_pBoard, k, m_label[k - 1]);
        CStepRef<IBaseFilter> cFilter =
            FindFilter(&CLSID_LegacyAmFilterCategory, "qvColourSpaceDisplay Filter");
        if (cFilter) {
            // The filter name follows the label row, not the tee pin: rows 1 and 3 give colour1
            // and colour3.
            if (k == 1) CHECK(m_pGrB->AddFilter(cFilter,L"colour1"));
            if (k == 2) CHECK(m_pGrB->AddFilter(cFilter,L"colour2"));
            if (k == 3) CHECK(m_pGrB->AddFilter(cFilter,L"colour3"));
        }
        p2 = GetPin(cFilter, "Input");
        CHECK(m_pGrB->Connect(p1,p2));
        p1.Release();
        p2 = GetPin(cFilter, "Output");
        ConfirmBranch(g_pBoard, k);
        // Render lets the graph build the rest of the chain, ending in a renderer, from the
        // display filter's output.
        CHECK(m_pGrB->Render(p2));
        p2.Release();
    }
    return S_OK;
}
#endif

// ---------------------------------------------------------------------------
// Live capture graph

#ifdef COLOURLAB
// With no remembered name the first device whose name can be read is bound;
// otherwise only the device of that name, with no fall-back.
HRESULT CHostDlg::BindDefault() {
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, (void**)&pSysDevEnum);
    if (FAILED(hr)) return hr;
    WalkDeviceNames(pSysDevEnum, CLSID_VideoInputDeviceCategory,
                    [&](IMoniker* pMoniker, const char* name) {
                        // With m_capdev "Cam A", only a device named exactly "Cam A" is bound.
                        // With m_capdev empty, the first name reported is taken.
                        if (!m_capdev.IsEmpty() && strcmp(name, m_capdev) != 0) return true;
                        pMoniker->BindToObject(0, 0, IID_IBaseFilter, (void**)&m_captureFilter);
                        return false;
                    });
    CHECK_RELEASE(pSysDevEnum);
    return S_OK;
}
#else
// mode 0: only the remembered device; otherwise the first device.
HRESULT CHostDlg::BindDefault(int mode) {
    // Mode 0 with no remembered name returns S_FALSE without enumerating. PlayCap then tries again
    // in mode 1.
    if (m_capdev.IsEmpty() && mode == 0) return S_FALSE;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, (void**)&pSysDevEnum);
    if (FAILED(hr)) return hr;
    WalkDeviceNames(pSysDevEnum, CLSID_VideoInputDeviceCategory,
                    [&](IMoniker* pMoniker, const char* name) {
                        // In mode 1 this test is false for every name, so the first device
                        // reported is bound.
                        if (strcmp(name, m_capdev) != 0 && mode == 0) return true;
                        pMoniker->BindToObject(0, 0, IID_IBaseFilter, (void**)&m_captureFilter);
                        return false;
                    });
    CHECK_RELEASE(pSysDevEnum);
    return S_OK;
}
#endif

HRESULT CHostDlg::PlayCap() {
    HRESULT hr;
#ifdef COLOURLAB
    // The panel's edit texts are read into the members before BuildColourBranches publishes them.
    UpdateData(TRUE);
    g_bPaused = FALSE;
    if (!m_captureFilter) BindDefault();
    if (!m_captureFilter) return S_FALSE;
#else
    // The remembered device is tried first, then any device. The results are not used; the null
    // test below decides.
    if (!m_captureFilter) BindDefault(0);
    if (!m_captureFilter) BindDefault(1);
    if (!m_captureFilter) return S_FALSE;
#endif
    // A graph still held here (a file graph started while "Start Camera" was
    // available) would otherwise be left running without an owner: stop and
    // release it first, keeping the device filter for the new graph.
    if (m_pGrB) {
        IBaseFilter* pDevice = m_captureFilter;
        m_captureFilter = NULL;
        FreeDirectShow();
        m_captureFilter = pDevice;
    }

    // The old graph was released above, so the new graph takes its place in m_pGrB.
    CHECK(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void **)&m_pGrB));
    // Not reported; but a graph without its interfaces cannot be built on.
    if (FAILED(hr = InitDirectShow())) return hr;
    CHECK(m_pGrB->AddFilter(m_captureFilter,L"Source"));

#ifdef COLOURLAB
    // The device's pin is looked up by the name "Capture".
    CStepRef<IPin> p1 = GetPin(m_captureFilter, "Capture");
    if (FAILED(hr = BuildColourBranches(p1))) return hr;
#else
    // A null m_pFilter is passed to RenderStream as no intermediate filter, so the stream goes
    // straight to the renderer.
    m_pFilter = FindFilter(&CLSID_LegacyAmFilterCategory, m_processfilter);
    if (m_pFilter) CHECK(m_pGrB->AddFilter(m_pFilter,L"Process"));
    // Without a capture graph builder nothing renders the stream; the missing
    // video window then reports the failure below.
    if (m_pBld)
        m_pBld->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_captureFilter, m_pFilter,
                             NULL);
#endif

    LONG lWidth, lHeight;
    // The renderer window's size, not the stream format, sets the dialog's size here.
    CHECK(m_pVidW->get_Width(&lWidth));
    CHECK(m_pVidW->get_Height(&lHeight));
    if (FAILED(hr = PlaceVideo(lWidth, lHeight))) return hr;
    // Event notification starts after the graph is built and placed, just before Run.
    CHECK(m_pMedE->SetNotifyWindow((OAHWND)m_hWnd, WM_GRAPHNOTIFY, 0));
    CHECK(m_pMedC->Run());
    return S_OK;
}

// clang-format on
// ---------------------------------------------------------------------------
// Colour-space panel presets

#ifdef COLOURLAB
void CHostDlg::ApplyPreset(const ColourSpacePanelTexts& preset) {
    for (int i = 0; i < 9; i++)
        m_matrix[i] = preset.matrix[i];
    for (int i = 0; i < 3; i++) {
        m_offset[i] = preset.offset[i];
        m_label[i] = preset.label[i];
    }
    // UpdateData(FALSE) writes the members into the edit controls. The values reach the display
    // filters at the next graph build, when they are published.
    UpdateData(FALSE);
    RedrawWindow();
}

void CHostDlg::OnPresetYuv() {
    ApplyPreset(kColourPresetYuv);
}
void CHostDlg::OnPresetCieXyz() {
    ApplyPreset(kColourPresetCieXyz);
}
void CHostDlg::OnPresetHsv() {
    ApplyPreset(kColourPresetHsv);
}
#endif
