// The user32 functions that act on windows by handle.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "class_window.h"
#include "dialog_builder.h"
#include "frame_widget.h"
#include "icons.h"
#include "menus.h"
#include "message_loop.h"
#include "runtime.h"
#include "user32_internal.h"
#include "window_registry.h"

#include <QDateTime>

namespace kvui {

namespace {

// Only top-level frames use the outer-size model with caption and borders; child frames and
// controls report their widget size as is.
bool isTopLevelFrame(const WindowRecord& r) {
    return r.kind == WindowKind::Frame && r.widget && r.widget->isWindow();
}

QString textOf(const WindowRecord& r) {
    QWidget* w = r.widget;
    if (!w) return {};
    // Frames and top-level windows give their title. For other controls, a stored static text wins
    // over what the widget shows.
    if (r.kind == WindowKind::Frame || w->isWindow()) return w->windowTitle();
    QVariant stored = w->property(kStaticTextProperty);
    if (stored.isValid()) return stored.toString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    return {};
}

void setTextOf(WindowRecord& r, const QString& text) {
    QWidget* w = r.widget;
    if (!w) return;
    // setWindowTitle returns void, so the return here only ends the function.
    if (r.kind == WindowKind::Frame || w->isWindow()) return w->setWindowTitle(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // An edit control shows the start of a text that does not fit (a
        // sign, a leading digit); Qt would scroll to the end, where its
        // cursor goes.
        edit->setText(text);
        return edit->setCursorPosition(0);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->setTitle(text);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // The raw text is kept in the property so textOf returns it with its ampersands. Unless
        // SS_NOPREFIX is set, the label shows it with mnemonics removed.
        label->setProperty(kStaticTextProperty, text);
        return label->setText(r.style & SS_NOPREFIX ? text : withoutMnemonics(text));
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->setEditText(text);
}

void resizeFrame(WindowRecord& r, QSize inner) {
    QWidget* w = r.widget;
    // A frame with equal minimum and maximum size is fixed. setFixedSize moves both bounds, while
    // resize would be clamped to the old fixed size.
    if (w->minimumSize() == w->maximumSize())
        w->setFixedSize(inner);
    else
        w->resize(inner);
    // Children are laid out again for the new client size.
    if (auto* frame = dynamic_cast<FrameWidget*>(w)) frame->layoutChildren();
}

} // namespace

// Border metrics are 1 each, so with a 20-pixel caption an inner 300x200 becomes 302x222.
QSize outerSize(QSize inner) {
    return QSize(inner.width() + 2 * GetSystemMetrics(SM_CXBORDER),
                 inner.height() + GetSystemMetrics(SM_CYCAPTION) +
                     2 * GetSystemMetrics(SM_CYBORDER));
}

// Inverse of outerSize; an outer size smaller than the border and caption gives 0 rather than a
// negative size.
QSize innerSize(int outerWidth, int outerHeight) {
    return QSize(std::max(0, outerWidth - 2 * GetSystemMetrics(SM_CXBORDER)),
                 std::max(0, outerHeight - GetSystemMetrics(SM_CYCAPTION) -
                                 2 * GetSystemMetrics(SM_CYBORDER)));
}

HICON setWindowIcon(HWND window, HICON icon, bool big) {
    auto r = recordOf(window);
    if (!r) return nullptr;
    // A reference into the record, so the assignment below stores the new icon.
    HICON& slot = big ? r->bigIcon : r->smallIcon;
    HICON previous = slot;
    slot = icon;
    // The widget shows the big icon when one is set, otherwise the small one.
    if (r->widget) r->widget->setWindowIcon(iconOf(r->bigIcon ? r->bigIcon : r->smallIcon));
    return previous;
}

} // namespace kvui

using namespace kvui;

// The framework's way to a window object's protected hooks.
struct KvWndAccess {
    static void postNcDestroy(CWnd* window) { window->PostNcDestroy(); }
};

extern "C" BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    // Class windows answer first. Otherwise the rect is the client widget's size at origin 0,0.
    if (rect && classWindowRect(window, *rect, true)) return TRUE;
    auto r = recordOf(window);
    if (!r || !r->client || !rect) return FALSE;
    *rect = RECT{0, 0, r->client->width(), r->client->height()};
    return TRUE;
}

extern "C" BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    if (rect && classWindowRect(window, *rect, false)) return TRUE;
    auto r = recordOf(window);
    if (!r || !r->widget || !rect) return FALSE;
    QWidget* w = r->widget;
    // For a top-level frame the rect starts at its window position and spans the outer size. Other
    // widgets use screen coordinates of their own area.
    if (isTopLevelFrame(*r)) {
        QSize outer = outerSize(w->size());
        QPoint at = w->pos();
        *rect = RECT{at.x(), at.y(), at.x() + outer.width(), at.y() + outer.height()};
    } else {
        QPoint at = w->mapToGlobal(QPoint(0, 0));
        *rect = RECT{at.x(), at.y(), at.x() + w->width(), at.y() + w->height()};
    }
    return TRUE;
}

