// The widgets behind a dialog: a frame that holds the menu bar and the
// client area, and turns Qt's events into the window messages a dialog
// expects (WM_SIZE, WM_PAINT, WM_SYSCOMMAND/SC_CLOSE, Enter, Esc, F1).
#pragma once
#include <QPainter>
#include <QWidget>

#include "afxwin.h"

namespace kvui {

class ClientWidget : public QWidget {
public:
    ClientWidget(QWidget* parent, HWND frame) : QWidget(parent), m_frame(frame) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HWND m_frame;
};

class FrameWidget : public QWidget {
public:
    FrameWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
    void attach(HWND handle, ClientWidget* client);
    // Places menu bar and client area; sends WM_SIZE when the client size
    // changed since the last one.
    void layoutChildren();
    // The frame's own close (DestroyWindow) must not turn into WM_CLOSE.
    void closeForGood();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HWND m_handle = nullptr;
    ClientWidget* m_client = nullptr;
    bool m_closing = false;
};

// The painter of the WM_PAINT being handled for a window, for CPaintDC.
QPainter* activePainter(HWND window);

} // namespace kvui
