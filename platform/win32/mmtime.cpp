// The multimedia timer services on the monotonic clock. Each timer event has
// a thread of its own that sleeps until the next due time; periodic events
// are scheduled from the first due time, so callbacks do not drift.
#include "mmsystem.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

struct TimerEvent {
    std::mutex lock;
    std::condition_variable cancelled;
    bool stop = false;
    std::thread thread;
    // A one-shot event nobody killed ends on its own.
    ~TimerEvent() {
        if (thread.joinable()) thread.detach();
    }
};

std::mutex timersLock;
std::map<UINT, std::shared_ptr<TimerEvent>> timers;
UINT nextId = 1;

void run(std::shared_ptr<TimerEvent> timer, UINT id, UINT delay, bool periodic,
         LPTIMECALLBACK callback, DWORD_PTR user) {
    auto due = Clock::now() + std::chrono::milliseconds(delay);
    std::unique_lock guard(timer->lock);
    for (;;) {
        if (timer->cancelled.wait_until(guard, due, [&] { return timer->stop; })) return;
        guard.unlock();
        callback(id, 0, user, 0, 0);
        guard.lock();
        if (!periodic) return;
        due += std::chrono::milliseconds(delay == 0 ? 1 : delay);
    }
}
} // namespace

extern "C" DWORD WINAPI timeGetTime(void) {
    return GetTickCount();
}

extern "C" MMRESULT WINAPI timeBeginPeriod(UINT period) {
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}
extern "C" MMRESULT WINAPI timeEndPeriod(UINT period) {
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

extern "C" MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    if (!caps || size < sizeof(TIMECAPS)) return MMSYSERR_INVALPARAM;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return MMSYSERR_NOERROR;
}

extern "C" UINT WINAPI timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user,
                                    UINT flags) {
    if (!callback) return 0;
    auto timer = std::make_shared<TimerEvent>();
    std::lock_guard guard(timersLock);
    UINT id = nextId++;
    bool periodic = (flags & TIME_PERIODIC) != 0;
    try {
        timer->thread = std::thread(run, timer, id, delay, periodic, callback, user);
    } catch (const std::system_error&) {
        return 0;
    }
    timers[id] = timer;
    return id;
}

// Stops the event; waits for a callback in progress unless called from it.
// A one-shot event that already fired is still killed (and its id freed).
extern "C" MMRESULT WINAPI timeKillEvent(UINT id) {
    std::shared_ptr<TimerEvent> timer;
    {
        std::lock_guard guard(timersLock);
        auto it = timers.find(id);
        if (it == timers.end()) return MMSYSERR_INVALPARAM;
        timer = it->second;
        timers.erase(it);
    }
    {
        std::lock_guard guard(timer->lock);
        timer->stop = true;
    }
    timer->cancelled.notify_all();
    if (timer->thread.get_id() == std::this_thread::get_id())
        timer->thread.detach();
    else
        timer->thread.join();
    return TIMERR_NOERROR;
}
