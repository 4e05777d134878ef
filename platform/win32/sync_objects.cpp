// Events, mutexes and semaphores. Names are process-local: a second create
// with the same name (of the same kind) returns the existing object with
// ERROR_ALREADY_EXISTS; a name taken by another kind is ERROR_INVALID_HANDLE.
#include "text_codec.h"
#include "waitable.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <map>
#include <string>

namespace {
struct Event : kvwin32::Waitable {
    bool manualReset = false;
    bool signalled = false;
    bool ready(DWORD) const override { return signalled; }
    void take(DWORD) override {
        if (!manualReset) signalled = false;
    }
};

// Owned by one thread at a time, recursively. A mutex whose owner ended is
// not reported as abandoned: it stays owned (see docs/win32.md).
struct Mutex : kvwin32::Waitable {
    DWORD owner = 0;
    DWORD depth = 0;
    bool ready(DWORD thread) const override { return depth == 0 || owner == thread; }
    void take(DWORD thread) override {
        owner = thread;
        ++depth;
    }
};

struct Semaphore : kvwin32::Waitable {
    LONG count = 0;
    LONG maximum = 0;
    bool ready(DWORD) const override { return count > 0; }
    void take(DWORD) override { --count; }
};

std::mutex namesLock;
std::map<std::string, std::weak_ptr<kvwin32::Waitable>> names;

// Creates the object with `init`, or returns the live one of that name.
template <typename T, typename Init> HANDLE create(LPCSTR name, Init init) {
    std::unique_lock guard(namesLock, std::defer_lock);
    if (name && *name) {
        guard.lock();
        if (auto existing = names[name].lock()) {
            if (!std::dynamic_pointer_cast<T>(existing)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE handle = kvwin32::insertHandle(existing);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    auto object = std::make_shared<T>();
    {
        std::lock_guard state(kvwin32::waitLock());
        init(*object);
    }
    if (name && *name) names[name] = object;
    HANDLE handle = kvwin32::insertHandle(std::move(object));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

std::string narrowName(LPCWSTR name) {
    return name ? kvwin32::wideToAnsi(name) : std::string();
}

// Runs `change` on the object under the wait lock; wakes waiters when it
// returns true. FALSE for an unknown handle.
template <typename T, typename Change> BOOL update(HANDLE handle, Change change) {
    auto object = kvwin32::lookupHandleAs<T>(handle);
    if (!object) return FALSE;
    bool wake;
    {
        std::lock_guard guard(kvwin32::waitLock());
        wake = change(*object);
    }
    if (wake) kvwin32::waitCondition().notify_all();
    return TRUE;
}
} // namespace

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState,
                                      LPCSTR name) {
    return create<Event>(name, [&](Event& e) {
        e.manualReset = manualReset != FALSE;
        e.signalled = initialState != FALSE;
    });
}
extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState,
                                      LPCWSTR name) {
    return CreateEventA(sa, manualReset, initialState, name ? narrowName(name).c_str() : nullptr);
}

extern "C" BOOL WINAPI SetEvent(HANDLE event) {
    return update<Event>(event, [](Event& e) { return e.signalled = true; });
}
extern "C" BOOL WINAPI ResetEvent(HANDLE event) {
    return update<Event>(event, [](Event& e) { return e.signalled = false; });
}

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    DWORD self = GetCurrentThreadId();
    return create<Mutex>(name, [&](Mutex& m) {
        if (initialOwner) m.take(self);
    });
}
extern "C" HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name) {
    return CreateMutexA(sa, initialOwner, name ? narrowName(name).c_str() : nullptr);
}

// Only the owner may release; anyone else gets ERROR_NOT_OWNER.
extern "C" BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    DWORD self = GetCurrentThreadId();
    bool owned = true;
    BOOL known = update<Mutex>(mutex, [&](Mutex& m) {
        owned = m.depth > 0 && m.owner == self;
        return owned && --m.depth == 0;
    });
    if (known && !owned) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return known;
}

extern "C" HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount,
                                          LONG maximumCount, LPCSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create<Semaphore>(name, [&](Semaphore& s) {
        s.count = initialCount;
        s.maximum = maximumCount;
    });
}
extern "C" HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES sa, LONG initialCount,
                                          LONG maximumCount, LPCWSTR name) {
    return CreateSemaphoreA(sa, initialCount, maximumCount,
                            name ? narrowName(name).c_str() : nullptr);
}

// A release past the maximum changes nothing and fails with
// ERROR_TOO_MANY_POSTS.
extern "C" BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previous) {
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool fits = true;
    BOOL known = update<Semaphore>(semaphore, [&](Semaphore& s) {
        fits = releaseCount <= s.maximum - s.count;
        if (!fits) return false;
        if (previous) *previous = s.count;
        s.count += releaseCount;
        return true;
    });
    if (known && !fits) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return known;
}
