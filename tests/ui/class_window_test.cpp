// Windows with a window procedure: classes, creation, per-thread queues,
// cross-thread sends, painting, timers and the end of windows and threads.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include "afxwin.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a window's procedure saw, and on which thread. Handed to the window
// through CreateWindowEx's parameter, kept in its user data.
struct Journal {
    // Guards the vectors and paints, because the procedure runs on whichever thread owns the
    // window while the test thread reads the journal.
    std::mutex lock;
    // messages and threads grow together: entry i of threads is the thread that handled
    // messages[i].
    std::vector<UINT> messages;
    std::vector<DWORD> threads;
    int paints = 0;
    COLORREF paintColour = RGB(200, 30, 40);
    // A nonzero answer from extra ends handling. Zero falls through to the switch below, so extra
    // cannot itself answer 0.
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> extra; // may answer first

    void note(UINT message) {
        std::lock_guard guard(lock);
        messages.push_back(message);
        threads.push_back(GetCurrentThreadId());
    }
    int count(UINT message) {
        std::lock_guard guard(lock);
        return int(std::count(messages.begin(), messages.end(), message));
    }
};

// Returns null until WM_NCCREATE has stored the journal, and for any window created without one.
Journal* journalOf(HWND window) {
    return reinterpret_cast<Journal*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The journal pointer from CreateWindowEx is stored at WM_NCCREATE, so WM_NCCREATE itself and
    // every later message, WM_CREATE included, are recorded. Anything earlier finds no journal and
    // goes straight to DefWindowProc.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Journal* journal = journalOf(window);
    if (!journal) return DefWindowProcA(window, message, wParam, lParam);
    journal->note(message);
    if (journal->extra) {
        const LRESULT answer = journal->extra(window, message, wParam, lParam);
        if (answer) return answer;
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // The brush is deleted right after use. paints counts handled WM_PAINTs and is incremented
        // under the lock, because other threads poll it.
        HBRUSH brush = CreateSolidBrush(journal->paintColour);
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        std::lock_guard guard(journal->lock);
        ++journal->paints;
        return 0;
    }
    case WM_DESTROY:
        // Destroying a window posts quit code 7 to the thread that handled WM_DESTROY; that ends a
        // LoopThread's loop, and tests check exitCode for 7.
        PostQuitMessage(7);
        return 0;
    case WM_APP:
        // Answers three times wParam, so 14 gives 42; other threads use this answer to confirm a
        // cross-thread send returned.
        return LRESULT(wParam) * 3;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* const kClass = "KvRecordingWindow";

class ClassWindows : public ::testing::Test {
protected:
    // The class is registered once for the whole suite, and every test creates its windows from it
    // through create.
    static void SetUpTestSuite() {
        kvui::test::processEvents(); // the UI thread is this one
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = recordingProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    static void TearDownTestSuite() { UnregisterClassA(kClass, nullptr); }

    // The window is placed at (10, 20), 64x48 by default, with the journal as its creation
    // parameter. It belongs to whichever thread calls create.
    static HWND create(Journal& journal, DWORD style = WS_OVERLAPPEDWINDOW, int width = 64,
                       int height = 48) {
        return CreateWindowExA(0, kClass, "journal", style, 10, 20, width, height, nullptr, nullptr,
                               nullptr, &journal);
    }

    // Runs the UI thread's loop until `done` holds (or a few seconds pass).
    template <typename Done> static bool pumpUntil(Done done) {
        // Checks done before each of 500 rounds of the UI loop and gives up after the last round.
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            kvui::test::processEvents(10);
        }
        return false;
    }
};

// A thread that owns windows and runs the classic loop.
struct LoopThread {
    // The constructor returns only after setup has run on the new thread, so handles stored by
    // setup can be read right after construction. PeekMessage with PM_NOREMOVE creates the queue
    // before id is published, so a PostThreadMessage to id cannot miss it.
    template <typename Setup> explicit LoopThread(Setup setup) {
        thread = std::thread([this, setup] {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists now
            id = GetCurrentThreadId();
            setup();
            ready = true;
            BOOL got;
            // GetMessage returns 0 for WM_QUIT and -1 on error; testing > 0 stops on both. The
            // quit's wParam becomes exitCode.
            while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            exitCode = int(msg.wParam);
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~LoopThread() {
        // A test that has already joined the thread leaves nothing to do here.
        if (!thread.joinable()) return;
        PostThreadMessageA(id, WM_QUIT, 0, 0); // a test that failed early
        thread.join();
    }
    std::thread thread;
    // These are atomics because the loop thread writes them while the constructing thread reads
    // them.
    std::atomic<bool> ready{false};
    std::atomic<DWORD> id{0};
    std::atomic<int> exitCode{-1};
};

TEST_F(ClassWindows, ClassesAreFoundByNameOrAtomAndRefusedWhenUnknownOrBusy) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KvPlainClass";
    const ATOM atom = RegisterClassA(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    // A class without a window procedure is refused.
    WNDCLASSA noProc = wc;
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassA(&noProc), 0);

    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // Class names compare without regard to case, and a class registered through the A call is
    // found through the W call with the same procedure.
    EXPECT_TRUE(GetClassInfoExW(nullptr, L"kvplainCLASS", &info)); // any case
    EXPECT_EQ(info.lpfnWndProc, DefWindowProcA);

    // MAKEINTRESOURCEA passes the atom in place of a class name.
    HWND byAtom = CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", WS_POPUP, 0, 0, 8, 8, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(byAtom));
    char name[32] = {};
    // GetClassName returns the length without the terminator: 12 for "KvPlainClass".
    EXPECT_EQ(GetClassNameA(byAtom, name, sizeof name), 12);
    EXPECT_STREQ(name, "KvPlainClass");
    // A class cannot be unregistered while one of its windows exists; once that window is
    // destroyed, unregistering succeeds.
    EXPECT_FALSE(UnregisterClassA("KvPlainClass", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_TRUE(DestroyWindow(byAtom));
    EXPECT_FALSE(IsWindow(byAtom));
    EXPECT_TRUE(UnregisterClassA("KvPlainClass", nullptr));

    EXPECT_EQ(
        CreateWindowExA(0, "KvNoSuchClass", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(
        CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(ClassWindows, AWindowLivesOnItsThreadFromCreationToQuit) {
    Journal journal;
    std::atomic<HWND> window{nullptr};
    // The window is created on the loop thread, so it is owned there, not by the test thread.
    LoopThread owner([&] { window = create(journal, WS_OVERLAPPEDWINDOW | WS_VISIBLE); });
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), owner.id.load());
    {
        std::lock_guard guard(journal.lock);
        // Creation sends these four messages first, in this order; what follows may vary.
        ASSERT_GE(journal.messages.size(), 4u);
        const std::vector<UINT> start(journal.messages.begin(), journal.messages.begin() + 4);
        EXPECT_EQ(start, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    }
    // Sent from here, handled there, and the answer comes back.
    EXPECT_EQ(SendMessageA(window, WM_APP, 14, 0), 42);
    // This is posted, not sent, so it arrives only when the owner's loop dispatches it; the checks
    // after join confirm it did.
    EXPECT_TRUE(PostMessageA(window, WM_APP + 1, 0, 0));
    // The close box, once the UI thread has made the widget: DefWindowProc
    // destroys the window, WM_DESTROY quits.
    ASSERT_TRUE(pumpUntil([&] { return kvui::test::closeWindow(window); }));
    // exitCode is set only after the loop ends, so the thread is joined before it is read.
    owner.thread.join();
    EXPECT_EQ(owner.exitCode, 7);
    EXPECT_FALSE(IsWindow(window));
    std::lock_guard guard(journal.lock);
    for (DWORD thread : journal.threads)
        EXPECT_EQ(thread, owner.id.load());
    for (UINT expected : {UINT(WM_SHOWWINDOW), UINT(WM_PAINT), UINT(WM_APP), UINT(WM_APP + 1),
                          UINT(WM_CLOSE), UINT(WM_DESTROY), UINT(WM_NCDESTROY)})
        EXPECT_NE(std::find(journal.messages.begin(), journal.messages.end(), expected),
                  journal.messages.end())
            << std::hex << expected;
    // WM_NCDESTROY is the last message a window receives.
    EXPECT_EQ(journal.messages.back(), UINT(WM_NCDESTROY));
}

TEST_F(ClassWindows, ThreadsSendingToEachOtherDoNotDeadlock) {
    // A window of the UI thread and one of a worker; while the worker
    // answers the UI thread, it asks the UI thread's window something.
    Journal uiJournal, workerJournal;
    HWND uiWindow = create(uiJournal, WS_POPUP);
    ASSERT_TRUE(uiWindow);
    std::atomic<HWND> workerWindow{nullptr};
    // The worker handles WM_APP + 2 by sending to the UI thread's window while the UI thread is
    // blocked sending to the worker. The UI thread must serve that incoming send while it waits: 5
    // becomes 15 on the UI thread, then 16 on the worker.
    workerJournal.extra = [uiWindow](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_APP + 2) return 0;
        return SendMessageA(uiWindow, WM_APP, wParam, 0) + 1;
    };
    LoopThread owner([&] { workerWindow = create(workerJournal, WS_POPUP); });
    EXPECT_EQ(SendMessageA(workerWindow, WM_APP + 2, 5, 0), 16);
    // Destroying the worker's window from here runs its procedure there.
    EXPECT_TRUE(DestroyWindow(workerWindow));
    owner.thread.join();
    EXPECT_EQ(owner.exitCode, 7);
    std::lock_guard guard(workerJournal.lock);
    for (DWORD thread : workerJournal.threads)
        EXPECT_EQ(thread, owner.id.load());
    // The UI thread's window ran its procedure on the UI thread.
    EXPECT_EQ(uiJournal.count(WM_APP), 1);
    EXPECT_EQ(uiJournal.threads.back(), GetCurrentThreadId());
    DestroyWindow(uiWindow);
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); // its WM_DESTROY posted one
}

TEST_F(ClassWindows, PaintsCoalesceAndOnlyWhatIsInvalidIsPainted) {
    Journal journal;
    // Everything runs on one worker thread that drains its queue with PeekMessage, so the paint
    // count is exact at each step.
    std::thread worker([&] {
        HWND window = create(journal, WS_POPUP);
        MSG msg;
        const auto drain = [&] {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        };
        drain();
        const int first = journal.paints;
        EXPECT_EQ(first, 1); // the whole new window, once
        drain();
        EXPECT_EQ(journal.paints, first); // nothing invalid: no WM_PAINT
        // Three invalidations, the last covering the whole client area, merge into one update
        // region. The next drain therefore paints once, and GetUpdateRect shows the region spans
        // the full 64-pixel width.
        const RECT a{0, 0, 4, 4}, b{10, 10, 20, 20};
        InvalidateRect(window, &a, FALSE);
        InvalidateRect(window, &b, FALSE);
        InvalidateRect(window, nullptr, FALSE);
        RECT update{};
        EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
        EXPECT_EQ(update.right, 64);
        drain();
        EXPECT_EQ(journal.paints, first + 1);
        // Validating right after invalidating empties the update region, so no WM_PAINT follows.
        InvalidateRect(window, nullptr, FALSE);
        ValidateRect(window, nullptr);
        drain();
        EXPECT_EQ(journal.paints, first + 1);
        DestroyWindow(window);
        drain();
    });
    worker.join();
}

TEST_F(ClassWindows, TimersArriveAsMessagesOrCallTheirProcedure) {
    // Static, because the timer procedure is a capture-less lambda converted to a function
    // pointer, which cannot capture.
    static std::atomic<int> called{0};
    Journal journal;
    std::thread worker([&] {
        HWND window = create(journal, WS_POPUP);
        // With a window given, SetTimer returns the id that was passed in, 7. Without a window it
        // makes up a new nonzero id.
        EXPECT_EQ(SetTimer(window, 7, 10, nullptr), 7u);
        const UINT_PTR threadTimer =
            SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++called; });
        EXPECT_NE(threadTimer, 0u);
        MSG msg;
        int ticks = 0;
        // Runs until the window timer has ticked twice and the thread timer's procedure has run
        // twice. Dispatching the thread timer's WM_TIMER, which has no window, is what calls that
        // procedure.
        while (ticks < 2 || called < 2) {
            ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
            if (msg.message == WM_TIMER && msg.hwnd == window) {
                EXPECT_EQ(msg.wParam, 7u);
                ++ticks;
            }
            DispatchMessageA(&msg);
        }
        EXPECT_TRUE(KillTimer(window, 7));
        // The timer is already gone, so a second kill fails.
        EXPECT_FALSE(KillTimer(window, 7));
        EXPECT_TRUE(KillTimer(nullptr, threadTimer));
        DestroyWindow(window);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    });
    worker.join();
    // The window timer's WM_TIMERs were dispatched to the procedure, which recorded them in the
    // journal.
    EXPECT_GE(journal.count(WM_TIMER), 2);
}

TEST_F(ClassWindows, ThreadMessagesAndWaitingForInputOrObjects) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> workerId{0};
    std::atomic<int> stage{0};
    std::thread worker([&] {
        MSG msg;
        // Creates the queue before the id is published, so the main thread's post reaches it.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        workerId = GetCurrentThreadId();
        // There is no input and the event is unset, so the wait times out after 20 ms. Only then
        // does stage let the main thread post.
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT),
                  DWORD(WAIT_TIMEOUT));
        stage = 1;
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT),
                  DWORD(WAIT_OBJECT_0 + 1)); // input
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        // A thread message has no window.
        EXPECT_EQ(msg.hwnd, nullptr);
        EXPECT_EQ(msg.message, UINT(WM_APP + 9));
        EXPECT_EQ(msg.wParam, 99u);
        stage = 2;
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT),
                  DWORD(WAIT_OBJECT_0)); // the event
        PostQuitMessage(3);
        // GetMessage returns FALSE when it takes WM_QUIT.
        EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
        EXPECT_EQ(msg.message, UINT(WM_QUIT));
        EXPECT_EQ(msg.wParam, 3u);
    });
    // This handshake holds the post back until the first wait has timed out, and holds SetEvent
    // back until the posted message has been read.
    while (stage < 1)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageA(workerId, WM_APP + 9, 99, 0));
    while (stage < 2)
        std::this_thread::yield();
    SetEvent(event);
    worker.join();
    // Once the thread has ended, its id no longer takes messages.
    EXPECT_FALSE(PostThreadMessageA(workerId, WM_APP, 0, 0)); // the thread is gone
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    CloseHandle(event);
}

