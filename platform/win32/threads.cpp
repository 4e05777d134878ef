// Threads as waitable handles: the handle is signalled when the thread's
// function returns and then keeps its exit code. The thread runs detached;
// the handle (and the thread itself) keep the shared state alive.
#include "waitable.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <thread>

namespace {
struct Thread : kvwin32::Waitable {
    bool suspended = false;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    bool ready(DWORD) const override { return finished; }
};

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
} // namespace

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start,
                                      LPVOID parameter, DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<Thread>();
    state->suspended = (flags & CREATE_SUSPENDED) != 0;
    try {
        std::thread([state, start, parameter] {
            std::unique_lock guard(kvwin32::waitLock());
            state->id = GetCurrentThreadId();
            kvwin32::waitCondition().notify_all();
            kvwin32::waitCondition().wait(guard, [&] { return !state->suspended; });
            guard.unlock();
            DWORD code = start(parameter);
            guard.lock();
            state->exitCode = code;
            state->finished = true;
            guard.unlock();
            kvwin32::waitCondition().notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The id is the kernel's thread id, known once the thread runs.
    std::unique_lock guard(kvwin32::waitLock());
    kvwin32::waitCondition().wait(guard, [&] { return state->id != 0; });
    if (threadId) *threadId = state->id;
    guard.unlock();
    return kvwin32::insertHandle(state);
}

// Returns the previous suspend count (0 or 1); only CREATE_SUSPENDED threads
// can be suspended here.
extern "C" DWORD WINAPI ResumeThread(HANDLE thread) {
    auto state = kvwin32::lookupHandleAs<Thread>(thread);
    if (!state) return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard guard(kvwin32::waitLock());
        previous = state->suspended ? 1 : 0;
        state->suspended = false;
    }
    kvwin32::waitCondition().notify_all();
    return previous;
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto state = kvwin32::lookupHandleAs<Thread>(thread);
    if (!state) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(kvwin32::waitLock());
    *exitCode = state->exitCode;
    return TRUE;
}

// Priorities are remembered, not applied: normal users cannot raise a
// thread's priority on Linux, and lowering it would be irreversible.
extern "C" BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
    if (thread == kCurrentThread) return TRUE;
    auto state = kvwin32::lookupHandleAs<Thread>(thread);
    if (!state) return FALSE;
    std::lock_guard guard(kvwin32::waitLock());
    state->priority = priority;
    return TRUE;
}

extern "C" int WINAPI GetThreadPriority(HANDLE thread) {
    if (thread == kCurrentThread) return THREAD_PRIORITY_NORMAL;
    auto state = kvwin32::lookupHandleAs<Thread>(thread);
    if (!state) return 0x7FFFFFFF; // THREAD_PRIORITY_ERROR_RETURN
    std::lock_guard guard(kvwin32::waitLock());
    return state->priority;
}

// The pseudo handle of the calling thread, as on the original: a constant
// that is not in the handle table.
extern "C" HANDLE WINAPI GetCurrentThread(void) {
    return kCurrentThread;
}
