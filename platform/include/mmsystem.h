// Multimedia services: the millisecond clock, timer events and the FOURCC
// helpers. Implemented in kvwin32 on the monotonic clock.
#pragma once
#include "windows.h"
#include "mmreg.h"

typedef UINT MMRESULT;
typedef DWORD FOURCC;
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALPARAM 11
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_KILL_SYNCHRONOUS 0x0100

#ifndef MAKEFOURCC
#define MAKEFOURCC(a, b, c, d)                                                                     \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) |                       \
     ((DWORD)(BYTE)(d) << 24))
#endif
#define mmioFOURCC(a, b, c, d) MAKEFOURCC(a, b, c, d)

typedef void(CALLBACK* LPTIMECALLBACK)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                                       DWORD_PTR dw2);
typedef struct timecaps_tag {
    UINT wPeriodMin;
    UINT wPeriodMax;
} TIMECAPS, *LPTIMECAPS;

extern "C" {
// Milliseconds of the monotonic clock; wraps after 2^32 ms like the original.
DWORD WINAPI timeGetTime(void);
// The clock already has millisecond resolution: these only check the period.
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);
MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size);
// Runs the callback on a timer thread after `delay` ms (periodically with
// TIME_PERIODIC). Returns the timer id, 0 on failure. timeKillEvent waits for a
// running callback to finish unless called from the callback itself.
UINT WINAPI timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                         UINT flags);
MMRESULT WINAPI timeKillEvent(UINT id);
}
