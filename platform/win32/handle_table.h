// The process's kernel handles. A HANDLE is a small number (a multiple of 4,
// never reused while the process lives) naming a shared kernel object; the
// object lives while a handle or some other holder (a view) references it.
#pragma once
#include "win32/types.h"

#include <memory>

namespace kvwin32 {
struct KernelObject {
    virtual ~KernelObject() = default;
};

HANDLE insertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

void failInvalidHandle();

// Sets ERROR_INVALID_HANDLE when the handle is unknown or of another kind.
template <typename T> std::shared_ptr<T> lookupHandleAs(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(lookupHandle(handle));
    if (!object) failInvalidHandle();
    return object;
}
} // namespace kvwin32
