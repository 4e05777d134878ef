// Per-thread message queues. Every thread that owns windows with their own
// procedure, waits in GetMessage or sends a message to another thread has
// one (made on first use). A queue holds:
//   - messages sent from other threads (and work the window system runs on
//     the owner's behalf), handled whenever the owner looks at its queue or
//     waits for a reply of its own, so two threads sending to each other
//     never deadlock;
//   - posted messages, the quit flag and timers, which GetMessage /
//     PeekMessage hand out, with WM_PAINT made up for windows with an
//     invalid area when nothing else is waiting.
// The UI thread has a queue too; its Qt loop drains it, so windows created
// there run their procedures as dialogs do.
#pragma once
#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kvui {

using Clock = std::chrono::steady_clock;

struct SentWork {
    std::function<LRESULT()> run;
    LRESULT result = 0;
    bool done = false;                           // under the queue lock
    std::shared_ptr<struct ThreadQueue> replyTo; // null: nobody waits
};

struct QueueTimer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    Clock::time_point due;
    TIMERPROC proc;
};

struct ThreadQueue {
    explicit ThreadQueue(DWORD id, bool isUi);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD threadId; // 0 for the UI queue until its thread first uses it
    const bool ui;
    HANDLE wakeEvent; // auto-reset: something arrived

    // Everything below is under queueLock().
    bool alive = true;
    std::deque<std::shared_ptr<SentWork>> sent;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    UINT newBits = 0; // QS_ kinds that arrived since the thread last looked
    std::vector<QueueTimer> timers;
    std::vector<HWND> windows; // windows with a procedure it owns, oldest first
    // Set while the thread runs GetMessage / PeekMessage: the UI thread's Qt
    // loop then leaves posted messages to them.
    int pumping = 0;
    // Characters of the keys posted as WM_KEYDOWN, for TranslateMessage.
    struct KeyChar {
        HWND window;
        WPARAM key;
        wchar_t character;
    };
    std::deque<KeyChar> keyChars;

    // Caller holds queueLock(): wakes the thread for input of kinds `bits`.
    void wake(UINT bits);
};

// One lock for all queues and windows with a procedure. Never held while
// calling a window procedure, waiting, or taking the GDI lock.
std::mutex& queueLock();

// The calling thread's queue, made on first use.
const std::shared_ptr<ThreadQueue>& currentQueue();
// A thread's queue, or null when it has none (or has ended).
std::shared_ptr<ThreadQueue> queueOf(DWORD threadId);
std::shared_ptr<ThreadQueue> uiQueue();
// The calling thread has just become the UI thread (it made the Qt
// application): its queue becomes the UI thread's.
void adoptUiThread();

// Runs `work` on the queue's thread and returns its result; the caller
// keeps handling messages sent to it meanwhile. 0 when the thread has ended.
// On the queue's own thread the work runs at once.
LRESULT runOn(const std::shared_ptr<ThreadQueue>& queue, std::function<LRESULT()> work);
// Queues work for the thread without waiting for it.
void notify(const std::shared_ptr<ThreadQueue>& queue, std::function<LRESULT()> work);
// Ends a queue: senders waiting on it get 0, its timers and posted messages
// go, and its windows lose their procedures. Done for a thread's queue when
// the thread ends, and for the UI thread's when the window system stops.
void endQueue(const std::shared_ptr<ThreadQueue>& queue);
// Handles every message sent to the calling thread; true if any was.
bool handleSent(ThreadQueue& queue);
// Waits until something arrives for the calling thread, at most until
// `until`. The UI thread keeps Qt's events flowing meanwhile.
void waitForInput(ThreadQueue& queue, Clock::time_point until);

// The UI thread's queue wakes its Qt loop through this; installed by
// ensureApplication.
void setUiWaker(void (*wakeUi)());

} // namespace kvui
