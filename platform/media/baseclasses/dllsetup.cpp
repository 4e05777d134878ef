// Self-registration of a filter module: class keys for every template, then
// the filter mapper for every template with setup data.
#include "streams.h"
#include <string>

namespace {

// "CLSID\{...}" for a template's class.
std::wstring ClassKeyName(const CLSID& clsid) {
    WCHAR text[CHARS_IN_GUID];
    // The braced text and its terminator fill CHARS_IN_GUID characters.
    StringFromGUID2(clsid, text, CHARS_IN_GUID);
    return std::wstring(L"CLSID\\") + text;
}

LONG SetStringValue(HKEY key, LPCWSTR name, const std::wstring& value) {
    // The size in bytes includes the terminator: "Both" is 5 × 2 = 10 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value.c_str(),
                          (DWORD)((value.size() + 1) * sizeof(WCHAR)));
}

// Writes the template name (or an empty string) as the class key's default value. Under
// InprocServer32 it then writes the module path and ThreadingModel "Both". It stops at the first
// failure, closes each key it opened on every path, and turns the Win32 code into an HRESULT.
HRESULT RegisterClassKey(const CFactoryTemplate& t, const std::wstring& modulePath) {
    HKEY hkey = NULL;
    LONG rc = RegCreateKeyW(HKEY_CLASSES_ROOT, ClassKeyName(*t.m_ClsID).c_str(), &hkey);
    if (rc == ERROR_SUCCESS) {
        rc = SetStringValue(hkey, NULL, t.m_Name ? t.m_Name : L"");
        HKEY hsubkey = NULL;
        if (rc == ERROR_SUCCESS) rc = RegCreateKeyW(hkey, L"InprocServer32", &hsubkey);
        if (rc == ERROR_SUCCESS) {
            rc = SetStringValue(hsubkey, NULL, modulePath);
            if (rc == ERROR_SUCCESS) rc = SetStringValue(hsubkey, L"ThreadingModel", L"Both");
            RegCloseKey(hsubkey);
        }
        RegCloseKey(hkey);
    }
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32((unsigned long)rc);
}

HRESULT ModulePath(std::wstring& path) {
    // If attach has not run yet, the module holding g_Templates is used instead.
    HMODULE module = g_hInst ? g_hInst : KvModuleFromAddress((const void*)&g_Templates);
    WCHAR buffer[4096];
    DWORD n = GetModuleFileNameW(module, buffer, 4096);
    // A result of 4096 means the path was cut short. With no last error set, that case is reported
    // as insufficient buffer.
    if (n == 0 || n >= 4096) {
        DWORD err = GetLastError();
        return HRESULT_FROM_WIN32(err ? err : ERROR_INSUFFICIENT_BUFFER);
    }
    path.assign(buffer, n);
    return S_OK;
}

// Registers or unregisters every template with setup data through the
// mapper, with COM initialised for the duration.
HRESULT SetupWithMapper(BOOL bRegister) {
    // CoUninitialize is called only when this CoInitialize succeeded, so a caller's earlier
    // initialisation is left alone. The newer mapper is tried first and the older one second.
    // Registration stops at the first failing template; if neither mapper can be created, that
    // creation error is returned.
    HRESULT hrInit = CoInitialize(NULL);
    IFilterMapper2* pIFM2 = NULL;
    IFilterMapper* pIFM = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, (void**)&pIFM2);
    if (FAILED(hr))
        hr = CoCreateInstance(CLSID_FilterMapper, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                              (void**)&pIFM);
    if (SUCCEEDED(hr)) {
        for (int i = 0; i < g_cTemplates; i++) {
            const AMOVIESETUP_FILTER* setup = g_Templates[i].m_pAMovieSetup_Filter;
            if (!setup) continue;
            hr = pIFM2 ? AMovieSetupRegisterFilter2(setup, pIFM2, bRegister)
                       : AMovieSetupRegisterFilter(setup, pIFM, bRegister);
            if (FAILED(hr)) break;
        }
        if (pIFM2) pIFM2->Release();
        if (pIFM) pIFM->Release();
    }
    CoFreeUnusedLibraries();
    if (SUCCEEDED(hrInit)) CoUninitialize();
    return hr;
}

// Turns text into log text: any character outside ASCII becomes '?', and a null pointer gives an
// empty string.
std::string Narrow(LPCWSTR p) {
    std::string s;
    for (; p && *p; p++)
        s += (*p < 0x80) ? (char)*p : '?';
    return s;
}

// What is wrong with a template's declarations (empty when nothing is):
// checked before anything is written, so a broken table registers nothing.
std::string TemplateFault(const CFactoryTemplate& t) {
    if (!t.m_ClsID) return "no class identifier";
    if (!t.m_lpfnNew) return "no creation function";
    const AMOVIESETUP_FILTER* f = t.m_pAMovieSetup_Filter;
    // A template without setup data is only registered as a class.
    if (!f) return "";
    if (!f->clsID) return "setup data without a class identifier";
    if (!IsEqualCLSID(*f->clsID, *t.m_ClsID)) return "setup data for another class";
    if (!f->strName || !*f->strName) return "setup data without a filter name";
    if (f->nPins > 0 && !f->lpPin) return "setup data counts pins but lists none";
    // Each pin needs a name, and any media types it counts must be listed.
    for (UINT p = 0; p < f->nPins; p++) {
        const AMOVIESETUP_PIN& pin = f->lpPin[p];
        if (!pin.strName) return "setup pin " + std::to_string(p) + " without a name";
        if (pin.nMediaTypes > 0 && !pin.lpMediaType)
            return "setup pin '" + Narrow(pin.strName) + "' counts media types but lists none";
    }
    return "";
}

// Logs the first faulty template by index and name, then returns E_INVALIDARG without checking the
// rest.
HRESULT ValidateTemplates() {
    for (int i = 0; i < g_cTemplates; i++) {
        std::string fault = TemplateFault(g_Templates[i]);
        if (fault.empty()) continue;
        std::string text = "Module registration refused: template " + std::to_string(i) + " ('" +
                           Narrow(g_Templates[i].m_Name) + "'): " + fault;
        DbgLogInfoA(LOG_ERROR, 0, text.c_str());
        return E_INVALIDARG;
    }
    return S_OK;
}

} // namespace

// Registering runs in this order: validate every template, get the module path, write the class
// keys in table order, then register with the mapper. Unregistering reverses it: the mapper first,
// then the keys are deleted, so a mapper failure leaves the keys in place.
HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    if (bRegister) {
        HRESULT hr = ValidateTemplates();
        if (FAILED(hr)) return hr;
        std::wstring path;
        hr = ModulePath(path);
        if (FAILED(hr)) return hr;
        for (int i = 0; i < g_cTemplates; i++) {
            hr = RegisterClassKey(g_Templates[i], path);
            if (FAILED(hr)) return hr;
        }
        return SetupWithMapper(TRUE);
    }
    HRESULT hr = SetupWithMapper(FALSE);
    if (FAILED(hr)) return hr;
    // A class key that is already gone is no error.
    for (int i = 0; i < g_cTemplates; i++) {
        LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyName(*g_Templates[i].m_ClsID).c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return HRESULT_FROM_WIN32((unsigned long)rc);
    }
    return S_OK;
}
