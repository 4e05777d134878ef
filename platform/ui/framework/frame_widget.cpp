/*
 * Turns Qt events on a dialog or window frame into window messages. Painting the client sends
 * WM_PAINT to the frame's handle while activePainter exposes the painter. Resizing lays out the
 * menu bar and client and sends WM_SIZE only when the client size changed. The close box becomes
 * WM_SYSCOMMAND, and Enter, Escape and F1 become WM_COMMAND. attach must supply the handle and
 * client first; until then the handlers fall back to Qt's defaults.
 */
#include "frame_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>

#include "runtime.h"
#include "window_registry.h"

#include <vector>

namespace kvui {

namespace {

struct ActivePaint {
    HWND window;
    QPainter* painter;
};
// A stack, so a paint nested inside another paint for the same window finds the innermost painter.
std::vector<ActivePaint> paints;

} // namespace

QPainter* activePainter(HWND window) {
    for (auto it = paints.rbegin(); it != paints.rend(); ++it)
        if (it->window == window) return it->painter;
    return nullptr;
}

void ClientWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paints.push_back({m_frame, &painter});
    sendMessage(m_frame, WM_PAINT, 0, 0);
    // The entry is popped as soon as WM_PAINT returns, so activePainter never returns a painter
    // that has gone out of scope.
    paints.pop_back();
}

void FrameWidget::attach(HWND handle, ClientWidget* client) {
    m_handle = handle;
    m_client = client;
}

void FrameWidget::layoutChildren() {
    auto record = recordOf(m_handle);
    if (!record || !m_client) return;
    int menuHeight = 0;
    if (record->menuBar) {
        menuHeight = record->menuBar->sizeHint().height();
        record->menuBar->setGeometry(0, 0, width(), menuHeight);
    }
    m_client->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
    QSize size = m_client->size();
    // A repeated size sends no WM_SIZE, so a resize that leaves the client unchanged stays silent.
    if (size == record->lastClientSize) return;
    record->lastClientSize = size;
    sendMessage(m_handle, WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
                MAKELPARAM(size.width(), size.height()));
}

void FrameWidget::closeForGood() {
    m_closing = true;
    close();
}

void FrameWidget::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void FrameWidget::closeEvent(QCloseEvent* event) {
    // closeForGood sets m_closing so its own close passes; a frame whose handle is already gone
    // also closes.
    if (m_closing || !isWindowHandle(m_handle)) {
        event->accept();
        return;
    }
    // The close box: the window decides (a dialog turns it into Cancel).
    event->ignore();
    sendMessage(m_handle, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FrameWidget::keyPressEvent(QKeyEvent* event) {
    auto record = recordOf(m_handle);
    if (!record) return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused push button takes Enter; otherwise the default button.
        UINT id = record->defaultId ? record->defaultId : IDOK;
        HWND control = childById(m_handle, static_cast<int>(id));
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (HWND focused = handleOf(button)) {
                control = focused;
                id = static_cast<UINT>(recordOf(focused)->ctrlId);
            }
        }
        // A disabled target swallows the key without sending anything.
        if (control && widgetOf(control) && !widgetOf(control)->isEnabled()) return;
        sendMessage(m_handle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(control));
        return;
    }
    case Qt::Key_Escape:
        // Escape always sends IDCANCEL, with a null lParam when the dialog has no control of that
        // identifier.
        sendMessage(m_handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(childById(m_handle, IDCANCEL)));
        return;
    case Qt::Key_F1:
        sendMessage(m_handle, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace kvui
