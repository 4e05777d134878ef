// Drawing contexts: CPaintDC paints through the painter of the WM_PAINT
// being handled for its window.
#include "afxwin.h"
#include "frame_widget.h"
#include "icons.h"

// The HDC is the window handle itself. Drawing through it finds the active painter for that
// window, so nothing is drawn outside its paint handling.
CPaintDC::CPaintDC(CWnd* window) {
    m_pWnd = window;
    m_hDC = reinterpret_cast<HDC>(window ? window->m_hWnd : nullptr);
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* window) {
    m_pWnd = window;
    m_hDC = reinterpret_cast<HDC>(window ? window->m_hWnd : nullptr);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    return ::DrawIcon(m_hDC, x, y, icon);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF colour) {
    FillSolidRect(r->left, r->top, r->right - r->left, r->bottom - r->top, colour);
}

// Without an active painter for the window, nothing is drawn and no error is reported.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    if (QPainter* painter = kvui::activePainter(reinterpret_cast<HWND>(m_hDC)))
        painter->fillRect(x, y, cx, cy,
                          QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
}

// Returns FALSE when there is no active painter or the icon handle maps to no image. Icons are
// always drawn at 32x32.
extern "C" BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    QPainter* painter = kvui::activePainter(reinterpret_cast<HWND>(dc));
    QIcon image = kvui::iconOf(icon);
    if (!painter || image.isNull()) return FALSE;
    painter->drawPixmap(x, y, image.pixmap(32, 32));
    return TRUE;
}
