// Message maps and message delivery: handlers by message, WindowProc,
// posted private messages from other threads, sizes and timers.
#include "test_app.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kvui::test;

namespace {

// A private message in the WM_APP range, so it cannot clash with system message numbers; the
// dialog maps it to OnGraphNotify.
const UINT WM_GRAPHNOTIFY = WM_APP + 1;

class MessageDialog : public CDialog {
public:
    MessageDialog() : CDialog(IDD_PANEL) {}
    std::vector<WPARAM> notified;
    std::vector<std::thread::id> threads;
    // Counts WM_GRAPHNOTIFY as seen by WindowProc, which runs before the message map dispatches to
    // the handler.
    int seenByWindowProc = 0;
    std::vector<std::pair<int, int>> sizes;
    std::vector<UINT_PTR> timers;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GRAPHNOTIFY) ++seenByWindowProc;
        return CDialog::WindowProc(message, wParam, lParam);
    }
    // Records the value and the thread, and returns twice wParam so a sent message's result can be
    // checked: 21 gives 42.
    afx_msg LRESULT OnGraphNotify(WPARAM wParam, LPARAM) {
        notified.push_back(wParam);
        threads.push_back(std::this_thread::get_id());
        return static_cast<LRESULT>(wParam) * 2;
    }
    afx_msg void OnSize(UINT type, int cx, int cy) {
        CDialog::OnSize(type, cx, cy);
        sizes.emplace_back(cx, cy);
    }
    // Killing the timer in its own handler limits each SetTimer to one tick.
    afx_msg void OnTimer(UINT_PTR id) {
        timers.push_back(id);
        KillTimer(id);
    }
    KV_DECLARE_MESSAGE_MAP_OVERRIDE()
};

BEGIN_MESSAGE_MAP(MessageDialog, CDialog)
ON_MESSAGE(WM_GRAPHNOTIFY, OnGraphNotify)
ON_WM_SIZE()
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Messages, PostedFromAnotherThreadArriveInOrderOnTheUiThread) {
    MessageDialog dialog;
    // Created modeless, so messages are delivered only while the test pumps with processEvents.
    ASSERT_TRUE(dialog.Create(IDD_PANEL));
    HWND window = dialog.m_hWnd;
    const int count = 200;
    std::atomic<int> accepted{0};
    // All 200 posts finish before any is handled, because the thread is joined before the loop is
    // pumped.
    std::thread streamer([&] {
        // The media layer's way: the plain Win32 call through the bridge.
        for (int i = 0; i < count; ++i)
            accepted += ::PostMessageA(window, WM_GRAPHNOTIFY, i, 0);
    });
    streamer.join();
    EXPECT_EQ(accepted, count);
    EXPECT_TRUE(dialog.notified.empty()); // nothing runs outside the loop
    // Pumps in 10 ms slices, at most 100 rounds (about one second), until all have arrived.
    for (int tries = 0; tries < 100 && dialog.notified.size() < count; ++tries)
        processEvents(10);
    ASSERT_EQ(dialog.notified.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(dialog.notified[static_cast<size_t>(i)], static_cast<WPARAM>(i));
    // Every handler call ran on the test's thread, which created the window, never on the posting
    // thread.
    for (auto id : dialog.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(dialog.seenByWindowProc, count);

    // Sent messages run at once and give the handler's result.
    EXPECT_EQ(dialog.SendMessage(WM_GRAPHNOTIFY, 21, 0), 42);

    // A message still queued when its window goes is dropped; posting to the
    // dead handle fails.
    ASSERT_TRUE(dialog.PostMessage(WM_GRAPHNOTIFY, 999, 0));
    // The count before destruction; the queued 999 must never add to it.
    size_t before = dialog.notified.size();
    dialog.DestroyWindow();
    processEvents(20);
    EXPECT_EQ(dialog.notified.size(), before);
    EXPECT_FALSE(::PostMessageA(window, WM_GRAPHNOTIFY, 1, 0));
    EXPECT_FALSE(IsWindow(window));
}

TEST(Messages, ResizingToAnOuterSizeGivesTheClientAreaAndOnSize) {
    MessageDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_PANEL));
    // Creation can itself send WM_SIZE, so only the report from SetWindowPos is counted.
    dialog.sizes.clear();
    const int width = 352, height = 288;
    // The outer size is the client size plus two borders across, and caption plus two borders
    // down; for a 352x288 client that adds 2*SM_CXBORDER and SM_CYCAPTION + 2*SM_CYBORDER.
    int outerWidth = width + 2 * GetSystemMetrics(SM_CXBORDER);
    int outerHeight = height + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER);
    RECT before{};
    dialog.GetWindowRect(&before);
    // With SWP_NOMOVE the 0,0 position is ignored, so only the size changes.
    ASSERT_TRUE(dialog.SetWindowPos(nullptr, 0, 0, outerWidth, outerHeight,
                                    SWP_NOMOVE | SWP_NOOWNERZORDER));
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, width, height));
    // Exactly one WM_SIZE, carrying the new client size.
    ASSERT_EQ(dialog.sizes.size(), 1u);
    EXPECT_EQ(dialog.sizes[0], std::make_pair(width, height));
    CRect after;
    dialog.GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left); // SWP_NOMOVE
    EXPECT_EQ(after.Width(), outerWidth);
    EXPECT_EQ(after.Height(), outerHeight);
    dialog.DestroyWindow();
}

TEST(Messages, TimersReachOnTimer) {
    MessageDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_PANEL));
    // With a window given, SetTimer returns the id it was passed.
    EXPECT_EQ(dialog.SetTimer(7, 10), 7u);
    for (int tries = 0; tries < 100 && dialog.timers.empty(); ++tries)
        processEvents(10);
    // An extra 50 ms with the timer killed shows that no second tick arrives.
    processEvents(50);
    EXPECT_EQ(dialog.timers, std::vector<UINT_PTR>{7}); // killed in the handler
    dialog.DestroyWindow();
}

TEST(Messages, StaleHandlesAreRefusedEverywhere) {
    HWND stale;
    {
        CDialog dialog;
        ASSERT_TRUE(dialog.Create(IDD_LIST));
        // The handle is kept past the object's life to probe each API with it.
        stale = dialog.m_hWnd;
    } // the object takes its window along
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(GetClientRect(stale, &r));
    EXPECT_FALSE(SetWindowTextA(stale, "x"));
    EXPECT_EQ(GetDlgItem(stale, IDOK), nullptr);
    EXPECT_EQ(CWnd::FromHandle(stale), nullptr);
    // SendMessage to a dead handle returns 0 and reaches no handler.
    EXPECT_EQ(::SendMessageA(stale, WM_GRAPHNOTIFY, 0, 0), 0);
}

TEST(Messages, RunReturnsThePostQuitMessageCode) {
    processEvents(); // the framework is up, so the message has a queue
    PostQuitMessage(7);
    // Run pumps until the quit message and returns its exit code, here 7.
    EXPECT_EQ(theApp.Run(), 7);
}

} // namespace
