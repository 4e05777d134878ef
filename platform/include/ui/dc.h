// Drawing contexts, as far as dialog code uses them: a CPaintDC inside
// OnPaint, DrawIcon and FillSolidRect on it. Outside a paint of the same
// window the drawing calls do nothing.
#pragma once
#include "ui/wnd.h"

class CDC : public CObject {
public:
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);

protected:
    CWnd* m_pWnd = nullptr;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
};
