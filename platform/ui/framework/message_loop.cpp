// GetMessage, PeekMessage and their kin on the calling thread's queue, and
// timers that arrive as WM_TIMER.
#include <QCoreApplication>
#include <QTimer>

#include "class_window.h"
#include "message_loop.h"
#include "runtime.h"

#include <algorithm>

namespace kvui {

namespace {

// As a filter, this value matches only messages posted to the thread with no window.
HWND const kThreadOnly = reinterpret_cast<HWND>(-1);

// A range of 0, 0 admits every message.
bool inRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool forWindow(HWND window, HWND filter) {
    return !filter || (filter == kThreadOnly ? window == nullptr : window == filter);
}

// Anything outside the key and mouse ranges counts as a posted message.
UINT inputBits(UINT message) {
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
    if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return QS_MOUSEBUTTON;
    return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// A window needs painting while it is not being destroyed and its invalid rectangle has positive
// width and height.
bool needsPaint(HWND window) {
    const ClassWindow* w = classWindowLocked(window);
    return w && !w->destroying && w->invalid.right > w->invalid.left &&
           w->invalid.bottom > w->invalid.top;
}

// What the queue holds now, as QS_ bits. Caller holds the lock.
UINT statusBits(const ThreadQueue& q) {
    // Sent messages, posted input, a pending quit, windows to paint and due timers each add their
    // bits.
    UINT bits = q.sent.empty() ? 0 : QS_SENDMESSAGE;
    for (const MSG& m : q.posted)
        bits |= inputBits(m.message);
    if (q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (HWND window : q.windows)
        if (needsPaint(window)) bits |= QS_PAINT;
    const auto now = Clock::now();
    for (const QueueTimer& t : q.timers)
        if (t.due <= now) bits |= QS_TIMER;
    return bits;
}

// Returns the earliest due time, or time_point::max() when there are no timers, which callers read
// as no timer deadline.
Clock::time_point nextTimer(const ThreadQueue& q) {
    Clock::time_point next = Clock::time_point::max();
    for (const QueueTimer& t : q.timers)
        next = std::min(next, t.due);
    return next;
}

// The next message for the filter, in the original's order: posted
// messages, then the quit request, then paints, then due timers. Caller
// holds the lock.
bool take(ThreadQueue& q, MSG& out, HWND filter, UINT first, UINT last, bool remove,
          bool withQuit = true) {
    // Every take clears the arrived bits that GetQueueStatus reports.
    q.newBits = 0;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
        if (forWindow(it->hwnd, filter) && inRange(it->message, first, last)) {
            out = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
    // drainUiQueue passes withQuit false, so WM_QUIT stays queued for GetMessage.
    if (q.quit && withQuit) {
        out = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, GetTickCount(), {0, 0}};
        if (remove) q.quit = false;
        return true;
    }
    if (inRange(WM_PAINT, first, last))
        for (HWND window : q.windows)
            if (forWindow(window, filter) && needsPaint(window)) {
                // WM_PAINT is never removed here; it comes again on every take until the window's
                // invalid area is emptied.
                out = MSG{window, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
                return true;
            }
    const auto now = Clock::now();
    if (inRange(WM_TIMER, first, last))
        for (QueueTimer& t : q.timers)
            if (t.due <= now && forWindow(t.window, filter)) {
                // The timer's callback travels in lParam, and DispatchMessageA calls it instead of
                // the window.
                out = MSG{t.window,       WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc),
                          GetTickCount(), {0, 0}};
                // The next due time counts from now, not from the missed due time, so a late timer
                // fires once rather than catching up.
                if (remove) t.due = now + std::chrono::milliseconds(t.elapse);
                return true;
            }
    return false;
}

// Counts the thread as looking at its queue for as long as it exists.
struct Pumping {
    // drainUiQueue reads this count and leaves dispatching alone while the thread is inside
    // GetMessage or PeekMessage.
    explicit Pumping(ThreadQueue& q) : queue(q) {
        std::lock_guard guard(queueLock());
        ++queue.pumping;
    }
    ~Pumping() {
        std::lock_guard guard(queueLock());
        --queue.pumping;
    }
    ThreadQueue& queue;
};

bool validFilter(HWND filter) {
    return !filter || filter == kThreadOnly || IsWindow(filter);
}

// On the UI thread, looking at the queue also lets Qt turn what happened to
// the widgets into messages.
void letQtRun(const ThreadQueue& q) {
    // Runs only for the UI queue, and only once a QCoreApplication exists.
    if (q.ui && QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

// Runs sent messages first. Then, unless a GetMessage or PeekMessage on this thread is in
// progress, it dispatches posted, paint and timer messages and arms a Qt timer for the next timer
// due.
void drainUiQueue() {
    ThreadQueue& q = *currentQueue();
    handleSent(q);
    Clock::time_point next;
    {
        std::lock_guard guard(queueLock());
        if (q.pumping > 0) return; // GetMessage / PeekMessage hand them out
    }
    // A bounded batch, so that Qt keeps running even if a window never
    // validates what it paints.
    for (int i = 0; i < 64; ++i) {
        MSG msg;
        {
            std::lock_guard guard(queueLock());
            // A quit request is left in the queue for the application's own loop.
            if (!take(q, msg, nullptr, 0, 0, true, false)) break;
        }
        DispatchMessageA(&msg);
        // After the 64th message the queue is woken, so the remaining work is picked up on a later
        // pass.
        if (i == 63) {
            std::lock_guard guard(queueLock());
            q.wake(0);
        }
    }
    {
        std::lock_guard guard(queueLock());
        next = nextTimer(q);
    }
    if (next != Clock::time_point::max()) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        // One millisecond is added so the Qt timer fires after the due time. The wait is clamped
        // to the int range, so an overdue timer gives 0. The lambda wakes the queue for another
        // pass.
        QTimer::singleShot(int(std::clamp<long long>(wait.count() + 1, 0, 0x7FFFFFFF)),
                           QCoreApplication::instance(), [] {
                               std::lock_guard guard(queueLock());
                               currentQueue()->wake(0);
                           });
    }
}

void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, wchar_t character) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    // Input for an unknown window, or for a thread queue that has ended, is dropped.
    if (!w || !w->owner->alive) return;
    ThreadQueue& q = *w->owner;
    q.posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}});
    if (character && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
        // The character of a key-down is kept for TranslateMessage; past 64 waiting entries, the
        // oldest is dropped.
        q.keyChars.push_back({window, wParam, character});
        if (q.keyChars.size() > 64) q.keyChars.pop_front();
    }
    q.wake(inputBits(message));
}

