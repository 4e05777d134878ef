// Kernel objects a thread can wait for. All of them keep their state under
// one process-wide lock, so a wait for several objects sees them at a single
// instant and can take all of them together (WaitForMultipleObjects with
// waitAll) without a lock order between objects.
#pragma once
#include "handle_table.h"

#include <condition_variable>
#include <mutex>

namespace kvwin32 {

struct Waitable : KernelObject {
    // Both called with waitLock() held. `thread` is the waiting thread's id.
    virtual bool ready(DWORD thread) const = 0;
    // The effect of a successful wait (auto-reset, a count, ownership).
    virtual void take(DWORD thread) { (void)thread; }
};

std::mutex& waitLock();
// Notified (notify_all) after an object became ready; waiters re-check.
std::condition_variable& waitCondition();

} // namespace kvwin32
