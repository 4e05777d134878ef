// Wide <-> 8-bit text. The 8-bit side is either UTF-8 (CP_UTF8) or the
// calling thread's locale character set (every other code page): the process
// decides which by calling setlocale/uselocale; the library never changes it.
// In the default "C" locale only ASCII is representable.
#include "text_codec.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/text.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>
#include <type_traits>

namespace {
constexpr wchar_t kReplacement = 0xFFFD;

// True for Unicode scalar values: code points up to 0x10FFFF outside the surrogate range
// 0xD800–0xDFFF, which UTF-8 may not carry.
bool isScalar(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence starting at text[i]; advances i. Malformed or
// overlong input gives nullopt and advances past the first byte only.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& i) {
    auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    // The lead byte's high bits give the count of continuation bytes; a byte 0x80–0xBF cannot
    // start a sequence and gets -1.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // Leads above 0xF4 would start values past 0x10FFFF, and a sequence cut off by the end of the
    // text also fails; on any failure i has moved past the lead only, so decoding resumes at the
    // next byte.
    if (extra < 0 || lead > 0xF4 || i + extra > text.size()) return std::nullopt;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. Example: C3 A9 gives 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms and encoded surrogates. For example, C0 80 decodes to 0, which is
    // below the two-byte minimum 0x80, and ED A0 80 decodes to a surrogate.
    if (c < kMin[extra] || !isScalar(c)) return std::nullopt;
    i += extra;
    return c;
}

void encodeUtf8(char32_t c, std::string& out) {
    // Surrogates and values past 0x10FFFF are written as U+FFFD, so the bytes produced are
    // well-formed UTF-8.
    if (!isScalar(c)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes 8-bit text; returns false on the first invalid sequence when
// `strict`, otherwise substitutes U+FFFD.
bool decode(bool utf8, std::string_view text, bool strict, std::wstring& out) {
    if (utf8) {
        for (size_t i = 0; i < text.size();) {
            auto c = decodeUtf8(text, i);
            if (!c && strict) return false;
            // In lenient mode each malformed lead byte yields one U+FFFD, and the bytes after it
            // are then decoded on their own.
            out += c ? static_cast<wchar_t>(*c) : kReplacement;
        }
        return true;
    }
    // mbrtowc follows the calling thread's LC_CTYPE locale; the state carries the shift state from
    // one character to the next in a stateful encoding.
    std::mbstate_t state{};
    for (size_t i = 0; i < text.size();) {
        wchar_t c = 0;
        size_t n = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        if (n == 0) n = 1; // an embedded zero converts like any other character
        // -1 is an invalid sequence and -2 an incomplete one at the end of the text; each replaces
        // one byte and restarts from a clean state.
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            if (strict) return false;
            state = {};
            c = kReplacement;
            n = 1;
        }
        out += c;
        i += n;
    }
    return true;
}

// Encodes wide text; unrepresentable characters become `fallback`.
void encode(bool utf8, std::wstring_view text, std::string_view fallback, std::string& out,
            bool& usedFallback) {
    for (wchar_t c : text) {
        if (utf8) {
            encodeUtf8(static_cast<char32_t>(c), out);
            continue;
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        size_t n = std::wcrtomb(bytes, c, &state);
        // wcrtomb returns -1 for a character the locale cannot represent; in the "C" locale that
        // is every character outside ASCII.
        if (n == static_cast<size_t>(-1)) {
            out += fallback;
            usedFallback = true;
        } else {
            out.append(bytes, n);
        }
    }
}

bool isUtf8(UINT codePage) {
    return codePage == CP_UTF8;
}
bool isKnown(UINT codePage) {
    return codePage == CP_UTF8 || codePage == CP_ACP || codePage == CP_OEMCP ||
           codePage == CP_THREAD_ACP;
}

// The size-query / copy contract shared by both directions.
template <typename Char> int deliver(const std::basic_string<Char>& result, Char* dst, int cchDst) {
    // A zero capacity is the size query: the needed count is returned and dst is not touched, so
    // dst may be null.
    if (cchDst == 0) return static_cast<int>(result.size());
    // A buffer that is too small receives nothing at all, not a truncated prefix.
    if (result.size() > static_cast<size_t>(cchDst)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // No terminator is added; one is copied only if the source length included it, as the -1
    // length form does.
    std::memcpy(dst, result.data(), result.size() * sizeof(Char));
    return static_cast<int>(result.size());
}
} // namespace

namespace kvwin32 {
std::string wideToUtf8(std::wstring_view text) {
    std::string out;
    bool unused = false;
    encode(true, text, "?", out, unused);
    return out;
}
std::wstring utf8ToWide(std::string_view text) {
    std::wstring out;
    decode(true, text, false, out);
    return out;
}
std::string wideToAnsi(std::wstring_view text) {
    std::string out;
    bool unused = false;
    encode(false, text, "?", out, unused);
    return out;
}
std::wstring ansiToWide(std::string_view text) {
    std::wstring out;
    decode(false, text, false, out);
    return out;
}
} // namespace kvwin32

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc,
                                          LPWSTR dst, int cchDst) {
    // A cbSrc of -1 means zero-terminated input; 0 and other negatives are rejected, as is a
    // nonzero capacity without a buffer.
    if (!src || cbSrc == 0 || cbSrc < -1 || cchDst < 0 || (cchDst > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!isKnown(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminating zero is counted and decoded, so for "ab" the returned count is 3.
    size_t length = cbSrc == -1 ? std::strlen(src) + 1 : static_cast<size_t>(cbSrc);
    std::wstring result;
    // Of the flags, only MB_ERR_INVALID_CHARS changes the result: the first bad sequence then
    // fails the call instead of becoming U+FFFD.
    if (!decode(isUtf8(codePage), {src, length}, (flags & MB_ERR_INVALID_CHARS) != 0, result)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return deliver(result, dst, cchDst);
}

// Conversion flags are not read. For CP_UTF8, a default character or a used-default flag is
// rejected, as the UTF-8 encoder never needs a fallback.
extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int cchSrc, LPSTR dst,
                                          int cbDst, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    bool utf8 = isUtf8(codePage);
    if (!src || cchSrc == 0 || cchSrc < -1 || cbDst < 0 || (cbDst > 0 && !dst) ||
        !isKnown(codePage) || (utf8 && (defaultChar || usedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = cchSrc == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(cchSrc);
    // Only the first byte of defaultChar is used; a null or empty one falls back to "?".
    std::string_view fallback =
        defaultChar && *defaultChar ? std::string_view(defaultChar, 1) : std::string_view("?");
    std::string result;
    bool usedFallback = false;
    encode(utf8, {src, length}, fallback, result, usedFallback);
    // Set before the buffer check, so it is reported even for a size query or a buffer that is too
    // small.
    if (usedDefaultChar) *usedDefaultChar = usedFallback ? TRUE : FALSE;
    return deliver(result, dst, cbDst);
}

extern "C" int WINAPI lstrlenA(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}
extern "C" int WINAPI lstrlenW(LPCWSTR s) {
    return s ? static_cast<int>(std::wcslen(s)) : 0;
}

namespace {
template <typename Char> Char* copyText(Char* dst, const Char* src) {
    // Copies every character up to and including the terminator and returns the start of dst; a
    // null on either side returns nullptr without writing.
    if (!dst || !src) return nullptr;
    Char* out = dst;
    while ((*out++ = *src++))
        ;
    return dst;
}

template <typename Char> Char* copyBounded(Char* dst, const Char* src, int max) {
    // max counts the terminator. A zero or negative max returns nullptr and writes nothing; a null
    // src with a positive max stores an empty string in dst.
    if (!dst || !src || max <= 0) return max > 0 && dst ? (*dst = 0, dst) : nullptr;
    int i = 0;
    // Example: max 4 with src "hello" gives "hel" plus a terminator; max 1 gives an empty string.
    for (; i < max - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

template <typename Char> Char* append(Char* dst, const Char* src) {
    if (!dst || !src) return nullptr;
    Char* end = dst;
    while (*end)
        ++end;
    copyText(end, src);
    return dst;
}

template <typename Char> Char lowerAscii(Char c) {
    // Only A–Z fold, so the case-insensitive comparisons ignore case for ASCII letters alone;
    // other code units compare as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char> int compare(const Char* a, const Char* b, bool fold) {
    // A null string sorts before any non-null one; two nulls compare equal.
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    for (;; ++a, ++b) {
        auto ca = fold ? lowerAscii(*a) : *a, cb = fold ? lowerAscii(*b) : *b;
        using U = std::make_unsigned_t<Char>;
        // Units compare as unsigned, so bytes 0x80 and above sort after ASCII; the result is -1, 0
        // or 1, never a difference.
        if (ca != cb) return static_cast<U>(ca) < static_cast<U>(cb) ? -1 : 1;
        if (!ca) return 0;
    }
}
} // namespace

extern "C" LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
    return copyText(dst, src);
}
extern "C" LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
    return copyText(dst, src);
}
extern "C" LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) {
    return copyBounded(dst, src, max);
}
extern "C" LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
    return copyBounded(dst, src, max);
}
extern "C" LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
    return append(dst, src);
}
extern "C" LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
    return append(dst, src);
}
extern "C" int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    return compare(a, b, false);
}
extern "C" int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
    return compare(a, b, false);
}
extern "C" int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    return compare(a, b, true);
}
extern "C" int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    return compare(a, b, true);
}
