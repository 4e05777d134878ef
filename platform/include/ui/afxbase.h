// Basics of the class library: CObject, geometry helpers, the diagnostic
// macros and the no-op markers MFC code carries.
#pragma once
#include "windows.h"
#include "ui/winuser.h"
#include "ui/cstring.h"

#define afx_msg
#define AFXAPI
#define AFX_CDECL
#define AFX_EXT_CLASS
#define AFX_EXT_API
#define AFX_EXT_DATA
#define AFX_CORE_DATA
#define AFX_DATA
#define AFX_STATIC
#define AFX_INLINE inline
#define AFX_NOVTABLE
#define AFX_STACK_DATA

// Run-time class information is not needed by anything built on the
// framework; the declarations compile to nothing.
#define DECLARE_DYNAMIC(className)
#define IMPLEMENT_DYNAMIC(className, baseName)
#define DECLARE_DYNCREATE(className)
#define IMPLEMENT_DYNCREATE(className, baseName)
#define DECLARE_SERIAL(className)
#define IMPLEMENT_SERIAL(className, baseName, schema)

// Diagnostics. TRACE writes to the debugger output channel in debug builds;
// a failed ASSERT reports file and line there and carries on (it never shows
// a window, so unattended runs cannot hang on it). VERIFY always evaluates.
// A filter's property page includes the media base classes too, whose debug
// header brings an ASSERT of the same meaning: whichever comes first stays.
extern "C" void AfxTrace(LPCSTR format, ...);
extern "C" void AfxAssertFailedLine(LPCSTR file, int line);
#ifdef _DEBUG
#define TRACE AfxTrace
#ifndef ASSERT
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailedLine(__FILE__, __LINE__))
#endif
#define VERIFY(f) ASSERT(f)
#else
#define TRACE(...) ((void)0)
#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#define VERIFY(f) ((void)(f))
#endif
#define TRACE0(s) TRACE(s)
#define TRACE1(s, a) TRACE(s, a)
#define TRACE2(s, a, b) TRACE(s, a, b)
#define TRACE3(s, a, b, c) TRACE(s, a, b, c)
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_POINTER(p, type) ASSERT((p) != NULL)
#define DEBUG_NEW new
#define THIS_FILE __FILE__

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
};

class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int px, int py) : tagPOINT{px, py} {}
    CPoint(POINT p) : tagPOINT(p) {}
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
};

class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int w, int h) : tagSIZE{w, h} {}
    CSize(SIZE s) : tagSIZE(s) {}
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
};

class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& r) : tagRECT(r) {}
    CRect(POINT topLeft, SIZE size)
        : tagRECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    bool operator==(const RECT& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const RECT& r) const { return !(*this == r); }
};
