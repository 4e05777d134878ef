// CBaseWindow: a window living on a thread of its own.
//
// The window thread creates the window and runs its message loop, so the
// window answers (paints, sizes, closes) whatever the streaming and
// application threads are doing. Other threads reach it with SendMessage;
// destruction is such a message, so the window and its DCs are always
// created and destroyed on the thread that owns them.
#include "streams.h"
#include "baseclasses/winutil.h"

CBaseWindow::CBaseWindow(BOOL bDoGetDC, bool bPostQuitMessage)
    : m_hInstance((HINSTANCE)KvModuleFromAddress((const void*)&CBaseWindow::WndProc)), m_hwnd(NULL),
      m_hdc(NULL), m_MemoryDC(NULL), m_Width(0), m_Height(0), m_bActivated(FALSE),
      m_pClassName(NULL), m_ClassStyles(0), m_WindowStyles(0), m_WindowStylesEx(0),
      m_hPalette(NULL), m_bDoGetDC(bDoGetDC), m_bDoPostToDestroy(bPostQuitMessage),
      m_dwThreadId(0) {}

// A derived window calls DoneWithWindow in its own destructor, while its
// OnReceiveMessage still exists; this is the safety net.
CBaseWindow::~CBaseWindow() {
    CBaseWindow::DoneWithWindow();
}

HRESULT CBaseWindow::PrepareWindow() {
    CAutoLock lock(&m_WindowLock);
    if (m_hwnd) return NOERROR;
    // A thread left over from a window destroyed by its owner.
    if (m_thread.joinable()) m_thread.join();
    m_pClassName = GetClassWindowStyles(&m_ClassStyles, &m_WindowStyles, &m_WindowStylesEx);
    if (!m_pClassName) return E_FAIL;
    HANDLE created = CreateEvent(NULL, TRUE, FALSE, NULL);
    if (!created) return E_OUTOFMEMORY;
    HRESULT hr = E_FAIL;
    m_thread = std::thread(&CBaseWindow::WindowThread, this, created, &hr);
    WaitForSingleObject(created, INFINITE);
    CloseHandle(created);
    if (FAILED(hr)) m_thread.join();
    return hr;
}