extern "C" BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy,
                                    UINT flags) {
    BOOL moved = FALSE;
    // Class windows are positioned by their own code, and its result is returned.
    if (classSetWindowPos(window, after, x, y, cx, cy, flags, moved)) return moved;
    auto r = recordOf(window);
    if (!r || !r->widget) return FALSE;
    QWidget* w = r->widget;
    if (isTopLevelFrame(*r)) {
        // cx and cy are outer sizes, converted to the Qt inner size first.
        if (!(flags & SWP_NOSIZE)) resizeFrame(*r, innerSize(cx, cy));
        if (!(flags & SWP_NOMOVE)) w->move(x, y);
    } else {
        // Child geometry is in parent coordinates; negative sizes become 0.
        QRect g = w->geometry();
        if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
        if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(0, cx), std::max(0, cy)));
        w->setGeometry(g);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_BOTTOM)
            w->lower();
        else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            bool visible = w->isVisible();
            // Changing window flags hides a shown widget in Qt, so it is shown again when it was
            // visible before.
            w->setWindowFlag(Qt::WindowStaysOnTopHint, after == HWND_TOPMOST);
            if (visible) w->show();
        } else if (after == HWND_TOP)
            w->raise();
        else if (QWidget* sibling = widgetOf(after))
            w->stackUnder(sibling);
    }
    // With both flags set, the window is shown and then hidden.
    if (flags & SWP_SHOWWINDOW) w->show();
    if (flags & SWP_HIDEWINDOW) w->hide();
    return TRUE;
}

extern "C" BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    // The repaint argument is ignored; the z-order stays and the window is not activated.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

extern "C" BOOL WINAPI ShowWindow(HWND window, int command) {
    BOOL visible = FALSE;
    if (classShowWindow(window, command, visible)) return visible;
    QWidget* w = widgetOf(window);
    if (!w) return FALSE;
    // Like ShowWindow, returns whether the window was visible before, not after.
    BOOL wasVisible = w->isVisible();
    switch (command) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_RESTORE:
        w->showNormal();
        break;
    // Every other command, including SW_SHOWNORMAL, simply shows the widget.
    default:
        w->show();
    }
    return wasVisible;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND window) {
    // Class windows are read from the WS_VISIBLE bit of their style.
    if (isClassWindow(window)) return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
    QWidget* w = widgetOf(window);
    return w && w->isVisible();
}

extern "C" BOOL WINAPI IsIconic(HWND window) {
    QWidget* w = widgetOf(window);
    return w && w->isMinimized();
}

extern "C" BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    QWidget* w = widgetOf(window);
    if (!w) return FALSE;
    // Returns nonzero when the window was disabled before the call.
    BOOL wasDisabled = !w->isEnabled();
    w->setEnabled(enable);
    return wasDisabled;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND window) {
    QWidget* w = widgetOf(window);
    return w && w->isEnabled();
}

extern "C" BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (isClassWindow(window)) {
        invalidate(window, rect, erase);
        return TRUE;
    }
    QWidget* w = clientOf(window);
    if (!w) return FALSE;
    // Converts the edge-based RECT to a QRect: (10,10,50,30) becomes 40x20 at (10,10). The erase
    // flag has no effect for Qt widgets.
    if (rect)
        w->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else
        w->update();
    return TRUE;
}

extern "C" BOOL WINAPI UpdateWindow(HWND window) {
    if (isClassWindow(window)) {
        // Straight to the procedure, past the queue, when anything is invalid.
        RECT update;
        // GetUpdateRect is nonzero only when an area is invalid, so a valid window gets no
        // WM_PAINT.
        if (GetUpdateRect(window, &update, FALSE)) sendToClassWindow(window, WM_PAINT, 0, 0);
        return TRUE;
    }
    QWidget* w = clientOf(window);
    if (!w) return FALSE;
    // repaint paints at once, unlike the deferred update that InvalidateRect schedules.
    if (w->isVisible()) w->repaint();
    return TRUE;
}

extern "C" BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HANDLE, UINT flags) {
    if (isClassWindow(window)) {
        if (flags & (RDW_INVALIDATE | RDW_ERASE)) invalidate(window, update, flags & RDW_ERASE);
        if (flags & RDW_UPDATENOW) UpdateWindow(window);
        return TRUE;
    }
    QWidget* w = clientOf(window);
    if (!w) return FALSE;
    if (flags & (RDW_INVALIDATE | RDW_ERASE)) InvalidateRect(window, update, TRUE);
    if ((flags & RDW_UPDATENOW) && w->isVisible()) w->repaint();
    return TRUE;
}

