// CWnd: the window object's side of message handling and the window
// operations, which act on the handle through the user32 functions.
#include "afxwin.h"

#include <QScreen>
#include <QWidget>

#include "common_controls.h"
#include "runtime.h"
#include "user32_internal.h"
#include "window_registry.h"

// These four objects are told apart only by address: SetWindowPos compares insertAfter with them
// to choose HWND_TOP, HWND_BOTTOM, HWND_TOPMOST or HWND_NOTOPMOST.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// Only the object the registry lists as attached acts on the window: a frame's object destroys it,
// a control's object only lets go. A handle with no record stays in m_hWnd.
CWnd::~CWnd() {
    if (!m_hWnd) return;
    auto record = kvui::recordOf(m_hWnd);
    if (!record) return;
    if (record->attached == this) {
        // An object that owns its window takes it along; a control object
        // only lets go of the control.
        if (record->kind == kvui::WindowKind::Frame) {
            HWND handle = m_hWnd;
            // The link is cleared before DestroyWindow, so FromHandlePermanent gives null for the
            // window while it is destroyed rather than this object in the middle of its
            // destructor.
            record->attached = nullptr;
            ::DestroyWindow(handle);
        } else {
            record->attached = nullptr;
        }
    }
    m_hWnd = nullptr;
}

CWnd* PASCAL CWnd::FromHandle(HWND window) {
    return kvui::objectFor(window);
}

// Unlike FromHandle, reads only the registry's attached object: null for an unknown handle or for
// a window nothing is attached to.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND window) {
    auto record = kvui::recordOf(window);
    return record ? record->attached : nullptr;
}

// Fails when the handle has no record, when this object already holds a window, or when another
// object is attached; attaching the same window again fails too, since m_hWnd is then set.
BOOL CWnd::Attach(HWND window) {
    auto record = kvui::recordOf(window);
    if (!record || m_hWnd || (record->attached && record->attached != this)) return FALSE;
    record->attached = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    if (auto record = kvui::recordOf(window))
        if (record->attached == this) record->attached = nullptr;
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? Attach(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// OnWndMsg runs first; DefWindowProc runs only when it reports the message unhandled, and its
// value then replaces the 0 that OnWndMsg stored.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// WM_COMMAND and WM_INITDIALOG are routed before the map lookup; for WM_COMMAND the handled flag
// is OnCommand's result and *result stays 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    if (message == WM_COMMAND) return OnCommand(wParam, lParam);
    if (message == WM_INITDIALOG) {
        if (auto* dialog = dynamic_cast<CDialog*>(this)) {
            *result = dialog->OnInitDialog();
            return TRUE;
        }
        return FALSE;
    }
    // Any other message is looked up by its number alone, with notification code and id 0, and the
    // entry's thunk supplies the result.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (!entry) return FALSE;
    *result = entry->thunk(this, wParam, lParam);
    return TRUE;
}

// The low word of wParam is the command id and the high word its notification code:
// MAKEWPARAM(IDCANCEL, BN_CLICKED), as WM_CLOSE sends below, routes id IDCANCEL with code
// BN_CLICKED. lParam is not passed on.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        // Masking the low four bits lets a command that carries bits there, such as SC_MAXIMIZE |
        // 2, match its case; any other system command is ignored with 0.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent as WM_CLOSE rather than destroying here, so a WM_CLOSE handler, or the dialog
            // rule below, decides what closing does.
            return SendMessage(WM_CLOSE);
        case SC_MINIMIZE:
            ShowWindow(SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(SW_RESTORE);
            return 0;
        }
        return 0;
    case WM_CLOSE:
        // A dialog's close box is its Cancel; any other window goes away.
        if (dynamic_cast<CDialog*>(this))
            return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
        DestroyWindow();
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(GetIcon(TRUE));
    case WM_SETICON:
        return reinterpret_cast<LRESULT>(
            kvui::setWindowIcon(m_hWnd, reinterpret_cast<HICON>(lParam), wParam != 0));
    default:
        return kvui::defaultControlMessage(m_hWnd, message, wParam, lParam);
    }
}

// Replays the message now being dispatched through DefWindowProc with its own parameters; outside
// a dispatch there is none and the result is 0.
LRESULT CWnd::Default() {
    const kvui::CurrentMessage* m = kvui::currentMessage();
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

// The base handlers ignore their arguments and call Default, so a derived handler that calls its
// base still gets the default processing of the message in hand.
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}

void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}
void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}

// A null insertAfter and &wndTop both give HWND_TOP; any other object passes its own handle as the
// window to go after.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND after = HWND_TOP;
    if (insertAfter == &wndBottom)
        after = HWND_BOTTOM;
    else if (insertAfter == &wndTopMost)
        after = HWND_TOPMOST;
    else if (insertAfter == &wndNoTopMost)
        after = HWND_NOTOPMOST;
    else if (insertAfter && insertAfter != &wndTop)
        after = insertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

void CWnd::ScreenToClient(LPPOINT point) const {
    ::ScreenToClient(m_hWnd, point);
}
void CWnd::ClientToScreen(LPPOINT point) const {
    ::ClientToScreen(m_hWnd, point);
}

// A RECT is laid out as left, top, right, bottom, so each half is converted as a POINT: the
// top-left corner, then the bottom-right.
void CWnd::ScreenToClient(LPRECT rect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ClientToScreen(LPRECT rect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::CenterWindow(CWnd*) {
    // The argument is ignored and only a top-level widget moves, over its Qt parent's window or
    // else in its screen's available area: an area 1920 by 1040 at 0,0 has centre 959,519, a 400
    // by 300 widget centre 199,149, so it moves to 760,370.
    QWidget* widget = kvui::widgetOf(m_hWnd);
    if (!widget || !widget->isWindow()) return;
    QWidget* over = widget->parentWidget();
    QRect area = over ? over->window()->geometry() : widget->screen()->availableGeometry();
    widget->move(area.center() - widget->rect().center());
}

BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT update, void* region, UINT flags) {
    return ::RedrawWindow(m_hWnd, update, region, flags);
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, -16));
}
DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, -20));
}

void CWnd::SetWindowText(LPCSTR text) {
    ::SetWindowTextA(m_hWnd, text);
}
int CWnd::GetWindowText(LPSTR text, int maxCount) const {
    return ::GetWindowTextA(m_hWnd, text, maxCount);
}

void CWnd::GetWindowText(CString& text) const {
    // The limit passed is one more than the length so the terminator fits: 5 characters give a
    // buffer of 5 and a limit of 6. ReleaseBuffer then takes the length from what was copied.
    int length = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
void CWnd::SetDlgItemText(int id, LPCSTR text) {
    ::SetWindowTextA(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, LPSTR text, int maxCount) const {
    return ::GetWindowTextA(::GetDlgItem(m_hWnd, id), text, maxCount);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    text.Empty();
    if (CWnd* item = GetDlgItem(id)) item->GetWindowText(text);
    return text.GetLength();
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* PASCAL CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
    auto record = kvui::recordOf(m_hWnd);
    if (!record) return nullptr;
    return bigIcon ? record->bigIcon : record->smallIcon;
}

BOOL CWnd::SetMenu(CMenu* menu) {
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}
CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}
void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    return ::SetTimer(m_hWnd, id, elapse, timerProc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    // A null caption is replaced by the application's name.
    return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

void CWnd::DoDataExchange(CDataExchange*) {}