void CBaseWindow::WindowThread(HANDLE created, HRESULT* phr) {
    m_dwThreadId = GetCurrentThreadId();
    const HRESULT hr = CreateOnThisThread();
    *phr = hr;
    SetEvent(created); // phr and created belong to the waiting thread from here on
    if (FAILED(hr)) return;
    MSG msg;
    while (GetMessage(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

HRESULT CBaseWindow::CreateOnThisThread() {
    WNDCLASSEX existing;
    existing.cbSize = sizeof(existing);
    if (!GetClassInfoEx(m_hInstance, m_pClassName, &existing)) {
        WNDCLASS wc;
        ZeroMemory(&wc, sizeof(wc));
        wc.style = m_ClassStyles;
        wc.lpfnWndProc = WndProc;
        wc.hInstance = m_hInstance;
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszClassName = m_pClassName;
        // Another window of this module may have registered it meanwhile.
        if (!RegisterClass(&wc) && !GetClassInfoEx(m_hInstance, m_pClassName, &existing))
            return E_FAIL;
    }
    const RECT rc = GetDefaultRect();
    HWND hwnd =
        CreateWindowEx(m_WindowStylesEx, m_pClassName, TEXT("Video Window"), m_WindowStyles,
                       rc.left, rc.top, WIDTH(&rc), HEIGHT(&rc), NULL, NULL, m_hInstance, this);
    if (!hwnd) return E_FAIL;
    return InitialiseWindow(hwnd);
}

HRESULT CBaseWindow::InitialiseWindow(HWND hwnd) {
    m_hwnd = hwnd;
    RECT client;
    GetClientRect(hwnd, &client);
    m_Width = WIDTH(&client);
    m_Height = HEIGHT(&client);
    if (m_bDoGetDC) {
        m_hdc = GetDC(hwnd);
        m_MemoryDC = m_hdc ? CreateCompatibleDC(m_hdc) : NULL;
        if (!m_hdc || !m_MemoryDC) return E_OUTOFMEMORY;
    }
    return NOERROR;
}

HRESULT CBaseWindow::UninitialiseWindow() {
    if (m_MemoryDC) DeleteDC(m_MemoryDC);
    if (m_hdc) ReleaseDC(m_hwnd, m_hdc);
    m_MemoryDC = NULL;
    m_hdc = NULL;
    return NOERROR;
}

void CBaseWindow::DestroyOnThisThread() {
    HWND hwnd = m_hwnd;
    if (!hwnd) return;
    UninitialiseWindow();
    m_hwnd = NULL;
    DestroyWindow(hwnd);
    // The class names this module's procedure: it must not outlive the
    // module. Refused while another window of the class exists; the last
    // one takes it away.
    UnregisterClass(m_pClassName, m_hInstance);
    PostQuitMessage(0);
}

BOOL CBaseWindow::OnWindowThread() {
    return m_thread.joinable() && m_dwThreadId == GetCurrentThreadId();
}

HRESULT CBaseWindow::DoneWithWindow() {
    CAutoLock lock(&m_WindowLock);
    if (!m_thread.joinable()) return NOERROR;
    if (OnWindowThread()) {
        // The loop ends once this message returns; nothing can wait for it here.
        DestroyOnThisThread();
        m_thread.detach();
        return NOERROR;
    }
    if (m_hwnd && IsWindow(m_hwnd)) SendMessage(m_hwnd, KV_BASEWINDOW_REQUEST, RequestDestroy, 0);
    m_thread.join();
    m_hwnd = NULL;
    return NOERROR;
}

LRESULT CALLBACK CBaseWindow::WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        auto* cs = (CREATESTRUCT*)lParam;
        SetWindowLongPtr(hwnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
    }
    auto* window = (CBaseWindow*)GetWindowLongPtr(hwnd, GWLP_USERDATA);
    if (!window) return DefWindowProc(hwnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        return DefWindowProc(hwnd, uMsg, wParam, lParam);
    }
    if (uMsg == KV_BASEWINDOW_REQUEST && wParam == RequestDestroy) {
        window->DestroyOnThisThread();
        return 0;
    }
    if (window->PossiblyEatMessage(hwnd, uMsg, wParam, lParam)) return 0;
    return window->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

LRESULT CBaseWindow::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_SIZE:
        m_Width = (LONG)LOWORD(lParam);
        m_Height = (LONG)HIWORD(lParam);
        OnSize(m_Width, m_Height);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    }
    return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

BOOL CBaseWindow::OnSize(LONG, LONG) {
    return TRUE;
}

BOOL CBaseWindow::OnClose() {
    ::ShowWindow(m_hwnd, SW_HIDE);
    if (m_bDoPostToDestroy) DoneWithWindow();
    return TRUE;
}

RECT CBaseWindow::GetDefaultRect() {
    RECT rc;
    SetRect(&rc, 0, 0, 320, 240);
    return rc;
}

HRESULT CBaseWindow::ActivateWindow() {
    if (m_bActivated) return S_FALSE;
    m_bActivated = TRUE;
    return NOERROR;
}

HRESULT CBaseWindow::InactivateWindow() {
    if (!m_bActivated) return S_FALSE;
    m_bActivated = FALSE;
    ::ShowWindow(m_hwnd, SW_HIDE);
    return NOERROR;
}

HRESULT CBaseWindow::ShowWindow(LONG ShowCmd) {
    return DoShowWindow(ShowCmd);
}

HRESULT CBaseWindow::DoShowWindow(LONG ShowCmd) {
    if (!m_hwnd) return VFW_E_NOT_CONNECTED;
    ::ShowWindow(m_hwnd, ShowCmd);
    return NOERROR;
}

void CBaseWindow::DoSetWindowForeground(BOOL bFocus) {
    if (!m_hwnd) return;
    SetForegroundWindow(m_hwnd);
    if (bFocus) SetFocus(m_hwnd);
}

HRESULT CBaseWindow::CompleteConnect() {
    m_bActivated = FALSE;
    return NOERROR;
}

void CBaseWindow::PaintWindow(BOOL bErase) {
    if (m_hwnd) InvalidateRect(m_hwnd, NULL, bErase);
}

LRESULT CBaseWindow::SendToWindow(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return m_hwnd ? SendMessage(m_hwnd, uMsg, wParam, lParam) : 0;
}

// The display is true colour: a palette is kept for whoever asks, and never
// realised.
HRESULT CBaseWindow::SetPalette(HPALETTE hPalette) {
    CAutoLock lock(&m_PaletteLock);
    m_hPalette = hPalette;
    return NOERROR;
}

HRESULT CBaseWindow::SetPalette() {
    return NOERROR;
}

HRESULT CBaseWindow::DoRealisePalette(BOOL) {
    return NOERROR;
}
