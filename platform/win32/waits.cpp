// Waiting for kernel objects: one lock and one condition for all of them.
// A woken waiter re-checks its own objects; a state change wakes everybody,
// which is cheap at the handful of waiters a media graph has.
#include "waitable.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <chrono>
#include <vector>

namespace kvwin32 {
std::mutex& waitLock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& waitCondition() {
    static std::condition_variable changed;
    return changed;
}
} // namespace kvwin32

using kvwin32::Waitable;

namespace {
// The index of the object the wait may return now, or -1.
long readyIndex(const std::vector<std::shared_ptr<Waitable>>& objects, bool all, DWORD self) {
    for (size_t i = 0; i < objects.size(); ++i) {
        bool ready = objects[i]->ready(self);
        if (!all && ready) return static_cast<long>(i);
        if (all && !ready) return -1;
    }
    return all ? 0 : -1;
}

DWORD fail(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}
} // namespace

extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                               DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = kvwin32::lookupHandleAs<Waitable>(handles[i]);
        if (!object) return WAIT_FAILED;
        // Taking one object twice "at once" has no meaning.
        for (const auto& other : objects)
            if (waitAll && other == object) return fail(ERROR_INVALID_PARAMETER);
        objects.push_back(std::move(object));
    }
    const DWORD self = GetCurrentThreadId();
    const bool all = waitAll != FALSE;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock guard(kvwin32::waitLock());
    for (;;) {
        long index = readyIndex(objects, all, self);
        if (index >= 0) {
            if (all)
                for (auto& object : objects)
                    object->take(self);
            else
                objects[static_cast<size_t>(index)]->take(self);
            return WAIT_OBJECT_0 + static_cast<DWORD>(index);
        }
        if (milliseconds == 0) return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) {
            kvwin32::waitCondition().wait(guard);
        } else if (kvwin32::waitCondition().wait_until(guard, deadline) ==
                   std::cv_status::timeout) {
            if (readyIndex(objects, all, self) < 0) return WAIT_TIMEOUT;
        }
    }
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
