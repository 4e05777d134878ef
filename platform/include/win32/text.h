// Wide and 8-bit text. The "ANSI code page" is the process locale's
// character set (LC_CTYPE); characters it lacks become '?'.
#pragma once
#include "win32/types.h"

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
}
#define lstrlen lstrlenA
#define wsprintf wsprintfA
