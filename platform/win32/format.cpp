// wsprintfA/W: the Win32 formatter, on top of the C library's. Windows reads
// "%s" in the formatter's own width (wide in wsprintfW), "%S" in the other
// one, and "l" on integers as 32-bit LONG; glibc reads "%s" as narrow and "l"
// as 64-bit long. Each directive is rewritten before the C formatter sees it.
// Like the original, wsprintf output stops at 1024 characters including the
// zero; the bounded KvFormat (strsafe's printf) has no limit but the buffer.
#include "win32/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {
constexpr size_t kMaxOutput = 1024;

template <typename Char> std::basic_string<Char> toCFormat(const Char* fmt, bool wideCaller) {
    std::basic_string<Char> out;
    for (const Char* p = fmt; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        while (*p && std::char_traits<char>::find("-+ #0", 5, static_cast<char>(*p)))
            out += *p++;
        while ((*p >= '0' && *p <= '9') || *p == '.' || *p == '*')
            out += *p++;
        // Size prefix: 'l' = 32-bit or wide text, 'h' = 16-bit or narrow text,
        // "I64" = 64-bit, "I32" = 32-bit, "I" = pointer-sized.
        char size = 0;
        if (*p == 'l' || *p == 'h' || *p == 'w') {
            size = *p == 'h' ? 'h' : 'l';
            ++p;
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            size = '8';
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (*p == 'I') {
            size = 'z';
            ++p;
        }
        Char conv = *p;
        if (!conv) break;
        ++p;
        bool text = conv == 's' || conv == 'S' || conv == 'c' || conv == 'C';
        if (text) {
            bool upper = conv == 'S' || conv == 'C';
            bool wide = size == 'l' ? true : size == 'h' ? false : (wideCaller != upper);
            if (wide) out += 'l';
            out += (conv == 's' || conv == 'S') ? Char('s') : Char('c');
            continue;
        }
        if (size == '8') out += {Char('l'), Char('l')};
        if (size == 'z') out += 'z';
        if (size == 'h' && conv != 'p') out += 'h';
        out += conv;
    }
    return out;
}

// Formats into buf (room for cch characters, cch > 0), truncating and always
// terminating. Returns the length of the whole text, or -1 when a conversion
// fails (buf is then empty).
int format(char* buf, size_t cch, const char* fmt, va_list args) {
    std::string cfmt = toCFormat(fmt, false);
    int n = std::vsnprintf(buf, cch, cfmt.c_str(), args);
    if (n < 0) buf[0] = 0;
    return n;
}

int format(wchar_t* buf, size_t cch, const wchar_t* fmt, va_list args) {
    std::wstring cfmt = toCFormat(fmt, true);
    // vswprintf reports truncation only as -1 (and may leave the buffer
    // unterminated): format into a scratch buffer that grows until the text
    // fits, then copy what the caller has room for. -1 at every size means a
    // conversion error.
    std::wstring scratch;
    int n = -1;
    for (size_t size = std::max(cch, kMaxOutput); n < 0 && size <= (cch + kMaxOutput) << 8;
         size *= 4) {
        scratch.assign(size, L'\0');
        va_list copy;
        va_copy(copy, args);
        n = std::vswprintf(scratch.data(), size, cfmt.c_str(), copy);
        va_end(copy);
    }
    size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), cch - 1);
    std::wmemcpy(buf, scratch.data(), length);
    buf[length] = 0;
    return n;
}

// The original's 1024-character limit: the result is what was written.
template <typename Char> int formatLimited(Char* buf, const Char* fmt, va_list args) {
    if (!buf || !fmt) return 0;
    int n = format(buf, kMaxOutput, fmt, args);
    return n < 0 ? 0 : std::min(n, static_cast<int>(kMaxOutput) - 1);
}
} // namespace

extern "C" int KvFormatA(LPSTR buf, size_t cch, LPCSTR fmt, va_list args) {
    return format(buf, cch, fmt, args);
}
extern "C" int KvFormatW(LPWSTR buf, size_t cch, LPCWSTR fmt, va_list args) {
    return format(buf, cch, fmt, args);
}

extern "C" int WINAPI wvsprintfA(LPSTR buf, LPCSTR fmt, va_list args) {
    return formatLimited(buf, fmt, args);
}
extern "C" int WINAPI wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args) {
    return formatLimited(buf, fmt, args);
}

extern "C" int WINAPI wsprintfA(LPSTR buf, LPCSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = formatLimited(buf, fmt, args);
    va_end(args);
    return n;
}

extern "C" int WINAPI wsprintfW(LPWSTR buf, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = formatLimited(buf, fmt, args);
    va_end(args);
    return n;
}
