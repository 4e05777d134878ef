/*
 * Keeps one message queue per thread. Each queue is found by thread id through a map of weak
 * pointers, and a thread_local holder owns it strongly; when a non-UI thread exits, the holder's
 * destructor ends that thread's queue. Work crosses threads as SentWork items pushed under
 * queueLock: runOn waits for the result while still handling work sent to its own thread, notify
 * does not wait, and handleSent runs items outside the lock and wakes each waiting sender. The UI
 * thread shares one queue, and waitForInput runs Qt's event loop for it rather than blocking on
 * the wake event.
 */
#include "thread_queue.h"

#include <QCoreApplication>
#include <QTimer>

#include "class_window.h"
#include "runtime.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace kvui {

namespace {

// Weak pointers keep the map from holding a queue alive, so queueOf yields null once its thread's
// holder lets go. The map is read and written only under queueLock.
std::map<DWORD, std::weak_ptr<ThreadQueue>>& queuesById() {
    static std::map<DWORD, std::weak_ptr<ThreadQueue>> all;
    return all;
}

// Atomic because wake may load it on any thread while setUiWaker stores it.
std::atomic<void (*)()> uiWaker{nullptr};

// Ends the thread's queue when the thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        // The UI queue is not ended here when its thread exits.
        if (queue && !queue->ui) endQueue(queue);
    }
};
thread_local QueueHolder holder;

} // namespace

// Ends a thread's queue: senders waiting on it get 0 and its windows go
// without their procedures (the thread that would run them is ending).
void endQueue(const std::shared_ptr<ThreadQueue>& queue) {
    // Senders and windows are moved out under the lock so that forgetWindow runs after queueLock
    // is released.
    std::deque<std::shared_ptr<SentWork>> unanswered;
    std::vector<HWND> windows;
    {
        std::lock_guard guard(queueLock());
        // Once alive is false, runOn and notify drop new work, so nothing can wait on this queue
        // again.
        queue->alive = false;
        unanswered.swap(queue->sent);
        windows.swap(queue->windows);
        queue->timers.clear();
        queue->posted.clear();
        queuesById().erase(queue->threadId);
        for (auto& work : unanswered) {
            work->done = true;
            // A waiting sender finds done set and reads the untouched result, which is 0.
            if (work->replyTo) work->replyTo->wake(0);
        }
    }
    for (HWND window : windows)
        forgetWindow(window);
}

ThreadQueue::ThreadQueue(DWORD id, bool isUi)
    : threadId(id), ui(isUi), wakeEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

ThreadQueue::~ThreadQueue() {
    CloseHandle(wakeEvent);
}

void ThreadQueue::wake(UINT bits) {
    // Kinds accumulate until the thread looks at them. The auto-reset event wakes one wait, so a
    // wake that arrives before the wait still counts.
    newBits |= bits;
    SetEvent(wakeEvent);
    if (ui)
        if (auto waker = uiWaker.load()) waker();
}

std::mutex& queueLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ThreadQueue> uiQueue() {
    // Built with thread id 0; the first currentQueue call on the UI thread fills in the real id.
    static const std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>(0, true);
    return queue;
}

const std::shared_ptr<ThreadQueue>& currentQueue() {
    if (!holder.queue) {
        const DWORD id = GetCurrentThreadId();
        if (isUiThread()) {
            holder.queue = uiQueue();
            holder.queue->threadId = id;
        } else {
            holder.queue = std::make_shared<ThreadQueue>(id, false);
        }
        std::lock_guard guard(queueLock());
        queuesById()[id] = holder.queue;
    }
    return holder.queue;
}

