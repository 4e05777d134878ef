// Memory block helpers and the min/max of the original windows.h.
#pragma once
#include "win32/types.h"

#include <cstring>
#include <type_traits>

#ifndef ZeroMemory
#define ZeroMemory(dest, length) std::memset((dest), 0, (length))
#endif
#ifndef CopyMemory
#define CopyMemory(dest, src, length) std::memcpy((dest), (src), (length))
#endif
#ifndef MoveMemory
#define MoveMemory(dest, src, length) std::memmove((dest), (src), (length))
#endif
#ifndef FillMemory
#define FillMemory(dest, length, fill) std::memset((dest), (fill), (length))
#endif
#ifndef SecureZeroMemory
// Volatile stores: the compiler may not drop them as dead.
inline PVOID SecureZeroMemory(PVOID dest, SIZE_T length) {
    volatile BYTE* p = static_cast<volatile BYTE*>(dest);
    while (length--)
        *p++ = 0;
    return dest;
}
#endif

// min and max are functions here, not the original's macros: a macro named
// max breaks every later standard header that says std::max (libstdc++ does
// not guard against it). Mixed argument types compare in their common type,
// as the macros' arithmetic conversions did. NOMINMAX leaves them out.
#ifndef NOMINMAX
template <typename A, typename B> constexpr std::common_type_t<A, B> min(const A& a, const B& b) {
    using T = std::common_type_t<A, B>;
    return T(b) < T(a) ? T(b) : T(a);
}
template <typename A, typename B> constexpr std::common_type_t<A, B> max(const A& a, const B& b) {
    using T = std::common_type_t<A, B>;
    return T(a) < T(b) ? T(b) : T(a);
}
#endif
