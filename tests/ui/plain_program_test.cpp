// A program written the plain Win32 way, with no application made first:
// the thread that creates the first window becomes the UI thread, and its
// GetMessage loop runs Qt as well. A process of its own, so that no other
// test has made the application before.
#include "afxwin.h"

#include <gtest/gtest.h>

namespace {

int paints = 0, ticks = 0;

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        ++paints;
        return 0;
    }
    case WM_TIMER:
        if (++ticks == 3) DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(5);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(PlainProgram, RunsWithoutAnApplicationMadeFirst) {
    MSG msg;
    // Looking at the queue before there is any window or application.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    WNDCLASSA wc{};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = "KvPlainProgram";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND window =
        CreateWindowA("KvPlainProgram", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                      CW_USEDEFAULT, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ASSERT_EQ(SetTimer(window, 1, 10, nullptr), 1u);
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(got, FALSE);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_GE(paints, 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(UnregisterClassA("KvPlainProgram", nullptr));
}

} // namespace
