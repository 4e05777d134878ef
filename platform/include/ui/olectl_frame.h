// The modal property frame: one tab per property page, with OK, Cancel and
// Apply. Each page class is created with CoCreateInstance, given a page site
// and the objects, and activated inside the tab's window (an HWND of the
// framework, usable with CWnd::FromHandle). Apply calls IPropertyPage::Apply
// on every page; OK applies and closes; Cancel closes without applying.
// Apply is enabled once a page reports PROPPAGESTATUS_DIRTY. Pages that
// cannot be created are left out; with no page at all the call returns the
// creation error without showing anything.
#pragma once
#include "olectl.h"
#include "ocidl.h"

#define ID_APPLY_NOW 0x3021

extern "C" HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                                 ULONG objectCount, LPUNKNOWN* objects,
                                                 ULONG pageCount, LPCLSID pages, LCID locale,
                                                 DWORD reserved, LPVOID reserved2);
