// The blackboard's per-process state and its two operations. The library
// takes no lock: callers in one process call it one at a time.
#include "slateshare.h"

#include <cstdio>

namespace {
HANDLE mapping = nullptr; // the block this process holds, or none
int useCount = 0;

// Load-time initialisation, once per process.
struct ModuleInit {
    ModuleInit() {
        mapping = nullptr;
        useCount = 0;
        OutputDebugStringA("\n\n\n\\n\nslateshare init\n\n\n");
    }
} const moduleInit;

void* mapWholeBlock() {
    return MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
}
} // namespace

extern "C" void* WINAPI OpenBlackboard(const char* name, int size) {
    ++useCount;
    if (mapping) return mapWholeBlock();

    OutputDebugStringA("\ncreating file mapping\n");
    mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (mapping) {
        void* view = mapWholeBlock();
        ++useCount;
        return view;
    }
    // The size is computed as the platform's 32-bit unsigned size, so no
    // requested size can overflow.
    DWORD blockSize = static_cast<DWORD>(size) + 4u;
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, blockSize, name);
    if (!mapping) return nullptr;
    return mapWholeBlock();
}

extern "C" int WINAPI CloseBlackboard(void* base) {
    if (!mapping) {
        OutputDebugStringA("\nslateshare close error\n");
        return 0;
    }
    --useCount;
    UnmapViewOfFile(base);

    char text[40];
    std::snprintf(text, sizeof text, "unmap= %i / handle %x", useCount,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(mapping)));
    OutputDebugStringA(text);

    if (useCount < 1) {
        // The handle goes back to the platform: with no other holder left, the
        // block ceases to exist and the next open creates a fresh one.
        CloseHandle(mapping);
        mapping = nullptr;
        OutputDebugStringA("\n\n\nslateshare close");
    }
    return useCount;
}
