// The framework's window handles. Every widget the framework shows as a
// window (dialog frames, controls, child windows such as the video window)
// gets an HWND that maps to a record here. Handles count upwards and are
// never reused, so a handle whose window is gone is simply unknown.
//
// Records are read and changed on the UI thread; only the validity check
// (isWindowHandle) may be called from any thread.
#pragma once
#include <QFont>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "afxwin.h"

#include <map>
#include <memory>

class QMenuBar;
class QTimer;

namespace kvui {

enum class WindowKind {
    Frame,   // a top-level or child dialog: menu bar + client area
    Control, // a control created from a dialog template
    Child,   // any other child window (video window, property-page host)
};

struct WindowRecord {
    HWND handle = nullptr;
    WindowKind kind = WindowKind::Child;
    QPointer<QWidget> widget; // the window itself
    QPointer<QWidget> client; // where children go (frames: the client area)
    HWND parent = nullptr;
    int ctrlId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CWnd* attached = nullptr;        // the program's object for this window
    std::unique_ptr<CWnd> temporary; // FromHandle's object when none is attached
    // Frames.
    QPointer<QMenuBar> menuBar;
    HMENU menu = nullptr;
    HMENU templateMenu = nullptr; // loaded for the dialog template: goes with the window
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    UINT defaultId = 0;
    int baseUnitX = 4, baseUnitY = 8;
    QSize lastClientSize{-1, -1};
    std::map<UINT_PTR, QTimer*> timers;
    // SetWindowLongPtr values, and the object a dialog procedure's window
    // owns (it goes with the record).
    LONG_PTR userData = 0;
    LONG_PTR dialogUser = 0;
    LONG_PTR dialogResult = 0;
    std::unique_ptr<CWnd> owned;
};

HWND registerWindow(QWidget* widget, WindowKind kind, HWND parent, int ctrlId, DWORD style,
                    DWORD exStyle);
// A window whose widget comes later (made on the UI thread for a window
// another thread creates) is registered with a null widget, then given it.
// attachWidget runs on the UI thread.
void attachWidget(HWND handle, QWidget* widget);
// Forgets one window whose widget its owner looks after; any thread.
void forgetRecord(HWND handle);
// Forgets the window and every window below it, detaching the program's
// objects (their m_hWnd becomes null). Widgets are not deleted here.
void unregisterTree(HWND handle);

std::shared_ptr<WindowRecord> recordOf(HWND handle);
// Get/SetWindowLongPtr for windows without a procedure of the program's
// (dialogs and controls): GWLP_USERDATA, and DWLP_USER and DWLP_MSGRESULT of
// dialogs. With newValue null it reads; other indices read GetWindowLong's
// answer and are not set (0).
LONG_PTR dialogWindowLong(HWND window, int index, const LONG_PTR* newValue);
HWND handleOf(const QWidget* widget); // null when the widget is no window of ours
bool isWindowHandle(HWND handle);     // any thread
QWidget* widgetOf(HWND handle);
QWidget* clientOf(HWND handle);
// Child windows of a window in creation order.
std::vector<HWND> childrenOf(HWND handle);
HWND childById(HWND parent, int id);
// All top-level frames, oldest first.
std::vector<HWND> topLevelFrames();
// All top-level windows of any kind (frames, video windows), oldest first.
std::vector<HWND> topLevelWindows();

// The program's object for a handle, or the framework's stand-in.
CWnd* objectFor(HWND handle);

} // namespace kvui
