// Bounded string functions. Every function takes the destination's size,
// never writes past it and leaves the destination terminated:
//   S_OK                           the whole text fitted;
//   STRSAFE_E_INSUFFICIENT_BUFFER  the text was cut to fit (it is still
//                                  terminated and holds as much as fitted);
//   STRSAFE_E_INVALID_PARAMETER    a size of 0 or above STRSAFE_MAX_CCH, or a
//                                  destination to append to that is not
//                                  terminated within its size. With a usable
//                                  size the destination is left empty (an
//                                  append leaves it as it was).
// Header-only apart from the formatter, so the TCHAR choice of the including
// module decides the generic names and nothing of it enters a library.
#pragma once
#include "windows.h"

#include <cstdarg>

// The largest value an int holds. validSize rejects larger sizes, which keeps every count within
// what printfV's int result can report.
#define STRSAFE_MAX_CCH 2147483647
// Both codes have the high bit set, so FAILED() is true for a cut text as well; a caller that
// accepts cut text must compare against STRSAFE_E_INSUFFICIENT_BUFFER itself.
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026L)

namespace kv::strsafe {

// Stops at max without reading s[max], so an unterminated buffer can be measured within its size;
// for example, length("abc", 2) is 2.
template <typename Char> size_t length(const Char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

// Copies up to `count` characters of src behind the `used` characters dst
// already holds.
template <typename Char>
HRESULT place(Char* dst, size_t cch, size_t used, const Char* src, size_t count) {
    // One slot stays free for the terminator. This needs used < cch, because used == cch would
    // wrap the unsigned subtraction.
    size_t room = cch - used - 1;
    // Reads at most room + 1 characters, enough to tell a source that fits exactly from one that
    // is too long without scanning all of it. Example: cch 5, used 2, src "abc" gives room 2 and n
    // 3, which is cut to 2, so dst becomes "ab" plus a terminator and the result is INSUFFICIENT.
    size_t n = length(src, count < room + 1 ? count : room + 1);
    bool cut = n > room;
    if (cut) n = room;
    for (size_t i = 0; i < n; ++i)
        dst[used + i] = src[i];
    // Terminates even when nothing was copied, so an empty source still leaves a valid string.
    dst[used + n] = 0;
    return cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

template <typename Char> bool validSize(Char* dst, size_t cch) {
    // A null dst counts as an invalid size, so neither caller dereferences it.
    if (cch == 0 || cch > STRSAFE_MAX_CCH || !dst) return false;
    return true;
}

template <typename Char> HRESULT copyN(Char* dst, size_t cch, const Char* src, size_t count) {
    if (!validSize(dst, cch)) {
        if (dst && cch && cch <= STRSAFE_MAX_CCH) dst[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    static constexpr Char empty[1] = {};
    // A null source copies as an empty string and returns S_OK.
    if (!src) src = empty;
    return place(dst, cch, 0, src, count);
}

template <typename Char> HRESULT catN(Char* dst, size_t cch, const Char* src, size_t count) {
    if (!validSize(dst, cch)) return STRSAFE_E_INVALID_PARAMETER;
    // Counting stops at cch, so a destination with no terminator inside its size gives used ==
    // cch.
    size_t used = length(dst, cch);
    // Rejected before place, whose room calculation needs used < cch; the destination is left as
    // it was.
    if (used == cch) return STRSAFE_E_INVALID_PARAMETER;
    // Appending a null source changes nothing and still succeeds.
    if (!src) return S_OK;
    return place(dst, cch, used, src, count);
}

// Overloads pick the formatter by character width, so the printfV template compiles for both char
// and wchar_t.
inline int formatV(char* dst, size_t cch, const char* fmt, va_list args) {
    return KvFormatA(dst, cch, fmt, args);
}
inline int formatV(wchar_t* dst, size_t cch, const wchar_t* fmt, va_list args) {
    return KvFormatW(dst, cch, fmt, args);
}

template <typename Char> HRESULT printfV(Char* dst, size_t cch, const Char* fmt, va_list args) {
    if (!validSize(dst, cch) || !fmt) {
        // Reached with a usable size only when fmt is null; the destination is then emptied.
        if (dst && cch && cch <= STRSAFE_MAX_CCH) dst[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    int n = formatV(dst, cch, fmt, args);
    // printfV treats a negative formatter result as failure.
    if (n < 0) return STRSAFE_E_INVALID_PARAMETER;
    // A result of cch or more counts as cut. For example, with cch 8, a result of 10 gives
    // INSUFFICIENT and a result of 7 gives S_OK, since 7 characters plus the terminator fit.
    return static_cast<size_t>(n) >= cch ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

template <typename Char> HRESULT lengthOf(const Char* s, size_t max, size_t* out) {
    // Neither a null string nor a max above STRSAFE_MAX_CCH is scanned.
    size_t n = s && max <= STRSAFE_MAX_CCH ? length(s, max) : max;
    // Succeeds only when a terminator lies before max. For example, "abc" with max 3 gives n 3,
    // which is not below 3, so the result is INVALID_PARAMETER; with max 4 the result is S_OK and
    // 3.
    bool ok = s && max <= STRSAFE_MAX_CCH && n < max;
    // On failure the reported length is 0, never a partial count.
    if (out) *out = ok ? n : 0;
    return ok ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

} // namespace kv::strsafe

// The generic forms for both character widths; Cb sizes are in bytes.
#define KV_STRSAFE_FORMS(A, Char)                                                                  \
    inline HRESULT StringCchCopy##A(Char* d, size_t cch, const Char* s) {                          \
        return kv::strsafe::copyN(d, cch, s, STRSAFE_MAX_CCH);                                     \
    }                                                                                              \
    inline HRESULT StringCbCopy##A(Char* d, size_t cb, const Char* s) {                            \
        return kv::strsafe::copyN(d, cb / sizeof(Char), s, STRSAFE_MAX_CCH);                       \
    }                                                                                              \
    inline HRESULT StringCchCopyN##A(Char* d, size_t cch, const Char* s, size_t n) {               \
        return kv::strsafe::copyN(d, cch, s, n);                                                   \
    }                                                                                              \
    inline HRESULT StringCbCopyN##A(Char* d, size_t cb, const Char* s, size_t cbSrc) {             \
        return kv::strsafe::copyN(d, cb / sizeof(Char), s, cbSrc / sizeof(Char));                  \
    }                                                                                              \
    inline HRESULT StringCchCat##A(Char* d, size_t cch, const Char* s) {                           \
        return kv::strsafe::catN(d, cch, s, STRSAFE_MAX_CCH);                                      \
    }                                                                                              \
    inline HRESULT StringCbCat##A(Char* d, size_t cb, const Char* s) {                             \
        return kv::strsafe::catN(d, cb / sizeof(Char), s, STRSAFE_MAX_CCH);                        \
    }                                                                                              \
    inline HRESULT StringCchCatN##A(Char* d, size_t cch, const Char* s, size_t n) {                \
        return kv::strsafe::catN(d, cch, s, n);                                                    \
    }                                                                                              \
    inline HRESULT StringCchVPrintf##A(Char* d, size_t cch, const Char* f, va_list a) {            \
        return kv::strsafe::printfV(d, cch, f, a);                                                 \
    }                                                                                              \
    inline HRESULT StringCchPrintf##A(Char* d, size_t cch, const Char* f, ...) {                   \
        va_list a;                                                                                 \
        va_start(a, f);                                                                            \
        HRESULT hr = kv::strsafe::printfV(d, cch, f, a);                                           \
        va_end(a);                                                                                 \
        return hr;                                                                                 \
    }                                                                                              \
    inline HRESULT StringCbPrintf##A(Char* d, size_t cb, const Char* f, ...) {                     \
        va_list a;                                                                                 \
        va_start(a, f);                                                                            \
        HRESULT hr = kv::strsafe::printfV(d, cb / sizeof(Char), f, a);                             \
        va_end(a);                                                                                 \
        return hr;                                                                                 \
    }                                                                                              \
    inline HRESULT StringCchLength##A(const Char* s, size_t max, size_t* n) {                      \
        return kv::strsafe::lengthOf(s, max, n);                                                   \
    }                                                                                              \
    inline HRESULT StringCbLength##A(const Char* s, size_t maxBytes, size_t* bytes) {              \
        size_t n = 0;                                                                              \
        HRESULT hr = kv::strsafe::lengthOf(s, maxBytes / sizeof(Char), &n);                        \
        if (bytes) *bytes = n * sizeof(Char);                                                      \
        return hr;                                                                                 \
    }

