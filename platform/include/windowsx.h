// Message-cracker style helpers over SendMessage and the window functions.
#pragma once
#include "windows.h"

// These split WM_COMMAND's parameters into the control id (low word of wParam), the notification
// code (high word of wParam) and the control's window (lParam).
#define GET_WM_COMMAND_ID(wp, lp) LOWORD(wp)
#define GET_WM_COMMAND_HWND(wp, lp) ((HWND)(lp))
#define GET_WM_COMMAND_CMD(wp, lp) HIWORD(wp)
// The cast through short keeps negative coordinates. A low word of 0xFFFE gives -2, where LOWORD
// alone would give 65534.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// These go through SendMessage or the window-text functions, so they take the A or W form that
// UNICODE selects.
#define Button_GetCheck(hwnd) ((int)(DWORD)SendMessage((hwnd), BM_GETCHECK, 0, 0))
#define Button_SetCheck(hwnd, check)                                                               \
    ((void)SendMessage((hwnd), BM_SETCHECK, (WPARAM)(int)(check), 0))
#define Button_Enable(hwnd, enable) EnableWindow((hwnd), (enable))
#define Edit_Enable(hwnd, enable) EnableWindow((hwnd), (enable))
#define Edit_GetText(hwnd, text, max) GetWindowText((hwnd), (text), (max))
#define Edit_SetText(hwnd, text) SetWindowText((hwnd), (text))
#define Edit_GetTextLength(hwnd) GetWindowTextLength(hwnd)
#define Edit_LimitText(hwnd, max) ((void)SendMessage((hwnd), EM_LIMITTEXT, (WPARAM)(max), 0))
#define Edit_SetReadOnly(hwnd, ro)                                                                 \
    ((BOOL)SendMessage((hwnd), EM_SETREADONLY, (WPARAM)(BOOL)(ro), 0))
#define Static_SetText(hwnd, text) SetWindowText((hwnd), (text))
#define Static_GetText(hwnd, text, max) GetWindowText((hwnd), (text), (max))
