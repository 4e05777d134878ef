// A program written the plain Win32 way, with no application made first:
// the main thread, creating the first window, becomes the UI thread, and its
// GetMessage loop runs Qt as well. A process of its own, so that no other
// test has made the application before.
#include "timed_window.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainProgram, RunsWithoutAnApplicationMadeFirst) {
    MSG msg;
    // Looking at the queue before there is any window or application.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    WNDCLASSA wc{};
    wc.lpfnWndProc = timedWindowProc;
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
    EXPECT_EQ(msg.wParam, WPARAM(kTimedWindowQuitCode));
    EXPECT_GE(timedWindowPaints.load(), 1);
    EXPECT_EQ(timedWindowTicks.load(), 3);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(UnregisterClassA("KvPlainProgram", nullptr));
}

} // namespace
