// Text for status codes: what a program shows its user when a graph call
// fails. Returns the number of characters written, without the terminator;
// 0 when the code has no text or the buffer is null or empty. The text is
// cut to fit MaxLen characters including the terminator.
#pragma once
#include "windows.h"

extern "C" {
DWORD WINAPI AMGetErrorTextA(HRESULT hr, LPSTR pbuffer, DWORD MaxLen);
DWORD WINAPI AMGetErrorTextW(HRESULT hr, LPWSTR pbuffer, DWORD MaxLen);
}

#ifdef UNICODE
#define AMGetErrorText AMGetErrorTextW
#else
#define AMGetErrorText AMGetErrorTextA
#endif
