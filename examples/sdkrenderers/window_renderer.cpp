/*
 * Implements the shared windowed video renderer. CRendererWindow is its control window: it builds
 * the window when it is constructed, shares the renderer's interface lock, and answers WM_PAINT
 * only by validating, so the last drawn frame stays on screen. CWindowRenderer takes a connection
 * through CheckMediaType, SetMediaType and CompleteConnect, which record the format and fit the
 * window's client area to the video. Each sample is then drawn by CDrawImage into the window's DC,
 * the subclass draws its overlay on top, and the frame count advances. Active restarts the count.
 */
#include "window_renderer.h"

CRendererWindow::CRendererWindow(CWindowRenderer* pRenderer, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseControlWindow(pRenderer, &pRenderer->m_InterfaceLock, NAME("Renderer window"), pUnk,
                         phr) {
    // PrepareWindow runs only when the base construction succeeded, and its result becomes the
    // caller's status.
    if (SUCCEEDED(*phr)) *phr = PrepareWindow();
}

CRendererWindow::~CRendererWindow() {
    DoneWithWindow();
}

LPTSTR CRendererWindow::GetClassWindowStyles(DWORD* pClassStyles, DWORD* pWindowStyles,
                                             DWORD* pWindowStylesEx) {
    *pClassStyles = CS_HREDRAW | CS_VREDRAW;
    *pWindowStyles = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    *pWindowStylesEx = 0;
    // All the example renderers register their windows under this one class name.
    return (LPTSTR)TEXT("KelvaneSdkRenderer");
}

// The pixels stay in the window between frames: painting only validates.
LRESULT CRendererWindow::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return CBaseControlWindow::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

// m_Window is declared before m_DrawImage, so the window already exists when the drawer receives
// it. GetOwner passes the outer unknown, so an aggregating object sees the window's interfaces as
// its own.
CWindowRenderer::CWindowRenderer(REFCLSID clsid, LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseVideoRenderer(clsid, pName, pUnk, phr), m_Window(this, GetOwner(), phr),
      m_DrawImage(&m_Window), m_nFrame(0) {
    m_Window.SetControlWindowPin(GetPin(0));
    m_DrawImage.SetDrawContext();
}

CWindowRenderer::~CWindowRenderer() {
    m_Window.DoneWithWindow();
}

STDMETHODIMP CWindowRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // IVideoWindow is answered by the control window, not by the video renderer base.
    if (riid == IID_IVideoWindow) return m_Window.NonDelegatingQueryInterface(riid, ppv);
    if (riid == IID_ISdkRendererWindow)
        return GetInterface(static_cast<ISdkRendererWindow*>(this), ppv);
    return CBaseVideoRenderer::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CWindowRenderer::GetWindowHandle(HWND* phwnd) {
    CheckPointer(phwnd, E_POINTER);
    *phwnd = m_Window.GetWindowHWND();
    // A window that was never created yields E_FAIL, with null in *phwnd.
    return *phwnd ? S_OK : E_FAIL;
}

HRESULT CWindowRenderer::CheckMediaType(const CMediaType* pmt) {
    return m_Display.CheckMediaType(pmt);
}

HRESULT CWindowRenderer::SetMediaType(const CMediaType* pmt) {
    CAutoLock lock(&m_InterfaceLock);
    m_mtIn = *pmt;
    m_DrawImage.NotifyMediaType(&m_mtIn);
    const BITMAPINFOHEADER& bih = Format()->bmiHeader;
    // Top-down bitmaps have a negative height. With biHeight -240 the rectangle is 240 pixels
    // tall, the same as for a bottom-up frame.
    RECT video = {0, 0, bih.biWidth, bih.biHeight < 0 ? -bih.biHeight : bih.biHeight};
    m_DrawImage.SetSourceRect(&video);
    // This target holds only until CompleteConnect replaces it with the resized client area.
    m_DrawImage.SetTargetRect(&video);
    return NOERROR;
}

// The window takes the video's size, as a new video window does.
HRESULT CWindowRenderer::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseVideoRenderer::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    // The frame around the client area is what the window is larger by.
    HWND hwnd = m_Window.GetWindowHWND();
    RECT video, outer, client;
    m_DrawImage.GetSourceRect(&video);
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    // The new size is the video plus the frame. For example, with the window at 400x300 and the
    // client area at 384x261, the frame is 16x39, so a 320x240 video gives a 336x279 window.
    SetWindowPos(hwnd, NULL, 0, 0, WIDTH(&video) + WIDTH(&outer) - WIDTH(&client),
                 HEIGHT(&video) + HEIGHT(&outer) - HEIGHT(&client),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(hwnd, &client);
    // The client rectangle is read again after the resize, so frames are drawn into the area the
    // window actually has.
    m_DrawImage.SetTargetRect(&client);
    return m_Window.CompleteConnect();
}

HRESULT CWindowRenderer::Active() {
    m_nFrame = 0;
    // The window is shown only when auto-show is on.
    if (m_Window.IsAutoShowEnabled()) m_Window.DoShowWindow(SW_SHOWNORMAL);
    return CBaseVideoRenderer::Active();
}

HRESULT CWindowRenderer::DoRenderSample(IMediaSample* pMediaSample) {
    // A frame that fails to draw gets no overlay and is not counted.
    if (!m_DrawImage.DrawImage(pMediaSample)) return S_FALSE;
    RECT target;
    m_DrawImage.GetTargetRect(&target);
    DrawOverlay(m_Window.GetWindowHDC(), pMediaSample, target);
    // Flushing makes the batched GDI drawing reach the window before the sample is handed back.
    GdiFlush();
    m_nFrame++;
    return NOERROR;
}
