// Window messages as seen below the UI layer. The media layer posts graph
// notifications with PostMessage; the UI layer installs the real poster at
// start-up. Without one, posting fails (FALSE) and nothing is delivered.
#pragma once
#include "win32/types.h"

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_QUERYDRAGICON 0x0037
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_USER 0x0400
#define WM_APP 0x8000

extern "C" {
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH carry wide text and counts; the
// text is converted on the way to and from the window.
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsWindow(HWND window);

// A message box. The UI layer installs the real one; without it the text
// goes to the debugger channel and standard error, and the answer is the
// box's default button (what Enter would have chosen).
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
typedef int (*KvMessageBoxHandler)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void KvSetMessageBoxHandler(KvMessageBoxHandler handler);

// Installed by the UI layer. Posting must be safe from any thread.
typedef BOOL (*KvMessagePoster)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef LRESULT (*KvMessageSender)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef BOOL (*KvWindowCheck)(HWND window);
void KvSetWindowBridge(KvMessagePoster post, KvMessageSender send, KvWindowCheck isWindow);
}
#ifdef UNICODE
#define PostMessage PostMessageW
#define SendMessage SendMessageW
#define MessageBox MessageBoxW
#else
#define PostMessage PostMessageA
#define SendMessage SendMessageA
#define MessageBox MessageBoxA
#endif
