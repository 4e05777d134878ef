// Kernel services: handles, named shared memory, modules, processes, time.
#pragma once
#include "win32/types.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0xF001F
#define WAIT_OBJECT_0 0
#define WAIT_TIMEOUT 258
#define WAIT_FAILED 0xFFFFFFFFu
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#define DLL_PROCESS_DETACH 0

extern "C" {
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
BOOL WINAPI CloseHandle(HANDLE handle);

// Named shared memory. A mapping "backed by the paging file" is created with
// hFile == INVALID_HANDLE_VALUE; names live in a per-user namespace.
HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect,
                                 DWORD maxSizeHigh, DWORD maxSizeLow, LPCSTR name);
HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                            SIZE_T bytes);
BOOL WINAPI UnmapViewOfFile(LPCVOID base);
// The file that a mapping name maps to in this user's private folder of
// named objects; returns its length, 0 on failure.
DWORD KvSharedMemoryObjectName(LPCSTR name, LPSTR buffer, DWORD size);
// Removes a named object at once, whoever still holds it (tests' clean-up
// after a crash; holders keep their views).
BOOL KvUnlinkSharedMemory(LPCSTR name);

// Modules (shared libraries).
HMODULE WINAPI LoadLibraryA(LPCSTR path);
HMODULE WINAPI LoadLibraryW(LPCWSTR path);
BOOL WINAPI FreeLibrary(HMODULE module);
void* WINAPI GetProcAddress(HMODULE module, LPCSTR name);
// Null module: the main program. Returns characters written, 0 on failure.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
// The module (shared object or program) that contains an address.
HMODULE KvModuleFromAddress(const void* address);
// The dynamic loader's text for the calling thread's last failed LoadLibrary
// (empty when there is none), for tools that explain a failure.
LPCSTR KvLastLoaderError(void);

DWORD WINAPI GetCurrentProcessId(void);
DWORD WINAPI GetCurrentThreadId(void);
void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetTickCount(void);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Events and waits, for code written against the Win32 synchronisation API.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState,
                           LPCSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);

LONG WINAPI InterlockedIncrement(LONG volatile* value);
LONG WINAPI InterlockedDecrement(LONG volatile* value);
LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value);
}
#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA
#define LoadLibrary LoadLibraryA
#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
#define CreateEvent CreateEventA
