// Automation strings: wide characters preceded by their length in bytes (a
// 32-bit count) and followed by a zero character. The pointer handed out is
// the first character, so a BSTR reads as an ordinary wide string.
#include "com_internal.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {
constexpr size_t kPrefix = sizeof(UINT);

UINT* prefixOf(BSTR text) {
    return reinterpret_cast<UINT*>(text) - 1;
}

// A string of `bytes` bytes with the terminator set and, when `source` is
// given, its contents copied in; otherwise zero-filled.
BSTR allocate(const void* source, size_t bytes) {
    if (bytes > std::numeric_limits<UINT>::max() - kPrefix - 2 * sizeof(OLECHAR)) return nullptr;
    // Rounded up to whole characters so the terminator is aligned.
    size_t body = (bytes + sizeof(OLECHAR) - 1) / sizeof(OLECHAR) * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + body + sizeof(OLECHAR)));
    if (!block) return nullptr;
    UINT length = UINT(bytes);
    std::memcpy(block, &length, kPrefix);
    if (source) std::memcpy(block + kPrefix, source, bytes);
    return reinterpret_cast<BSTR>(block + kPrefix);
}
} // namespace

extern "C" BSTR WINAPI SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return allocate(text, std::wcslen(text) * sizeof(OLECHAR));
}

extern "C" BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > std::numeric_limits<UINT>::max() / sizeof(OLECHAR)) return nullptr;
    return allocate(text, size_t(length) * sizeof(OLECHAR));
}

extern "C" BSTR WINAPI SysAllocStringByteLen(LPCSTR bytes, UINT length) {
    return allocate(bytes, length);
}

extern "C" void WINAPI SysFreeString(BSTR text) {
    if (text) std::free(prefixOf(text));
}

extern "C" UINT WINAPI SysStringByteLen(BSTR text) {
    return text ? *prefixOf(text) : 0;
}

extern "C" UINT WINAPI SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

extern "C" INT WINAPI SysReAllocString(BSTR* text, const OLECHAR* value) {
    if (!text) return FALSE;
    BSTR copy = SysAllocString(value);
    if (value && !copy) return FALSE;
    SysFreeString(*text);
    *text = copy;
    return TRUE;
}