// Cb forms divide byte sizes by the character size and round down, so 9 bytes of wchar_t become 4
// characters. StringCbLength multiplies the count back into bytes.
KV_STRSAFE_FORMS(A, char)
KV_STRSAFE_FORMS(W, wchar_t)
#undef KV_STRSAFE_FORMS

#ifdef UNICODE
#define KV_STRSAFE_T(name) name##W
#else
#define KV_STRSAFE_T(name) name##A
#endif
#define StringCchCopy KV_STRSAFE_T(StringCchCopy)
#define StringCbCopy KV_STRSAFE_T(StringCbCopy)
#define StringCchCopyN KV_STRSAFE_T(StringCchCopyN)
#define StringCbCopyN KV_STRSAFE_T(StringCbCopyN)
#define StringCchCat KV_STRSAFE_T(StringCchCat)
#define StringCbCat KV_STRSAFE_T(StringCbCat)
#define StringCchCatN KV_STRSAFE_T(StringCchCatN)
#define StringCchPrintf KV_STRSAFE_T(StringCchPrintf)
#define StringCbPrintf KV_STRSAFE_T(StringCbPrintf)
#define StringCchVPrintf KV_STRSAFE_T(StringCchVPrintf)
#define StringCchLength KV_STRSAFE_T(StringCchLength)
#define StringCbLength KV_STRSAFE_T(StringCbLength)