TEST_F(ClassWindows, AThreadEndingWithWindowsOpenTakesThemAlong) {
    Journal journal;
    HWND window = nullptr;
    // The thread creates a visible window and ends without ever running a loop.
    std::thread worker([&] { window = create(journal, WS_OVERLAPPEDWINDOW | WS_VISIBLE); });
    worker.join();
    // The thread's end destroyed the window, so a send answers 0 and a post fails.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(SendMessageA(window, WM_APP, 1, 0), 0);
    EXPECT_FALSE(PostMessageA(window, WM_APP, 1, 0));
    kvui::test::processEvents(50); // the widget goes on the UI thread's loop
}

TEST_F(ClassWindows, LongsStyleAndGeometryAnswerFromAnyThread) {
    Journal journal;
    std::atomic<HWND> window{nullptr};
    // The window is 100x80 outside with WS_BORDER; the client size is checked below.
    LoopThread owner([&] { window = create(journal, WS_POPUP | WS_BORDER, 100, 80); });
    RECT rect{};
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.right, 98); // one-pixel border on each side
    EXPECT_EQ(rect.bottom, 78);
    RECT adjusted{0, 0, 98, 78};
    // AdjustWindowRectEx works the other way, turning the 98x78 client size back into the
    // 100-pixel outer width.
    AdjustWindowRectEx(&adjusted, WS_POPUP | WS_BORDER, FALSE, 0);
    EXPECT_EQ(adjusted.right - adjusted.left, 100);
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    POINT p{0, 0};
    ClientToScreen(window, &p);
    // The client origin lies one border pixel inside the window's top-left corner at (10, 20).
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    ScreenToClient(window, &p);
    EXPECT_EQ(p.x, 0);

    EXPECT_TRUE(SetWindowPos(window, nullptr, 30, 40, 200, 150, SWP_NOZORDER));
    GetClientRect(window, &rect);
    EXPECT_EQ(rect.right, 198);
    EXPECT_EQ(rect.bottom, 148);
    EXPECT_GE(journal.count(WM_SIZE), 2);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_BORDER, LONG(WS_BORDER));
    // SetWindowLongPtr returns the previous value, the journal. It is put back at once so the
    // procedure keeps recording.
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 0), reinterpret_cast<LONG_PTR>(&journal));
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&journal));
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(recordingProc));
    // An unknown index yields 0 and sets ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongPtrA(window, 12345), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_TRUE(SetWindowTextA(window, "renamed"));
    char text[16] = {};
    // GetWindowText returns the length without the terminator: 7.
    EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 7);
    EXPECT_STREQ(text, "renamed");
    // The owner thread closes the window and quits. LoopThread's destructor then joins; its
    // WM_QUIT post finds the thread gone or ending.
    PostMessageA(window, WM_CLOSE, 0, 0);
}

