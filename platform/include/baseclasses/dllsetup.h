// What a filter module declares (its factory templates and setup data) and
// what the base classes make of it: the class factory, the module entry
// points and self-registration.
#pragma once
#include "strmif.h"

class CUnknown;

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE, *PAMOVIESETUP_MEDIATYPE, *LPAMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN, *PAMOVIESETUP_PIN, *LPAMOVIESETUP_PIN;

typedef struct _AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
} AMOVIESETUP_FILTER, *PAMOVIESETUP_FILTER;
typedef const AMOVIESETUP_FILTER* LPAMOVIESETUP_FILTER;

typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
typedef void(CALLBACK* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

// Makes an object with its creator and hands out its riid interface: the
// creator's failure (the object, if any, deleted), E_OUTOFMEMORY when it made
// none, else the answer of the query (a refused query frees the object).
HRESULT KvCreateObject(LPFNNewCOMObject create, LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);

// One class the module serves. An aggregate, so modules write their table
// as a constant initialiser.
class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

// The module defines these. They are module-local symbols, so the base
// classes linked into a module always see that module's own table, never
// another loaded module's.
#if defined(__GNUC__) || defined(__clang__)
#define KV_MODULE_LOCAL __attribute__((visibility("hidden")))
#define KV_MODULE_EXPORT __attribute__((visibility("default")))
#else
#define KV_MODULE_LOCAL
#define KV_MODULE_EXPORT
#endif
extern KV_MODULE_LOCAL CFactoryTemplate g_Templates[];
extern KV_MODULE_LOCAL int g_cTemplates;

// Set when the module is loaded: its handle and the platform identifier.
extern KV_MODULE_LOCAL HINSTANCE g_hInst;
extern KV_MODULE_LOCAL DWORD g_amPlatform;

// Module entry points, driven by g_Templates. They come with the registration
// routine below: a module that calls AMovieDllRegisterServer2 gets all of
// them; the module's process attach runs when it is loaded.
extern "C" {
KV_MODULE_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv);
KV_MODULE_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow();
// Written by each module (normally as calls of AMovieDllRegisterServer2);
// declared here so the loader and regsvr32 can see them.
KV_MODULE_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer();
KV_MODULE_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer();
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
}

// Registers (TRUE) or unregisters (FALSE) every class of g_Templates: class
// keys with "InprocServer32" and "ThreadingModel" "Both", and each template
// with setup data through the filter mapper.
HRESULT AMovieDllRegisterServer2(BOOL bRegister);
// One filter's mapper registration; a not-found answer counts as success.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2,
                                   BOOL bRegister);
// The same through the older mapper interface (pins and types one by one).
HRESULT AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper* pIFM,
                                  BOOL bRegister);
