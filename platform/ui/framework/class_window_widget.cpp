// The UI side of windows with a procedure: a widget that shows the window's
// pixels as GDI left them and turns what happens to it into messages for
// the thread that owns the window. Everything here runs on the UI thread.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include "class_window.h"
#include "message_loop.h"
#include "runtime.h"
#include "window_registry.h"

namespace kvui {

namespace {

// Shows a window's pixels and turns its input, resizing, moving and closing into messages for the
// owning thread. handle links the widget back to the window record and is null once the window is
// gone.
class ClassWidget : public QWidget {
public:
    explicit ClassWidget(QWidget* parent) : QWidget(parent) {
        // The window's pixels cover every pixel it has: Qt need not clear.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Tracking sends moves with no button held to mouseMoveEvent, so WM_MOUSEMOVE goes out for
        // hovering too.
        setMouseTracking(true);
        // StrongFocus lets both clicks and Tab give the widget keyboard focus, so key events reach
        // keyPressEvent.
        setFocusPolicy(Qt::StrongFocus);
    }
    ~ClassWidget() override {
        // Going with a parent of another kind (a dialog): the window goes too.
        if (!handle) return;
        // A null handle means destroyWidget has already unregistered the window and cleared the
        // handle. This part runs only when the widget dies some other way, and the handle is
        // cleared before the calls below.
        const HWND window = std::exchange(handle, nullptr);
        unregisterTree(window);
        forgetWindow(window);
    }
    HWND handle = nullptr;

protected:
    // Only the pixel pointer is taken under the queue lock; the pixels themselves are read through
    // readWindowPixels outside it. Widget coordinates are client coordinates, so the damaged
    // rectangle is drawn from the same rectangle of the image.
    void paintEvent(QPaintEvent* event) override {
        kvgdi::WindowPixels* pixels = nullptr;
        {
            std::lock_guard guard(queueLock());
            if (ClassWindow* w = classWindowLocked(handle)) pixels = w->pixels;
        }
        QPainter painter(this);
        const QRect area = event->rect();
        bool drawn = false;
        kvgdi::readWindowPixels(pixels, [&](const BYTE* bits, int width, int height, int stride) {
            if (!bits) return;
            // The pixels are shown where they are: no copy into Qt's formats.
            const QImage image(bits, width, height, stride, QImage::Format_RGB32);
            // The image borrows the buffer, so it has to be drawn here, inside the callback,
            // before readWindowPixels returns.
            painter.drawImage(area, image, area);
            drawn = true;
        });
        // With no pixels yet (a null pointer or no bits) the area is filled black, since the
        // widget never clears its own background.
        if (!drawn) painter.fillRect(area, Qt::black);
    }