extern "C" BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    if (isClassWindow(window))
        return BOOL(sendToClassWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    auto r = recordOf(window);
    if (!r) return FALSE;
    setTextOf(*r, toQt(text));
    return TRUE;
}

extern "C" int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    if (isClassWindow(window))
        return int(sendToClassWindow(window, WM_GETTEXT, WPARAM(std::max(0, maxCount)),
                                     reinterpret_cast<LPARAM>(text)));
    auto r = recordOf(window);
    if (!r) {
        // For an unknown handle the buffer is still emptied when it has room.
        if (text && maxCount > 0) *text = '\0';
        return 0;
    }
    return copyText(fromQt(textOf(*r)), text, maxCount);
}

extern "C" int WINAPI GetWindowTextLengthA(HWND window) {
    if (isClassWindow(window)) return int(sendToClassWindow(window, WM_GETTEXTLENGTH, 0, 0));
    auto r = recordOf(window);
    // Counts the converted text as fromQt returns it, not the QString's characters.
    return r ? static_cast<int>(fromQt(textOf(*r)).size()) : 0;
}

extern "C" HWND WINAPI GetDlgItem(HWND dialog, int id) {
    return childById(dialog, id);
}

extern "C" int WINAPI GetDlgCtrlID(HWND window) {
    auto r = recordOf(window);
    return r ? r->ctrlId : 0;
}

extern "C" HWND WINAPI GetParent(HWND window) {
    auto r = recordOf(window);
    return r ? r->parent : nullptr;
}

extern "C" HWND WINAPI GetFocus(void) {
    // Walks up from the focus widget to the first one with a handle, so focus inside part of a
    // control reports the control.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (HWND h = handleOf(w)) return h;
    return nullptr;
}

extern "C" HWND WINAPI SetFocus(HWND window) {
    HWND previous = GetFocus();
    if (QWidget* w = widgetOf(window)) w->setFocus(Qt::OtherFocusReason);
    return previous;
}

extern "C" HWND WINAPI GetActiveWindow(void) {
    return handleOf(QApplication::activeWindow());
}

extern "C" BOOL WINAPI SetForegroundWindow(HWND window) {
    QWidget* w = widgetOf(window);
    if (!w) return FALSE;
    w->raise();
    w->activateWindow();
    return TRUE;
}

extern "C" BOOL WINAPI DestroyWindow(HWND window) {
    BOOL destroyed = FALSE;
    if (classDestroyWindow(window, destroyed)) return destroyed;
    auto r = recordOf(window);
    if (!r) return FALSE;
    // The attached object is read before the record is unregistered.
    CWnd* object = r->attached;
    // WM_DESTROY is sent first, while the window and its children can still be reached.
    sendMessage(window, WM_DESTROY, 0, 0);
    CWinApp* app = AfxGetApp();
    bool mainWindow = app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd == window;
    // The QPointer turns null if the widget was deleted while WM_DESTROY was handled.
    QPointer<QWidget> widget = r->widget;
    if (r->templateMenu) destroyMenu(r->templateMenu);
    unregisterTree(window);
    if (widget) {
        if (auto* frame = dynamic_cast<FrameWidget*>(widget.data())) frame->closeForGood();
        widget->hide();
        // Later: the window may be going away from inside one of its own
        // event handlers (a button's click ending the dialog).
        widget->deleteLater();
    }
    // Destroying the application's main window posts a quit with code 0.
    if (mainWindow) postQuit(0);
    // Called last, once the handle is gone, since PostNcDestroy may delete the object.
    if (object) KvWndAccess::postNcDestroy(object);
    return TRUE;
}

extern "C" LONG WINAPI GetWindowLongA(HWND window, int index) {
    if (isClassWindow(window)) return LONG(GetWindowLongPtrA(window, index));
    auto r = recordOf(window);
    if (!r) return 0;
    switch (index) {
    case -16: { // GWL_STYLE
        // The visible and disabled bits come from the widget's current state, not the stored
        // style.
        DWORD style = r->style & ~(WS_VISIBLE | WS_DISABLED);
        if (r->widget && r->widget->isVisible()) style |= WS_VISIBLE;
        if (r->widget && !r->widget->isEnabled()) style |= WS_DISABLED;
        return static_cast<LONG>(style);
    }
    case -20:
        return static_cast<LONG>(r->exStyle); // GWL_EXSTYLE
    case -12:
        return r->ctrlId; // GWL_ID
    default:
        return 0;
    }
}

