// CBaseControlWindow: IVideoWindow over a CBaseWindow.
#include "streams.h"
#include "baseclasses/winctrl.h"

// Messages a top-level window gets from the system and a child does not;
// the owner passes them on with NotifyOwnerMessage.
static const UINT OwnerMessages[] = {0x0015 /* WM_SYSCOLORCHANGE */,
                                     0x0311 /* WM_PALETTECHANGED */,
                                     0x0310 /* WM_PALETTEISCHANGING */,
                                     0x030F /* WM_QUERYNEWPALETTE */,
                                     0x001B /* WM_DEVMODECHANGE */,
                                     WM_DISPLAYCHANGE,
                                     0x001C /* WM_ACTIVATEAPP */};

// The window starts with no owner and no message drain, auto-show on, the cursor shown and a black
// border.
CBaseControlWindow::CBaseControlWindow(CBaseFilter* pFilter, CCritSec* pInterfaceLock,
                                       LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseVideoWindow(pName, pUnk, phr), CBaseWindow(TRUE, false), m_pFilter(pFilter),
      m_pInterfaceLock(pInterfaceLock), m_pPin(NULL), m_hwndOwner(NULL), m_hwndDrain(NULL),
      m_bAutoShow(TRUE), m_bBackgroundPalette(FALSE), m_bCursorHidden(FALSE),
      m_BorderColour(RGB(0, 0, 0)) {}

// Besides a connected pin, this needs a window handle, and answers E_UNEXPECTED when connected but
// no window exists.
HRESULT CBaseControlWindow::CheckConnected() {
    if (!m_pPin || !m_pPin->IsConnected()) return VFW_E_NOT_CONNECTED;
    return m_hwnd ? NOERROR : E_UNEXPECTED;
}

// Only OATRUE and OAFALSE are accepted. Other nonzero values are rejected rather than taken as
// true.
static HRESULT IsBoolean(LONG value) {
    return value == OATRUE || value == OAFALSE ? NOERROR : E_INVALIDARG;
}

// While a drain is set, keyboard and mouse messages are posted to it and reported as eaten, so the
// video window does not handle them itself. All other messages go on as usual. The drain handle is
// read once, without the lock.
BOOL CBaseControlWindow::PossiblyEatMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND drain = m_hwndDrain;
    if (!drain) return FALSE;
    if ((uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST) ||
        (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST)) {
        PostMessage(drain, uMsg, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

LRESULT CBaseControlWindow::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // While the cursor is hidden, WM_SETCURSOR clears it and returns TRUE, so default handling
    // does not set it again.
    if (uMsg == WM_SETCURSOR && m_bCursorHidden) {
        SetCursor(NULL);
        return TRUE;
    }
    return CBaseWindow::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

STDMETHODIMP CBaseControlWindow::put_Caption(BSTR strCaption) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    // A null BSTR is taken as an empty caption.
    SetWindowTextW(m_hwnd, strCaption ? strCaption : L"");
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::get_Caption(BSTR* pstrCaption) {
    CheckPointer(pstrCaption, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    *pstrCaption = NULL;
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    // The caption is read into a fixed 256-character buffer, so longer titles are truncated.
    // Zero-filling it means a failed read still yields an empty string.
    WCHAR text[256] = {0};
    GetWindowTextW(m_hwnd, text, 256);
    *pstrCaption = SysAllocString(text);
    return *pstrCaption ? NOERROR : E_OUTOFMEMORY;
}

// For GWL_STYLE, the current WS_VISIBLE bit replaces the caller's; passing WS_VISIBLE to a hidden
// window leaves it hidden. SWP_FRAMECHANGED makes the system apply frame changes, which
// SetWindowLong alone does not.
HRESULT CBaseControlWindow::DoSetWindowStyle(LONG Style, LONG WindowLong) {
    // Visibility stays as it is: put_Visible says whether the window shows.
    if (WindowLong == GWL_STYLE) {
        const LONG visible = GetWindowLong(m_hwnd, GWL_STYLE) & WS_VISIBLE;
        Style = (Style & ~WS_VISIBLE) | visible;
    }
    SetWindowLong(m_hwnd, WindowLong, Style);
    SetWindowPos(m_hwnd, NULL, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return NOERROR;
}

// No connection check is made here; every caller makes it first.
HRESULT CBaseControlWindow::DoGetWindowStyle(LONG* pStyle, LONG WindowLong) {
    *pStyle = GetWindowLong(m_hwnd, WindowLong);
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::put_WindowStyle(LONG WindowStyle) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    // Styles that would disable, scroll, maximise or minimise the window are rejected; state
    // changes go through put_WindowState.
    if (WindowStyle & (WS_DISABLED | WS_HSCROLL | WS_VSCROLL | WS_MAXIMIZE | WS_MINIMIZE))
        return E_INVALIDARG;
    return DoSetWindowStyle(WindowStyle, GWL_STYLE);
}

STDMETHODIMP CBaseControlWindow::get_WindowStyle(LONG* pWindowStyle) {
    CheckPointer(pWindowStyle, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    return FAILED(hr) ? hr : DoGetWindowStyle(pWindowStyle, GWL_STYLE);
}

STDMETHODIMP CBaseControlWindow::put_WindowStyleEx(LONG WindowStyleEx) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    // Extended styles pass through without any filtering.
    return FAILED(hr) ? hr : DoSetWindowStyle(WindowStyleEx, GWL_EXSTYLE);
}

STDMETHODIMP CBaseControlWindow::get_WindowStyleEx(LONG* pWindowStyleEx) {
    CheckPointer(pWindowStyleEx, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    return FAILED(hr) ? hr : DoGetWindowStyle(pWindowStyleEx, GWL_EXSTYLE);
}

// A flag kept here, stored and read under the interface lock (the caller
// holds it, and checked the connection under it).
static HRESULT PutFlag(HRESULT connected, BOOL* flag, LONG value) {
    // The connection result is checked first, so an invalid value on an unconnected filter still
    // reports not connected. The flag is left unchanged on either failure.
    if (FAILED(connected)) return connected;
    HRESULT hr = IsBoolean(value);
    if (SUCCEEDED(hr)) *flag = value == OATRUE;
    return hr;
}

// On failure, *value is left unwritten.
static HRESULT GetFlag(HRESULT connected, BOOL flag, LONG* value) {
    if (FAILED(connected)) return connected;
    *value = flag ? OATRUE : OAFALSE;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::put_AutoShow(LONG AutoShow) {
    CAutoLock lock(m_pInterfaceLock);
    return PutFlag(CheckConnected(), &m_bAutoShow, AutoShow);
}
STDMETHODIMP CBaseControlWindow::get_AutoShow(LONG* AutoShow) {
    CheckPointer(AutoShow, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    return GetFlag(CheckConnected(), m_bAutoShow, AutoShow);
}
STDMETHODIMP CBaseControlWindow::put_BackgroundPalette(LONG BackgroundPalette) {
    CAutoLock lock(m_pInterfaceLock);
    return PutFlag(CheckConnected(), &m_bBackgroundPalette, BackgroundPalette);
}
STDMETHODIMP CBaseControlWindow::get_BackgroundPalette(LONG* pBackgroundPalette) {
    CheckPointer(pBackgroundPalette, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    return GetFlag(CheckConnected(), m_bBackgroundPalette, pBackgroundPalette);
}
// The flag is acted on by OnReceiveMessage, at the next WM_SETCURSOR the window receives.
STDMETHODIMP CBaseControlWindow::HideCursor(LONG Hide) {
    CAutoLock lock(m_pInterfaceLock);
    return PutFlag(CheckConnected(), &m_bCursorHidden, Hide);
}
STDMETHODIMP CBaseControlWindow::IsCursorHidden(LONG* CursorHidden) {
    CheckPointer(CursorHidden, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    return GetFlag(CheckConnected(), m_bCursorHidden, CursorHidden);
}

STDMETHODIMP CBaseControlWindow::put_WindowState(LONG WindowState) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    // The state value is handed to DoShowWindow unchecked.
    return FAILED(hr) ? hr : DoShowWindow(WindowState);
}

STDMETHODIMP CBaseControlWindow::get_WindowState(LONG* pWindowState) {
    CheckPointer(pWindowState, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    // The order decides the answer: hidden is tested first, then minimised, then maximised. A
    // hidden, maximised window therefore reports SW_HIDE.
    const LONG style = GetWindowLong(m_hwnd, GWL_STYLE);
    if (!(style & WS_VISIBLE))
        *pWindowState = SW_HIDE;
    else if (IsIconic(m_hwnd))
        *pWindowState = SW_MINIMIZE;
    else if (style & WS_MAXIMIZE)
        *pWindowState = SW_MAXIMIZE;
    else
        *pWindowState = SW_SHOW;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::put_Visible(LONG Visible) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (SUCCEEDED(hr)) hr = IsBoolean(Visible);
    // OATRUE shows the window with SW_SHOWNORMAL, which also restores a minimised or maximised
    // window.
    return FAILED(hr) ? hr : DoShowWindow(Visible == OATRUE ? SW_SHOWNORMAL : SW_HIDE);
}

STDMETHODIMP CBaseControlWindow::get_Visible(LONG* pVisible) {
    CheckPointer(pVisible, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    *pVisible = IsWindowVisible(m_hwnd) ? OATRUE : OAFALSE;
    return NOERROR;
}

// GetWindowRect gives screen coordinates. With an owner, the rectangle is shifted to the owner's
// client area and its size kept. With the owner's client origin at screen (100,50), a window at
// (130,80) reports (30,30).
HRESULT CBaseControlWindow::GetPosition(RECT* pRect) {
    GetWindowRect(m_hwnd, pRect);
    if (m_hwndOwner) {
        POINT corner = {pRect->left, pRect->top};
        ScreenToClient(m_hwndOwner, &corner);
        OffsetRect(pRect, corner.x - pRect->left, corner.y - pRect->top);
    }
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    // A zero or negative size is rejected before the window is moved.
    if (Width <= 0 || Height <= 0) return E_INVALIDARG;
    // An owned window is still top-level: SetWindowPos wants the screen
    // position, the caller gave one in the owner's client area.
    POINT corner = {Left, Top};
    if (m_hwndOwner) ClientToScreen(m_hwndOwner, &corner);
    // SetWindowPos returns a BOOL, and failure is mapped to E_FAIL.
    return SetWindowPos(m_hwnd, NULL, corner.x, corner.y, Width, Height,
                        SWP_NOZORDER | SWP_NOACTIVATE)
               ? NOERROR
               : E_FAIL;
}

STDMETHODIMP CBaseControlWindow::GetWindowPosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                                   LONG* pHeight) {
    if (!pLeft || !pTop || !pWidth || !pHeight) return E_POINTER;
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    RECT rc;
    GetPosition(&rc);
    *pLeft = rc.left;
    *pTop = rc.top;
    *pWidth = WIDTH(&rc);
    *pHeight = HEIGHT(&rc);
    return NOERROR;
}

// One edge or size of the window's position, the rest kept.
#define KV_POSITION_PART(Name, edit, read)                                                         \
    STDMETHODIMP CBaseControlWindow::put_##Name(LONG v) {                                          \
        LONG l, t, w, h;                                                                           \
        HRESULT hr = GetWindowPosition(&l, &t, &w, &h);                                            \
        if (FAILED(hr)) return hr;                                                                 \
        edit = v;                                                                                  \
        return SetWindowPosition(l, t, w, h);                                                      \
    }                                                                                              \
    STDMETHODIMP CBaseControlWindow::get_##Name(LONG* p) {                                         \
        CheckPointer(p, E_POINTER);                                                                \
        LONG l, t, w, h;                                                                           \
        HRESULT hr = GetWindowPosition(&l, &t, &w, &h);                                            \
        if (SUCCEEDED(hr)) *p = read;                                                              \
        return hr;                                                                                 \
    }

// Each put_ reads the full position, replaces one field and writes it back through
// SetWindowPosition, so the owner conversion and the size check apply; put_Width(0) fails. The
// read and the write take the lock separately, so another thread can move the window between them.
KV_POSITION_PART(Left, l, l)
KV_POSITION_PART(Top, t, t)
KV_POSITION_PART(Width, w, w)
KV_POSITION_PART(Height, h, h)
#undef KV_POSITION_PART

STDMETHODIMP CBaseControlWindow::GetRestorePosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                                    LONG* pHeight) {
    // The restore position is reported as the current window position.
    return GetWindowPosition(pLeft, pTop, pWidth, pHeight);
}

STDMETHODIMP CBaseControlWindow::put_Owner(OAHWND Owner) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    HWND owner = (HWND)Owner;
    // A null owner is allowed and detaches the window. Setting GWLP_HWNDPARENT on a top-level
    // window changes its owner, not its parent.
    if (owner && !IsWindow(owner)) return E_INVALIDARG;
    m_hwndOwner = owner;
    SetWindowLongPtr(m_hwnd, GWLP_HWNDPARENT, (LONG_PTR)owner);
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::get_Owner(OAHWND* Owner) {
    CheckPointer(Owner, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    *Owner = (OAHWND)m_hwndOwner;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::put_MessageDrain(OAHWND Drain) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    // The drain handle is not validated. Null stops forwarding in PossiblyEatMessage.
    m_hwndDrain = (HWND)Drain;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::get_MessageDrain(OAHWND* Drain) {
    CheckPointer(Drain, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    *Drain = (OAHWND)m_hwndDrain;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::get_BorderColor(LONG* Color) {
    CheckPointer(Color, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    *Color = (LONG)m_BorderColour;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::put_BorderColor(LONG Color) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    m_BorderColour = (COLORREF)Color;
    // The window is repainted at once, so the new colour shows without waiting for the next paint.
    PaintWindow(TRUE);
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::get_FullScreenMode(LONG* FullScreenMode) {
    CheckPointer(FullScreenMode, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    *FullScreenMode = OAFALSE;
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::put_FullScreenMode(LONG) {
    return E_NOTIMPL;
}

STDMETHODIMP CBaseControlWindow::SetWindowForeground(LONG Focus) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (SUCCEEDED(hr)) hr = IsBoolean(Focus);
    if (FAILED(hr)) return hr;
    DoSetWindowForeground(Focus == OATRUE);
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::NotifyOwnerMessage(OAHWND, LONG uMsg, LONG_PTR wParam,
                                                    LONG_PTR lParam) {
    // The lock is held only for the connection check.
    HRESULT hr;
    {
        CAutoLock lock(m_pInterfaceLock);
        hr = CheckConnected();
    }
    if (FAILED(hr)) return hr;
    // Sent without the lock: the window procedure may need it.
    for (UINT message : OwnerMessages)
        if ((UINT)uMsg == message) {
            SendToWindow((UINT)uMsg, (WPARAM)wParam, (LPARAM)lParam);
            break;
        }
    return NOERROR;
}

STDMETHODIMP CBaseControlWindow::GetMinIdealImageSize(LONG* pWidth, LONG* pHeight) {
    // Null pointers are rejected, but no sizes are ever supplied.
    if (!pWidth || !pHeight) return E_POINTER;
    return E_NOTIMPL;
}

STDMETHODIMP CBaseControlWindow::GetMaxIdealImageSize(LONG* pWidth, LONG* pHeight) {
    if (!pWidth || !pHeight) return E_POINTER;
    return E_NOTIMPL;
}
