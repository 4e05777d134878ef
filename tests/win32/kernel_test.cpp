/*
 * Checks kernel calls on their own: per-thread last error, auto- and manual-reset events with name
 * sharing, interlocked counters, clocks and ids. It also checks window messages, which fail until
 * KvSetWindowBridge installs three callbacks and fail again once they are cleared.
 */
#include <windows.h>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(Kernel, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 1;
    std::thread([&] { seenByOther = GetLastError(); }).join();
    // A new thread starts with last error 0, so the value set above belongs to this thread only.
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Kernel, GuidNullIsAllZero) {
    GUID zero{};
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, zero));
}

TEST(Kernel, AutoResetEventReleasesOneWaitAndTimesOut) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 10), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread setter([&] {
        Sleep(20);
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    // The one successful wait consumed the auto-reset signal, so a zero-timeout wait finds the
    // event unset again.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(CloseHandle(event));
    // The handle is already closed, so a second close fails with ERROR_INVALID_HANDLE, and a wait
    // on it returns WAIT_FAILED.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
}

TEST(Kernel, ManualResetEventStaysSetAndNamesShareOneEvent) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "kv-test-event");
    // The first create of the name leaves last error at 0. The second opens the same event and
    // reports ERROR_ALREADY_EXISTS, yet it gets a distinct handle.
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, "kv-test-event");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_NE(first, second);
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Manual reset: a successful wait leaves the event set, so the second wait also succeeds.
    // ResetEvent through either handle clears it for both.
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ResetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Kernel, InterlockedCountersLoseNothing) {
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Each iteration nets one increment, so 4 threads times 10000 give 40000. InterlockedExchange
    // returns the old value.
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(InterlockedExchange(&counter, 5), 40000);
    EXPECT_EQ(counter, 5);
}

TEST(Kernel, ClocksAdvance) {
    LARGE_INTEGER frequency, before, after;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    DWORD tick = GetTickCount();
    Sleep(30);
    QueryPerformanceCounter(&after);
    // Counter ticks times 1000 divided by the frequency gives milliseconds. The threshold is 29
    // rather than 30 to allow for rounding down.
    EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 29);
    EXPECT_GE(GetTickCount() - tick, 29u);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD otherThread = 0;
    std::thread([&] { otherThread = GetCurrentThreadId(); }).join();
    EXPECT_NE(otherThread, GetCurrentThreadId());
}

namespace {
std::atomic<int> posted{0};
// Bridge stubs: post records the message, send returns wParam + lParam (1 + 2 = 3 below), and
// isWindow treats any non-null handle as a window.
BOOL post(HWND, UINT message, WPARAM, LPARAM) {
    posted = static_cast<int>(message);
    return TRUE;
}
LRESULT send(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    return wParam + lParam;
}
BOOL isWindow(HWND window) {
    return window != nullptr;
}
} // namespace

TEST(Kernel, MessagesGoThroughTheBridgeOrFail) {
    HWND window = reinterpret_cast<HWND>(0x1234);
    // Without a bridge, posting fails, sending returns 0, and no handle counts as a window.
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(window, WM_USER, 1, 2), 0);
    EXPECT_FALSE(IsWindow(window));
    KvSetWindowBridge(post, send, isWindow);
    EXPECT_TRUE(PostMessageA(window, WM_APP + 3, 0, 0));
    EXPECT_EQ(posted, WM_APP + 3);
    EXPECT_EQ(SendMessageA(window, WM_USER, 1, 2), 3);
    EXPECT_TRUE(IsWindow(window));
    KvSetWindowBridge(nullptr, nullptr, nullptr);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
}
