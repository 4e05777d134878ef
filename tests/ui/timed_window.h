// The window of a plain Win32-style program, shared by the tests that run
// one in a process of their own: it paints itself white, closes itself on
// its third timer tick and then ends its thread's message loop with
// kTimedWindowQuitCode.
#pragma once
#include "afxwin.h"

#include <atomic>

inline std::atomic<int> timedWindowPaints{0}, timedWindowTicks{0};
inline constexpr int kTimedWindowQuitCode = 5;

inline LRESULT CALLBACK timedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(window, &paint);
        ++timedWindowPaints;
        return 0;
    }
    case WM_TIMER:
        if (++timedWindowTicks == 3) DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(kTimedWindowQuitCode);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
