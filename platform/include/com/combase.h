// The component runtime: apartments, object creation, class factories in
// modules, task memory, identifiers as text, monikers, the running object
// table and compound files.
#pragma once
#include "com/objidl.h"
#include "com/oleauto.h"
#include "com/ocidl.h"

typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)

#define MEMCTX_TASK 1

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

// Entry points every in-process server module exports with C linkage.
typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)(void);

extern "C" {
HRESULT WINAPI CoInitialize(LPVOID reserved);
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
void WINAPI CoUninitialize(void);
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                                LPVOID* ppv);
HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID serverInfo, REFIID riid,
                                LPVOID* ppv);
HRESULT WINAPI CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD clsContext,
                                     DWORD flags, LPDWORD cookie);
HRESULT WINAPI CoRevokeClassObject(DWORD cookie);
void WINAPI CoFreeUnusedLibraries(void);

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void WINAPI CoTaskMemFree(LPVOID pv);
HRESULT WINAPI CoGetMalloc(DWORD memContext, LPMALLOC* malloc);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text forms (upper-case digits).
int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax);
HRESULT WINAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT WINAPI StringFromIID(REFIID iid, LPOLESTR* text);
HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT WINAPI IIDFromString(LPCOLESTR text, LPIID iid);
HRESULT WINAPI CoCreateGuid(GUID* guid);

HRESULT WINAPI CreateBindCtx(DWORD reserved, LPBC* bc);
HRESULT WINAPI CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, LPMONIKER* moniker);
HRESULT WINAPI GetRunningObjectTable(DWORD reserved, LPRUNNINGOBJECTTABLE* rot);

// Compound files in the standard structured-storage format.
HRESULT WINAPI StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD reserved, IStorage** stg);
HRESULT WINAPI StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                              DWORD reserved, IStorage** stg);
HRESULT WINAPI StgIsStorageFile(const WCHAR* name);
}

// Platform classes that live in system modules rather than in registered
// servers (the media library's graph manager, device enumerator ...). When
// the registry has no InprocServer32 for a class, the runtime asks each
// system module's DllGetClassObject. Modules are named by file name and
// found beside the runtime library itself.
extern "C" void KvAddSystemModule(const char* fileName);

// A property bag kept in memory: Write stores a copy of the variant, Read
// hands one back (converted when the caller's variant names a type).
// Property names compare without regard to case. Missing names read as
// E_INVALIDARG.
extern "C" HRESULT KvCreateMemoryPropertyBag(IPropertyBag** bag);
