// A program that never makes an application and makes its windows only on
// worker threads, each of which ends with its window: the first of them
// must not take the window system with it. A process of its own, so that
// no other test has made the application before; its clean exit (with the
// window system stopped at exit) is part of what ctest checks.
#include <QApplication>
#include <QWidget>

#include "timed_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// How many top-level windows the window system shows, asked on its own
// thread after what this thread queued there before; -1 when it does not
// answer.
int shownWindows() {
    auto answer = std::make_shared<std::atomic<int>>(-1);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answer] {
            int shown = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                shown += w->isVisible();
            *answer = shown;
        },
        Qt::QueuedConnection);
    for (int i = 0; i < 500 && *answer < 0; ++i)
        Sleep(10);
    return *answer;
}

// One window's life on a thread of its own: made, painted, timed, closed.
struct Round {
    bool created = false;
    BOOL lastGet = -1;
    WPARAM quitCode = 0;
    COLORREF pixel = CLR_INVALID;
    int shown = -1;
};

void windowThread(Round& round) {
    HWND window = CreateWindowA("KvWorkerWindow", "worker", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                10, 120, 80, nullptr, nullptr, nullptr, nullptr);
    round.created = window != nullptr;
    if (!window) return;
    UpdateWindow(window);
    round.shown = shownWindows();
    HDC dc = GetDC(window);
    round.pixel = GetPixel(dc, 5, 5);
    ReleaseDC(window, dc);
    SetTimer(window, 1, 10, nullptr);
    MSG msg;
    while ((round.lastGet = GetMessageA(&msg, nullptr, 0, 0)) > 0)
        DispatchMessageA(&msg);
    round.quitCode = msg.wParam;
}

TEST(WorkerWindows, EachThreadsWindowLivesAfterTheFirstThreadHasEnded) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = timedWindowProc;
    wc.lpszClassName = "KvWorkerWindow";
    ASSERT_TRUE(RegisterClassA(&wc));
    for (int i = 0; i < 3; ++i) {
        timedWindowPaints = 0;
        timedWindowTicks = 0;
        Round round;
        std::thread(windowThread, std::ref(round)).join();
        ASSERT_TRUE(round.created) << "round " << i;
        EXPECT_EQ(round.shown, 1) << "round " << i;
        EXPECT_GE(timedWindowPaints.load(), 1) << "round " << i;
        EXPECT_EQ(round.pixel, RGB(255, 255, 255)) << "round " << i;
        EXPECT_EQ(timedWindowTicks.load(), 3) << "round " << i;
        EXPECT_EQ(round.lastGet, FALSE) << "round " << i;
        EXPECT_EQ(round.quitCode, WPARAM(kTimedWindowQuitCode)) << "round " << i;
    }
    EXPECT_TRUE(UnregisterClassA("KvWorkerWindow", nullptr));
}

} // namespace
