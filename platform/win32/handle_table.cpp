#include "handle_table.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kvwin32 {
namespace {
std::mutex tableLock;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> table;
uintptr_t lastValue = 0;

uintptr_t valueOf(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle);
}
} // namespace

HANDLE insertHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard guard(tableLock);
    // Values stay below 2^32 so they print in full with "%x"; after a wrap the
    // ones still in use are skipped.
    do {
        lastValue = (lastValue + 4) & 0xFFFFFFFCu;
    } while (lastValue == 0 || table.count(lastValue));
    table.emplace(lastValue, std::move(object));
    return reinterpret_cast<HANDLE>(lastValue);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    std::lock_guard guard(tableLock);
    auto it = table.find(valueOf(handle));
    return it == table.end() ? nullptr : it->second;
}

void failInvalidHandle() {
    SetLastError(ERROR_INVALID_HANDLE);
}
} // namespace kvwin32

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
    std::shared_ptr<kvwin32::KernelObject> released;
    {
        std::lock_guard guard(kvwin32::tableLock);
        auto it = kvwin32::table.find(kvwin32::valueOf(handle));
        if (it == kvwin32::table.end()) {
            kvwin32::failInvalidHandle();
            return FALSE;
        }
        released = std::move(it->second);
        kvwin32::table.erase(it);
    }
    // The object's own clean-up (closing, unlinking) runs outside the table lock.
    released.reset();
    return TRUE;
}