// What the widget shows, read back through Qt.
QImage shown(HWND window) {
    // Finds the widget through its kvHwnd property, with the last match winning. A null image
    // means no widget exists yet.
    QWidget* widget = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("kvHwnd").value<quintptr>() == reinterpret_cast<quintptr>(window))
            widget = w;
    return widget ? widget->grab().toImage() : QImage();
}

TEST_F(ClassWindows, WhatAThreadDrawsIsWhatTheWindowShows) {
    Journal journal;
    journal.paintColour = RGB(10, 200, 30);
    std::atomic<HWND> window{nullptr};
    LoopThread owner([&] { window = create(journal, WS_POPUP | WS_VISIBLE, 64, 48); });
    // Waits for the first paint, so the green background is in place before the frame is drawn
    // over it.
    ASSERT_TRUE(pumpUntil([&] { return journal.paints > 0; }));
    // Then a frame with StretchDIBits through GetDC, from another thread.
    std::thread drawer([&] {
        // In a 32-bit BI_RGB bitmap the bytes in memory run blue, green, red, unused, so the
        // little-endian value 0x000000FF is pure blue.
        std::vector<uint32_t> frame(16 * 8, 0x000000FF); // blue, top-down
        BITMAPINFO info{};
        // The negative height of -8 makes the bitmap top-down, 16x8 pixels.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
        // The 16x8 frame is stretched to 32x16 at (8, 8), covering x 8..39 and y 8..23.
        // StretchDIBits returns the number of scan lines copied, 8.
        EXPECT_EQ(StretchDIBits(dc, 8, 8, 32, 16, 0, 0, 16, 8, frame.data(), &info, DIB_RGB_COLORS,
                                SRCCOPY),
                  8);
        EXPECT_EQ(ReleaseDC(window, dc), 1);
    });
    drawer.join();
    QImage image;
    ASSERT_TRUE(pumpUntil([&] {
        image = shown(window);
        // Polls until the drawing from the other thread has reached the widget.
        return !image.isNull() && image.pixel(10, 10) == qRgb(0, 0, 255);
    }));
    EXPECT_EQ(image.size(), QSize(64, 48));
    // Pixels outside the stretched frame keep the paint colour: (0, 0) is before it and (40, 24)
    // is just past its corner at (39, 23).
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 200, 30));
    EXPECT_EQ(image.pixel(39, 23), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(40, 24), qRgb(10, 200, 30));
    DestroyWindow(window);
}