// Returns false only for an unknown window. Otherwise it returns true, with result set to the
// timer id, or to 0 when the window belongs to another thread.
bool setQueueTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc, UINT_PTR& result) {
    std::lock_guard guard(queueLock());
    ThreadQueue* q = nullptr;
    if (window) {
        ClassWindow* w = classWindowLocked(window);
        if (!w) return false;
        // A window's timers run on its thread; other threads may not set them.
        if (w->owner != currentQueue()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            result = 0;
            return true;
        }
        q = w->owner.get();
    } else {
        q = currentQueue().get();
    }
    // Thread timers get an identifier of their own unless they name one of
    // the thread's timers to change.
    static UINT_PTR nextId = 0x7000;
    const auto same = [&](const QueueTimer& t) { return t.window == window && t.id == id; };
    auto found = std::find_if(q->timers.begin(), q->timers.end(), same);
    // A window timer keeps the caller's id; a thread timer keeps it only when it matches one of
    // the thread's existing timers.
    if (!window && found == q->timers.end()) id = ++nextId;
    // A period under 10 ms becomes 10, so a timer set with 0 fires every 10 ms.
    const UINT period = std::clamp<UINT>(elapse, 10u, 0x7FFFFFFFu);
    const QueueTimer timer{window, id, period, Clock::now() + std::chrono::milliseconds(period),
                           proc};
    // Resetting an existing timer restarts its period from now.
    if (found != q->timers.end())
        *found = timer;
    else
        q->timers.push_back(timer);
    q->wake(0); // a waiting thread recomputes its deadline
    result = id;
    return true;
}

// Returns false only for an unknown window; result tells whether a timer with that window and id
// was removed.
bool killQueueTimer(HWND window, UINT_PTR id, BOOL& result) {
    std::lock_guard guard(queueLock());
    ThreadQueue* q = nullptr;
    if (window) {
        ClassWindow* w = classWindowLocked(window);
        if (!w) return false;
        q = w->owner.get();
    } else {
        q = currentQueue().get();
    }
    const auto before = q->timers.size();
    q->timers.erase(
        std::remove_if(q->timers.begin(), q->timers.end(),
                       [&](const QueueTimer& t) { return t.window == window && t.id == id; }),
        q->timers.end());
    result = q->timers.size() != before;
    return true;
}

void clearUiQuit() {
    std::lock_guard guard(queueLock());
    // Drops a pending quit request on the UI queue.
    uiQueue()->quit = false;
}

} // namespace kvui

using namespace kvui;

