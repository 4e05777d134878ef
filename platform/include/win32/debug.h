// The debugger output channel. Texts written here are never shown to users.
// A developer sees them by setting KELVANE_DEBUG_OUTPUT to a file path (or "-"
// for standard error); tests capture them in-process with a sink.
#pragma once
#include "win32/types.h"

extern "C" {
void WINAPI OutputDebugStringA(LPCSTR text);
void WINAPI OutputDebugStringW(LPCWSTR text);
void WINAPI DebugBreak(void);
BOOL WINAPI IsDebuggerPresent(void);

// Test and tool hook: every text written to the channel (as 8-bit text) is
// also handed to the sink, on the writing thread. Null removes it.
typedef void (*KvDebugSink)(const char* text, void* context);
void KvSetDebugSink(KvDebugSink sink, void* context);
}
#ifdef UNICODE
#define OutputDebugString OutputDebugStringW
#else
#define OutputDebugString OutputDebugStringA
#endif