TEST_F(ClassWindows, AWindowOfTheUiThreadRunsOnItsQtLoop) {
    // No GetMessage here: the UI thread's Qt loop delivers paints, posted
    // messages and timers, as it does for dialogs.
    Journal journal;
    HWND window = create(journal, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(window);
    // These reach the procedure only through the Qt loop that pumpUntil runs, with no GetMessage
    // on this thread.
    PostMessageA(window, WM_APP + 3, 0, 0);
    SetTimer(window, 5, 10, nullptr);
    EXPECT_TRUE(pumpUntil([&] {
        return journal.paints > 0 && journal.count(WM_APP + 3) == 1 && journal.count(WM_TIMER) > 0;
    }));
    KillTimer(window, 5);
    DestroyWindow(window);
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); // its WM_DESTROY posted one
    std::lock_guard guard(journal.lock);
    for (DWORD thread : journal.threads)
        EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(ClassWindows, AUserResizeIsQueuedToABusyOwner) {
    Journal journal;
    std::atomic<HWND> window{nullptr};
    HANDLE busy = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    journal.extra = [busy](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        // Handling WM_APP + 4 blocks the owner thread until busy is set.
        if (message == WM_APP + 4) WaitForSingleObject(busy, INFINITE);
        return 0;
    };
    LoopThread owner([&] { window = create(journal, WS_POPUP | WS_VISIBLE, 64, 48); });
    QWidget* widget = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->property("kvHwnd").value<quintptr>() ==
                reinterpret_cast<quintptr>(window.load()))
                widget = w;
        return widget != nullptr;
    }));
    PostMessageA(window, WM_APP + 4, 0, 0); // the owner is stuck in its procedure
    const int sizesBefore = journal.count(WM_SIZE);
    // A resize on the UI thread must update the client size at once, without waiting for the
    // blocked owner. The resulting WM_SIZE is queued and arrives once busy is set.
    widget->resize(120, 90); // what the window manager does; must not wait
    kvui::test::processEvents(20);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 90);
    SetEvent(busy);
    EXPECT_TRUE(pumpUntil([&] { return journal.count(WM_SIZE) > sizesBefore; }));
    // The owner closes the window; its WM_DESTROY quits the loop, so the join returns.
    PostMessageA(window, WM_CLOSE, 0, 0);
    owner.thread.join();
    CloseHandle(busy);
}

} // namespace
