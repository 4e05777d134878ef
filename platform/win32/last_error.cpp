// The per-thread error number of the Win32 API.
#include "win32/kernel.h"

namespace {
thread_local DWORD lastError = 0;
}

extern "C" DWORD WINAPI GetLastError(void) {
    return lastError;
}
extern "C" void WINAPI SetLastError(DWORD error) {
    lastError = error;
}
