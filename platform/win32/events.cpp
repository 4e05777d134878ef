// Events and waits. Events are process-local: a name only makes a second
// CreateEvent in this process return the same event (ERROR_ALREADY_EXISTS).
#include "handle_table.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace {
// signalled changes only under lock; a successful wait clears it unless manualReset is set.
struct Event : kvwin32::KernelObject {
    std::mutex lock;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
};

std::mutex namesLock;
// Weak references: an event gone from every handle leaves an expired entry, and the next
// CreateEvent with its name makes a new event.
std::map<std::string, std::weak_ptr<Event>> namedEvents;

bool setState(HANDLE handle, bool signalled) {
    auto event = kvwin32::lookupHandleAs<Event>(handle);
    if (!event) return false;
    {
        std::lock_guard guard(event->lock);
        event->signalled = signalled;
    }
    // Only setting wakes waiters; a reset leaves them waiting.
    if (signalled) event->changed.notify_all();
    return true;
}
} // namespace

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState,
                                      LPCSTR name) {
    // When a name is given, namesLock is held from the lookup to the registration, so two callers
    // with one name get one event.
    std::unique_lock guard(namesLock, std::defer_lock);
    if (name && *name) {
        guard.lock();
        if (auto existing = namedEvents[name].lock()) {
            // A second creation ignores manualReset and initialState and shares the first event's
            // settings and state.
            HANDLE handle = kvwin32::insertHandle(existing);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    auto event = std::make_shared<Event>();
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    if (name && *name) namedEvents[name] = event;
    HANDLE handle = kvwin32::insertHandle(std::move(event));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

extern "C" BOOL WINAPI SetEvent(HANDLE event) {
    return setState(event, true);
}
extern "C" BOOL WINAPI ResetEvent(HANDLE event) {
    return setState(event, false);
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto event = kvwin32::lookupHandleAs<Event>(handle);
    if (!event) return WAIT_FAILED;
    std::unique_lock guard(event->lock);
    auto isSet = [&] { return event->signalled; };
    if (milliseconds == INFINITE) {
        event->changed.wait(guard, isSet);
    } else if (!event->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), isSet)) {
        return WAIT_TIMEOUT;
    }
    // An auto-reset event is cleared by the waiter that returns, under lock, so one SetEvent
    // releases one waiter; others woken by notify_all find it clear and wait on.
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}