extern "C" {

// Returns -1 for a null message or an invalid filter window, 0 when it takes WM_QUIT, and nonzero
// otherwise. Each pass runs sent messages and tries take; if nothing is found, it waits until
// input arrives or the next timer is due.
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
    if (!msg || !validFilter(window)) {
        SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadQueue& q = *currentQueue();
    // The guard lasts for the whole wait, so drainUiQueue leaves the queue to this loop.
    Pumping pumping(q);
    for (;;) {
        handleSent(q);
        Clock::time_point until;
        {
            std::lock_guard guard(queueLock());
            if (take(q, *msg, window, first, last, true)) return msg->message != WM_QUIT;
            until = nextTimer(q);
        }
        waitForInput(q, until);
    }
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
    return GetMessageA(msg, window, first, last);
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    ThreadQueue& q = *currentQueue();
    Pumping pumping(q);
    // Qt events run first, so widget input is already queued as messages before the queue is
    // examined.
    letQtRun(q);
    handleSent(q);
    std::lock_guard guard(queueLock());
    return take(q, *msg, window, first, last, remove & PM_REMOVE) ? TRUE : FALSE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    return PeekMessageA(msg, window, first, last, remove);
}

// Looks up the character that postInput recorded for the same window and key, and posts WM_CHAR or
// WM_SYSCHAR behind anything already queued. Returns TRUE for any key-down, even when no character
// was recorded.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    std::lock_guard guard(queueLock());
    ThreadQueue& q = *currentQueue();
    for (auto it = q.keyChars.begin(); it != q.keyChars.end(); ++it)
        if (it->window == msg->hwnd && it->key == msg->wParam) {
            const UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            q.posted.push_back(
                MSG{msg->hwnd, message, WPARAM(it->character), msg->lParam, msg->time, msg->pt});
            // Only the first matching entry is used and removed.
            q.keyChars.erase(it);
            q.wake(QS_KEY);
            break;
        }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback goes to that callback, not to the window, and the last argument is
    // the current tick count.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    // Class windows take the message through sendToClassWindow; other windows go through
    // SendMessageA.
    if (isClassWindow(msg->hwnd))
        return sendToClassWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    return DispatchMessageA(msg);
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto q = queueOf(threadId);
    std::lock_guard guard(queueLock());
    // An unknown or ended thread fails with ERROR_INVALID_THREAD_ID.
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    q->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}});
    q->wake(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessageA(threadId, message, wParam, lParam);
}

// The high word holds what the queue holds now and the low word what arrived since the last check
// or take, both masked by flags; the arrived bits are then cleared.
DWORD WINAPI GetQueueStatus(UINT flags) {
    ThreadQueue& q = *currentQueue();
    std::lock_guard guard(queueLock());
    const UINT now = statusBits(q) & flags;
    const UINT arrived = q.newBits & flags;
    q.newBits = 0;
    return MAKELONG(arrived, now);
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                         DWORD wakeMask, DWORD flags) {
    // One wait slot is kept for the queue's wake event, so count must stay below
    // MAXIMUM_WAIT_OBJECTS.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadQueue& q = *currentQueue();
    const auto start = Clock::now();
    const auto deadline = milliseconds == INFINITE
                              ? Clock::time_point::max()
                              : start + std::chrono::milliseconds(milliseconds);
    // With MWMO_WAITALL, all objects are waited for first with the full timeout. If they all
    // signal, the wait continues for input alone, still bounded by the deadline counted from the
    // start.
    if ((flags & MWMO_WAITALL) && count) {
        // All the objects first, then the input.
        const DWORD all = WaitForMultipleObjects(count, handles, TRUE, milliseconds);
        // A timeout or failure from the all-objects wait is returned as is.
        if (all >= WAIT_OBJECT_0 + count) return all;
        count = 0;
    }
    std::vector<HANDLE> waitOn(handles, handles + count);
    waitOn.push_back(q.wakeEvent);
    for (;;) {
        Clock::time_point until;
        {
            std::lock_guard guard(queueLock());
            // With MWMO_INPUTAVAILABLE, anything already queued counts; otherwise only what
            // arrived since the last look counts, plus due timers.
            const UINT ready = (flags & MWMO_INPUTAVAILABLE)
                                   ? statusBits(q)
                                   : q.newBits | (statusBits(q) & QS_TIMER);
            // Ready input is reported as the index just past the caller's handles.
            if (ready & wakeMask) return WAIT_OBJECT_0 + count;
            until = std::min(deadline, nextTimer(q));
        }
        const auto now = Clock::now();
        if (now >= deadline) return WAIT_TIMEOUT;
        // One millisecond is added so the wait ends after the timer is due.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        // The UI thread keeps Qt's events flowing in short slices.
        if (q.ui) {
            letQtRun(q);
            left = std::min<long long>(left, 10);
        }
        // Only a non-UI thread with no timers and no deadline waits forever.
        const DWORD ms = until == Clock::time_point::max() && !q.ui
                             ? INFINITE
                             : DWORD(std::clamp<long long>(left, 0, 0x7FFFFFFE));
        const DWORD r = WaitForMultipleObjects(count + 1, waitOn.data(), FALSE, ms);
        if (r == WAIT_FAILED) return r;
        // A signaled or abandoned caller object ends the wait. The wake event's index and a
        // timeout loop back to recheck the queue and the deadline.
        if (r < WAIT_OBJECT_0 + count) return r;
        if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count) return r;
    }
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask,
                                       waitAll ? MWMO_WAITALL : 0);
}

BOOL WINAPI WaitMessage(void) {
    // Waits without a timeout until any input bit arrives, and returns FALSE only if the wait
    // fails.
    return MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0) != WAIT_FAILED;
}

} // extern "C"