    // Top-level widgets only. When the widget's size differs from the recorded client size, the
    // window is resized to that client size plus the style's margins. After applyGeometry the
    // sizes already agree and this returns early, so the program's own resizes do not loop back.
    // With margins 8, 31, 8, 8 and a 640x480 widget, the window becomes 656x519.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!isWindow()) return; // children move only when told to
        RECT frame;
        if (!GetWindowRect(handle, &frame)) return;
        RECT client;
        GetClientRect(handle, &client);
        if (client.right == width() && client.bottom == height()) return;
        // The user (the window manager) resized it: the owner hears of it.
        const RECT m = nonClientMargins(DWORD(GetWindowLongA(handle, GWL_STYLE)), 0);
        SetWindowPos(handle, nullptr, 0, 0, width() + m.left + m.right, height() + m.top + m.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Moves work the same way. The widget sits at the client origin, so subtracting the left and
    // top margins gives the window's screen position. A matching origin means the move came from
    // applyGeometry.
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (!isWindow()) return;
        const POINT origin = clientOrigin(handle);
        const QPoint at = geometry().topLeft();
        if (origin.x == at.x() && origin.y == at.y()) return;
        const RECT m = nonClientMargins(DWORD(GetWindowLongA(handle, GWL_STYLE)), 0);
        SetWindowPos(handle, nullptr, at.x() - m.left, at.y() - m.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void closeEvent(QCloseEvent* event) override {
        // The close box asks; the window procedure decides (DefWindowProc
        // destroys the window).
        event->ignore();
        // Ignoring the event keeps the widget open here. It goes away only if the procedure
        // destroys the window.
        if (handle) PostMessageA(handle, WM_CLOSE, 0, 0);
    }

    void mousePressEvent(QMouseEvent* e) override { mouse(e, true, false); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, false, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, true, true); }
    // Hovering and dragging both go out as WM_MOUSEMOVE, with the held buttons and modifiers, in
    // client coordinates.
    void mouseMoveEvent(QMouseEvent* e) override {
        postInput(handle, WM_MOUSEMOVE, keyState(e->buttons(), e->modifiers()), at(e));
    }
    // Qt reports eighths of a degree, and one 15-degree notch counts as WHEEL_DELTA. A notch of
    // 120 eighths gives 120/8 = 15 degrees, and 15 * 120 / 15 = 120. The delta is packed into the
    // high word as a signed 16-bit value. The position is in screen coordinates, as WM_MOUSEWHEEL
    // carries it.
    void wheelEvent(QWheelEvent* e) override {
        const QPoint global = e->globalPosition().toPoint();
        const WPARAM state =
            keyState(e->buttons(), e->modifiers()) |
            (WPARAM(WORD(SHORT(e->angleDelta().y() / 8 * WHEEL_DELTA / 15))) << 16);
        postInput(handle, WM_MOUSEWHEEL, state, MAKELPARAM(global.x(), global.y()));
    }
    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }

private:
    // Builds the MK_ flags of a mouse message's wParam from the buttons still held and from Shift
    // and Control.
    static WPARAM keyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        WPARAM state = 0;
        if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
        if (buttons & Qt::RightButton) state |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
        if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
        if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
        return state;
    }
    // The position relative to the widget, which is the client area, packed with x in the low word
    // and y in the high word.
    static LPARAM at(const QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return MAKELPARAM(p.x(), p.y());
    }
    // Buttons other than left, right and middle send nothing. A right-button double click, for
    // example, gives WM_RBUTTONDOWN + 2.
    void mouse(QMouseEvent* e, bool down, bool twice) {
        UINT base;
        switch (e->button()) {
        case Qt::LeftButton:
            base = WM_LBUTTONDOWN;
            break;
        case Qt::RightButton:
            base = WM_RBUTTONDOWN;
            break;
        case Qt::MiddleButton:
            base = WM_MBUTTONDOWN;
            break;
        default:
            return;
        }
        // Down, up and double click follow each other for every button.
        const UINT message = base + (twice ? 2 : down ? 0 : 1);
        postInput(handle, message, keyState(e->buttons(), e->modifiers()), at(e));
    }
    // Keys with no virtual-key code go back to Qt. Alt turns the message into its SYS form. A
    // one-character text is passed as the character the key produced; otherwise 0 is passed.
    void key(QKeyEvent* e, bool down) {
        const WPARAM vk = virtualKey(e->key());
        if (!vk) return QWidget::keyPressEvent(e);
        const bool alt = e->modifiers() & Qt::AltModifier;
        const UINT message =
            down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        const QString text = e->text();
        const wchar_t character = text.size() == 1 ? wchar_t(text[0].unicode()) : 0;
        // The repeat count is 1. Bit 30 marks an auto-repeat, and a release sets both bits 30 and
        // 31.
        LPARAM info = 1 | (LPARAM(e->isAutoRepeat()) << 30) | (down ? 0 : (LPARAM(3) << 30));
        postInput(handle, message, vk, info, character);
    }
    // Letters, digits and space use the same codes in Qt and as virtual keys. F1 to F12 run
    // consecutively in both, so F5 maps to VK_F1 + 4. The table covers the rest, and unlisted keys
    // give 0.
    static WPARAM virtualKey(int key) {
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
            key == Qt::Key_Space)
            return WPARAM(key); // the same codes
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + WPARAM(key - Qt::Key_F1);
        static const std::pair<int, WPARAM> keys[] = {
            {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Escape, VK_ESCAPE},
            {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Left, VK_LEFT},
            {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
            {Qt::Key_Home, VK_HOME},     {Qt::Key_End, VK_END},         {Qt::Key_PageUp, VK_PRIOR},
            {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
            {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
            {Qt::Key_Pause, VK_PAUSE}};
        for (const auto& [qt, vk] : keys)
            if (qt == key) return vk;
        return 0;
    }
};

// Null when the handle has no widget or its widget is not a ClassWidget.
ClassWidget* widgetFor(HWND window) {
    return dynamic_cast<ClassWidget*>(widgetOf(window));
}

// Runs on the UI thread: at once there, queued from anywhere else.
template <typename F> void onUi(F f) {
    if (isUiThread())
        f();
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

} // namespace

// Windows with the child style are hosted in the parent's client widget; all others become
// top-level widgets. The registry's handle is stored in the widget so that its events can name the
// window.
HWND registerClassWidget(HWND parent, DWORD style, DWORD exStyle, UINT_PTR id) {
    QWidget* host = (style & WS_CHILD) ? clientOf(parent) : nullptr;
    auto* widget = new ClassWidget(host);
    HWND handle = registerWindow(widget, WindowKind::Child, parent, int(id), style, exStyle);
    widget->handle = handle;
    return handle;
}

// The frame, client size and margins are copied under the lock, and the geometry is set after the
// lock is released. This matters because setGeometry can deliver resize and move events whose
// handlers query the window again. The widget covers only the client area: the frame origin plus
// the left and top margins.
void applyGeometry(HWND window) {
    onUi([window] {
        ClassWidget* widget = widgetFor(window);
        if (!widget) return;
        RECT frame;
        SIZE size;
        RECT m;
        {
            std::lock_guard guard(queueLock());
            ClassWindow* w = classWindowLocked(window);
            if (!w) return;
            frame = w->frame;
            size = clientSizeOf(*w);
            m = nonClientMargins(w->style, w->exStyle);
        }
        widget->setGeometry(frame.left + m.left, frame.top + m.top, size.cx, size.cy);
    });
}

// Showing the widget also raises it above its siblings.
void applyVisibility(HWND window, bool visible) {
    onUi([window, visible] {
        if (ClassWidget* widget = widgetFor(window)) {
            widget->setVisible(visible);
            if (visible) widget->raise();
        }
    });
}

// The text is converted before the call is queued, so the caller's string need not outlive the
// call.
void applyText(HWND window, const std::string& text) {
    onUi([window, title = toQt(text.c_str())] {
        if (ClassWidget* widget = widgetFor(window)) widget->setWindowTitle(title);
    });
}

// The window is unregistered even when no widget is found. Clearing handle stops the destructor,
// which deleteLater runs afterwards, from unregistering and forgetting the window a second time.
void destroyWidget(HWND window) {
    onUi([window] {
        ClassWidget* widget = widgetFor(window);
        unregisterTree(window);
        if (!widget) return;
        widget->handle = nullptr;
        widget->hide();
        widget->deleteLater();
    });
}

// RECT's right and bottom edges are exclusive, so {10, 20, 30, 50} becomes QRect(10, 20, 20, 30).
// update then schedules a paintEvent for that area.
void presentPixels(HWND window, RECT changed) {
    onUi([window, changed] {
        if (ClassWidget* widget = widgetFor(window))
            widget->update(QRect(changed.left, changed.top, changed.right - changed.left,
                                 changed.bottom - changed.top));
    });
}

} // namespace kvui
