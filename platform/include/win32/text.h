// Wide and 8-bit text. The "ANSI code page" is the process locale's
// character set (LC_CTYPE); characters it lacks become '?'.
#pragma once
#include "win32/types.h"

#include <cstdarg>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

extern "C" {
// Standard contracts: cch -1 means "zero-terminated, count the zero"; a
// destination size of 0 asks for the size needed. Returns characters written
// (or needed), 0 on failure with GetLastError set.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst,
                               int cchDst);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst,
                               int cbDst, LPCSTR defaultChar, LPBOOL usedDefaultChar);
int WINAPI lstrlenA(LPCSTR s);
int WINAPI lstrlenW(LPCWSTR s);
int WINAPI wsprintfA(LPSTR buf, LPCSTR fmt, ...);
int WINAPI wsprintfW(LPWSTR buf, LPCWSTR fmt, ...);
int WINAPI wvsprintfA(LPSTR buf, LPCSTR fmt, va_list args);
int WINAPI wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args);
// The same directives into a buffer of cch characters (cch > 0): truncates,
// always terminates, returns the full length or -1 on a conversion error.
int KvFormatA(LPSTR buf, size_t cch, LPCSTR fmt, va_list args);
int KvFormatW(LPWSTR buf, size_t cch, LPCWSTR fmt, va_list args);
// The unbounded copies of the original API: the caller guarantees the room.
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
// Copies at most max - 1 characters and always terminates (max > 0).
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max);
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
// Negative, zero or positive like strcmp; null sorts before any text.
// The case-insensitive forms fold ASCII letters only.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
}
#ifdef UNICODE
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#else
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
#endif
