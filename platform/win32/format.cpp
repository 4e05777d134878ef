// wsprintfA/W: the Win32 formatter, on top of the C library's. Windows reads
// "%s" in the formatter's own width (wide in wsprintfW), "%S" in the other
// one, and "l" on integers as 32-bit LONG; glibc reads "%s" as narrow and "l"
// as 64-bit long. Each directive is rewritten before the C formatter sees it.
// Like the original, output stops at 1024 characters including the zero.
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
} // namespace

extern "C" int WINAPI wsprintfA(LPSTR buf, LPCSTR fmt, ...) {
    if (!buf || !fmt) return 0;
    std::string cfmt = toCFormat(fmt, false);
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buf, kMaxOutput, cfmt.c_str(), args);
    va_end(args);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return n < static_cast<int>(kMaxOutput) ? n : static_cast<int>(kMaxOutput) - 1;
}

extern "C" int WINAPI wsprintfW(LPWSTR buf, LPCWSTR fmt, ...) {
    if (!buf || !fmt) return 0;
    std::wstring cfmt = toCFormat(fmt, true);
    // vswprintf reports truncation only as -1 (and may leave the buffer
    // unterminated): format into a scratch buffer that grows until the text
    // fits, then copy what the 1024-character limit allows. -1 at every size
    // means a conversion error.
    std::wstring scratch;
    int n = -1;
    for (size_t size = kMaxOutput; n < 0 && size <= (kMaxOutput << 8); size *= 4) {
        scratch.assign(size, L'\0');
        va_list args;
        va_start(args, fmt);
        n = std::vswprintf(scratch.data(), size, cfmt.c_str(), args);
        va_end(args);
    }
    size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), kMaxOutput - 1);
    std::wmemcpy(buf, scratch.data(), length);
    buf[length] = 0;
    return static_cast<int>(length);
}
