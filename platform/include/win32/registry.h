// The registry: case-insensitive hierarchical keys with typed values, kept in
// a per-user SQLite database (KELVANE_REGISTRY names another file).
#pragma once
#include "win32/types.h"

// A registry call's status, a signed 32-bit LONG by win32/types.h; every function declared below
// returns one.
typedef LONG LSTATUS;
// An access mask for opening or creating a key, built by or-ing the KEY_* rights below.
typedef DWORD REGSAM;

// The LONG cast sign-extends these roots on 64-bit targets: (LONG)0x80000000 is negative, so
// converting it to ULONG_PTR gives 0xFFFFFFFF80000000 rather than 0x0000000080000000.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

// Value type codes, passed to RegSetValueEx and reported through the type argument of
// RegQueryValueEx and RegEnumValue.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// REG_OPTION_NON_VOLATILE is the options argument of RegCreateKeyEx. The other two are what its
// disposition argument receives, telling a fresh key from one that already existed.
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// The combined rights contain the single ones: KEY_READ 0x20019 is 0x20000 | 0x10 |
// KEY_ENUMERATE_SUB_KEYS (0x8) | KEY_QUERY_VALUE (0x1), and KEY_WRITE 0x20006 is 0x20000 |
// KEY_CREATE_SUB_KEY (0x4) | KEY_SET_VALUE (0x2).
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

extern "C" {
// Opens subKey below key, creating it if it is absent, and stores the new handle in result.
// disposition, when given, says which of the two happened.
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR cls, DWORD options,
                               REGSAM sam, LPSECURITY_ATTRIBUTES sa, PHKEY result,
                               LPDWORD disposition);
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR cls,
                               DWORD options, REGSAM sam, LPSECURITY_ATTRIBUTES sa, PHKEY result,
                               LPDWORD disposition);
// A short form of RegCreateKeyEx, without options, access mask or disposition.
LSTATUS WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LSTATUS WINAPI RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
// Each handle from the create and open calls is released here.
LSTATUS WINAPI RegCloseKey(HKEY key);
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD cbData);
LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD cbData);
// cbData is in and out: on entry it is the size of data in bytes, and on return it holds the size
// the value takes.
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD cbData);
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD cbData);
// Enumeration walks key's subkeys or values by index, from 0 upward, until the status reports no
// more items.
LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD cchName,
                             LPDWORD reserved, LPSTR cls, LPDWORD cchClass, FILETIME* lastWrite);
LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName,
                             LPDWORD reserved, LPWSTR cls, LPDWORD cchClass, FILETIME* lastWrite);
LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD cchName,
                             LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);
LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName,
                             LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name);
LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key and everything below it.
LSTATUS WINAPI RegDeleteTreeA(HKEY key, LPCSTR subKey);
LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD cbData);
LSTATUS WINAPI RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD cbData);
}
#ifdef UNICODE
// Under UNICODE the generic names mean the W functions, and otherwise the A ones. Both sets stay
// declared, so either can be called by its suffixed name.
#define RegCreateKeyEx RegCreateKeyExW
#define RegCreateKey RegCreateKeyW
#define RegOpenKeyEx RegOpenKeyExW
#define RegSetValueEx RegSetValueExW
#define RegQueryValueEx RegQueryValueExW
#define RegEnumKeyEx RegEnumKeyExW
#define RegEnumValue RegEnumValueW
#define RegDeleteKey RegDeleteKeyW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteTree RegDeleteTreeW
#define RegSetValue RegSetValueW
#else
#define RegCreateKeyEx RegCreateKeyExA
#define RegCreateKey RegCreateKeyA
#define RegOpenKeyEx RegOpenKeyExA
#define RegSetValueEx RegSetValueExA
#define RegQueryValueEx RegQueryValueExA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumValue RegEnumValueA
#define RegDeleteKey RegDeleteKeyA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteTree RegDeleteTreeA
#define RegSetValue RegSetValueA
#endif