extern "C" LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    // The shared default handling goes first; otherwise the attached object's DefWindowProc runs,
    // and without an object the result is 0.
    const LRESULT result = defaultProcedure(window, message, wParam, lParam, handled);
    if (handled) return result;
    CWnd* object = objectFor(window);
    return object ? object->DefWindowProc(message, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    if (point && isClassWindow(window)) {
        // Offsets by the client origin: with origin (100,50), screen point (130,70) becomes
        // (30,20).
        const POINT origin = clientOrigin(window);
        *point = POINT{point->x - origin.x, point->y - origin.y};
        return TRUE;
    }
    QWidget* w = clientOf(window);
    if (!w || !point) return FALSE;
    QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

extern "C" BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    if (point && isClassWindow(window)) {
        const POINT origin = clientOrigin(window);
        *point = POINT{point->x + origin.x, point->y + origin.y};
        return TRUE;
    }
    QWidget* w = clientOf(window);
    if (!w || !point) return FALSE;
    QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

extern "C" UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    UINT_PTR set = 0;
    if (setQueueTimer(window, id, elapse, proc, set)) return set;
    auto r = recordOf(window);
    if (!r || !r->widget) return 0;
    auto found = r->timers.find(id);
    // Setting an existing id reuses its QTimer. disconnect drops the old handler, so the timer
    // does not fire twice. New timers are children of the widget.
    QTimer* timer = found != r->timers.end() ? found->second : new QTimer(r->widget);
    r->timers[id] = timer;
    timer->disconnect();
    QObject::connect(timer, &QTimer::timeout, timer, [window, id, proc] {
        // proc gets the current time in milliseconds since the epoch, truncated to a DWORD.
        if (proc)
            proc(window, WM_TIMER, id, static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch()));
        else
            sendMessage(window, WM_TIMER, id, 0);
    });
    // Intervals under 10 ms are raised to 10, so an elapse of 0 fires every 10 ms.
    timer->start(static_cast<int>(std::max<UINT>(elapse, 10)));
    return id;
}

extern "C" BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    BOOL killed = FALSE;
    if (killQueueTimer(window, id, killed)) return killed;
    auto r = recordOf(window);
    if (!r) return FALSE;
    auto found = r->timers.find(id);
    if (found == r->timers.end()) return FALSE;
    // Deleting the QTimer stops it, and the id is then free for reuse.
    delete found->second;
    r->timers.erase(found);
    return TRUE;
}

extern "C" BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    // Only windows with a record are mapped.
    if (!recordOf(dialog) || !rect) return FALSE;
    *rect = mapDialogRect(dialog, *rect);
    return TRUE;
}

extern "C" LONG WINAPI GetDialogBaseUnits(void) {
    ensureApplication();
    // Empty dialog data selects the default dialog font. Its base units are packed with x in the
    // low word and y in the high word.
    KvDialogData none{};
    BaseUnits units = baseUnitsOf(dialogFont(none));
    return MAKELONG(units.x, units.y);
}

extern "C" BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    // Only dialogs whose attached object is a CDialog can be ended; others give FALSE.
    auto* object = dynamic_cast<CDialog*>(objectFor(dialog));
    if (!object) return FALSE;
    object->EndDialog(static_cast<int>(result));
    return TRUE;
}

extern "C" int WINAPI GetSystemMetrics(int index) {
    ensureApplication();
    QStyle* style = QApplication::style();
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, both full and available areas are 1024x768.
    QRect full = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QRect available = screen ? screen->availableGeometry() : full;
    switch (index) {
    case SM_CXSCREEN:
        return full.width();
    case SM_CYSCREEN:
        return full.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION:
        return style->pixelMetric(QStyle::PM_TitleBarHeight);
    case SM_CXBORDER:
    case SM_CYBORDER:
        // Border, frame and icon metrics are fixed numbers rather than taken from the style.
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU: {
        // Measured once from a probe menu bar holding a single item, then kept in the static for
        // later calls.
        static int height = 0;
        if (!height) {
            QMenuBar probe;
            probe.addAction(QStringLiteral("File"));
            height = probe.sizeHint().height();
        }
        return height;
    }
    case SM_CXMAXIMIZED:
        return available.width();
    case SM_CYMAXIMIZED:
        return available.height();
    case SM_CXFULLSCREEN:
        return available.width();
    case SM_CYFULLSCREEN:
        // The full-screen height is the available height less one title bar.
        return available.height() - style->pixelMetric(QStyle::PM_TitleBarHeight);
    default:
        return 0;
    }
}

extern "C" BOOL WINAPI MessageBeep(UINT) {
    // The beep type is ignored; every call makes the same beep.
    QApplication::beep();
    return TRUE;
}
