// Scoutlink: counts and names the video capture devices and the registered
// media filters, for programs that call plain exported functions with 32-bit
// integers and 8-bit text buffers (a Visual Basic "Declare" statement).
//
// The calling thread must have initialised COM; otherwise the functions
// return its negative status (CO_E_NOTINITIALIZED). Entries are numbered
// from 1 in enumeration order. The name functions take no buffer size: a
// caller passes at least SCOUTLINK_NAME_BUFFER_SIZE bytes, and no more than
// that is ever written (longer names are cut short, whole characters only,
// and always terminated).
#pragma once
#include "windows.h"

#define SCOUTLINK_NAME_BUFFER_SIZE 256

#if defined(__GNUC__) || defined(__clang__)
#define SCOUTLINK_API __attribute__((visibility("default")))
#else
#define SCOUTLINK_API
#endif

extern "C" {
// Ordinal 1: number of video input devices, or a negative status.
SCOUTLINK_API LONG WINAPI GetCaptureDeviceCount(void);
// Ordinal 2: number of registered media filters, or a negative status.
SCOUTLINK_API LONG WINAPI GetFilterCount(void);
// Ordinal 3: the index-th device's friendly name, or "No Capture Device found".
// Returns the status of reading the name (0), 1 (S_FALSE) when no name was
// delivered, or a negative status.
SCOUTLINK_API LONG WINAPI GetCaptureDeviceName(LONG index, LPSTR buffer);
// Ordinal 4: "Hello from the C DLL!" with its terminating zero when size > 21;
// otherwise the buffer is left untouched.
SCOUTLINK_API void WINAPI FillString(LPSTR buffer, ULONG size);
// Ordinal 5: the index-th filter's friendly name, or "No Capture Devices found".
SCOUTLINK_API LONG WINAPI GetFilterName(LONG index, LPSTR buffer);
}
