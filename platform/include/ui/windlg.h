// Dialogs driven by a dialog procedure (the Win32 way, as property pages and
// other code without the class library make them), and the per-window
// values such code keeps with SetWindowLongPtr.
#pragma once

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// SetWindowLongPtr / GetWindowLongPtr indices.
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))

extern "C" {
// A modeless dialog from the template `name` in `module` (null: the
// program's resources). The procedure sees WM_INITDIALOG with `init` as its
// lParam, then every message; FALSE from it leaves the message to the
// default handling, TRUE returns the value set with DWLP_MSGRESULT. The
// dialog lives until DestroyWindow, on it or on its parent.
HWND WINAPI CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc,
                               LPARAM init);
HWND WINAPI CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC proc,
                               LPARAM init);
// GWLP_USERDATA for any window, DWLP_USER and DWLP_MSGRESULT for dialogs;
// the other indices read as GetWindowLong does and cannot be set here.
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
}

#define CreateDialogA(module, name, parent, proc) CreateDialogParamA(module, name, parent, proc, 0)
#define CreateDialogW(module, name, parent, proc) CreateDialogParamW(module, name, parent, proc, 0)
#ifdef UNICODE
#define CreateDialogParam CreateDialogParamW
#define CreateDialog CreateDialogW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#else
#define CreateDialogParam CreateDialogParamA
#define CreateDialog CreateDialogA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#endif
