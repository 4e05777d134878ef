// Common controls: the trackbar ("msctls_trackbar32") and the up-down
// control ("msctls_updown32") beside the standard ones.
#pragma once
#include "ui/winuser.h"

#define TRACKBAR_CLASSA "msctls_trackbar32"
#define UPDOWN_CLASSA "msctls_updown32"

// Trackbar styles, messages and WM_HSCROLL/WM_VSCROLL codes.
#define TBS_AUTOTICKS 0x0001
// TBS_HORZ is 0, so a trackbar is horizontal unless TBS_VERT is set.
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_NOTICKS 0x0010
#define TBS_BOTH 0x0008
// The TBM_ and UDM_ codes lie in the WM_USER range, which only the control's own window procedure
// interprets.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
// By Win32 convention, lParam packs the minimum in the low word and the maximum in the high word,
// so each is limited to 16 bits.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
// The trackbar sends these codes in the low word of wParam of WM_HSCROLL or WM_VSCROLL to its
// parent. TB_THUMBTRACK repeats while the thumb is dragged, and TB_ENDTRACK follows the end of any
// move.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Up-down styles and messages.
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
// UDM_SETRANGE packs both limits into one 16-bit-per-half lParam; UDM_SETRANGE32 passes the
// minimum in wParam and the maximum in lParam as full 32-bit values.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

#if defined(UNICODE) && !defined(RC_INVOKED)
// UNICODE builds get wide class names; the resource compiler always sees the narrow ones.
#define TRACKBAR_CLASS L"msctls_trackbar32"
#define UPDOWN_CLASS L"msctls_updown32"
#else
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define UPDOWN_CLASS UPDOWN_CLASSA
#endif

#ifndef RC_INVOKED
typedef struct tagINITCOMMONCONTROLSEX {
    // dwSize holds sizeof(INITCOMMONCONTROLSEX), and dwICC holds ICC_ bits naming the controls
    // wanted.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_BAR_CLASSES 0x00000004
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_WIN95_CLASSES 0x000000FF
// The controls need no registration here.
extern "C" inline void InitCommonControls(void) {}
// The parameter is never read, so any flags and even a null pointer give TRUE.
extern "C" inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    return TRUE;
}
#endif