void adoptUiThread() {
    // A thread that looked at its queue before it made the application has
    // an ordinary queue: what it holds moves to the UI thread's.
    if (!holder.queue || holder.queue->ui) {
        currentQueue();
        return;
    }
    // Posted and sent items, timers, windows, key characters and the quit state all move to the UI
    // queue, which takes over the old queue's thread id in the map.
    const std::shared_ptr<ThreadQueue> old = holder.queue, ui = uiQueue();
    {
        std::lock_guard guard(queueLock());
        ui->threadId = old->threadId;
        ui->posted.swap(old->posted);
        ui->sent.swap(old->sent);
        ui->timers.swap(old->timers);
        ui->windows.swap(old->windows);
        ui->keyChars.swap(old->keyChars);
        ui->quit = old->quit;
        ui->quitCode = old->quitCode;
        for (HWND window : ui->windows)
            if (ClassWindow* w = classWindowLocked(window)) w->owner = ui;
        queuesById()[ui->threadId] = ui;
        // Marked dead so runOn and notify through any leftover pointer to it return at once.
        old->alive = false;
    }
    holder.queue = ui;
}

std::shared_ptr<ThreadQueue> queueOf(DWORD threadId) {
    std::lock_guard guard(queueLock());
    auto found = queuesById().find(threadId);
    return found == queuesById().end() ? nullptr : found->second.lock();
}

void setUiWaker(void (*wakeUi)()) {
    uiWaker = wakeUi;
}

bool handleSent(ThreadQueue& queue) {
    bool any = false;
    for (;;) {
        std::shared_ptr<SentWork> work;
        {
            std::lock_guard guard(queueLock());
            if (queue.sent.empty()) return any;
            work = queue.sent.front();
            queue.sent.pop_front();
        }
        any = true;
        // Runs outside the lock, since the work may send, wait or take queueLock itself. An item
        // with no function yields 0.
        const LRESULT result = work->run ? work->run() : 0;
        std::lock_guard guard(queueLock());
        work->result = result;
        work->done = true;
        if (work->replyTo) work->replyTo->wake(0);
    }
}

LRESULT runOn(const std::shared_ptr<ThreadQueue>& queue, std::function<LRESULT()> work) {
    if (!queue) return 0;
    const std::shared_ptr<ThreadQueue>& self = currentQueue();
    // On its own thread the work runs directly; queueing it and then waiting would never finish.
    if (queue == self) return work();
    auto item = std::make_shared<SentWork>();
    item->run = std::move(work);
    item->replyTo = self;
    {
        std::lock_guard guard(queueLock());
        // Checked under the same lock endQueue takes, so an item is either refused here or
        // answered by endQueue, never lost.
        if (!queue->alive) return 0;
        queue->sent.push_back(item);
        queue->wake(QS_SENDMESSAGE);
    }
    // As on the original, a thread waiting for a reply still handles what
    // is sent to it, but nothing posted and no input.
    for (;;) {
        {
            std::lock_guard guard(queueLock());
            if (item->done) return item->result;
        }
        // After handling sent work, done is checked again before sleeping. This lets two threads
        // running work on each other both make progress.
        if (handleSent(*self)) continue;
        WaitForSingleObject(self->wakeEvent, INFINITE);
    }
}

void notify(const std::shared_ptr<ThreadQueue>& queue, std::function<LRESULT()> work) {
    if (!queue) return;
    auto item = std::make_shared<SentWork>();
    item->run = std::move(work);
    std::lock_guard guard(queueLock());
    if (!queue->alive) return;
    queue->sent.push_back(item);
    queue->wake(QS_SENDMESSAGE);
}

void waitForInput(ThreadQueue& queue, Clock::time_point until) {
    const auto now = Clock::now();
    if (until <= now) return;
    // Rounds up so the wait never ends early: 20.4 ms left truncates to 20 and waits 21. The cap
    // keeps the value below INFINITE.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    const DWORD ms = until == Clock::time_point::max()
                         ? INFINITE
                         : DWORD(std::min<long long>(left + 1, 0x7FFFFFFF));
    // Other threads, and the UI thread before the Qt application exists, block on the wake event.
    if (!queue.ui || !QCoreApplication::instance()) {
        WaitForSingleObject(queue.wakeEvent, ms);
        return;
    }
    // The UI thread keeps Qt running while it waits; the queue wakes it with
    // an event of its own, a timer at the deadline.
    if (ms != INFINITE) QTimer::singleShot(int(ms), QCoreApplication::instance(), [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace kvui
