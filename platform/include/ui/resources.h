// Resources linked into a module by the resource compiler (kvrc), looked up
// by type and name the Win32 way. Each module (program or shared library)
// carries its own table and registers it when it is loaded, so a lookup names
// the module it searches; a null module means the main program.
//
// Names and types are numbers (MAKEINTRESOURCE) or texts, compared without
// regard to case; "#123" is the number 123. What LockResource returns:
//   RT_DIALOG      a KvDialogData (ui/resource_data.h)
//   RT_MENU        a KvMenuData
//   RT_GROUP_ICON  the bytes of the .ico file
//   RT_STRING      one string per id, as 8-bit text with a terminating zero
//                  (SizeofResource excludes it); use LoadString
//   RT_VERSION     "Key=Value" lines (see docs/ui.md)
//   other types    the bytes of the referenced file, or of the inline data
#pragma once
#include "ui/winuser.h"
#include "ui/resource_data.h"

extern "C" {
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
BOOL WINAPI FreeResource(HGLOBAL data);

// The first module holding the resource: the main program first, then the
// other modules in load order. Null when none has it.
HMODULE KvFindResourceModule(LPCSTR name, LPCSTR type);
}
#ifdef UNICODE
#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#else
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA
#endif
