#include "ridgemark_module.h"

#include <cstdlib>
#include <cwchar>

int runRegsvr32(bool unregister) {
    const std::string command = std::string("'") + KV_REGSVR32 + "' /s " +
                                (unregister ? "/u " : "") + "'" + KV_RIDGEMARK_MODULE + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Calls found(moniker) for each entry of the category with that friendly name.
template <class Found> void forEachNamed(const wchar_t* name, Found found) {
    ICreateDevEnum* devices = NULL;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, (void**)&devices)))
        return;
    IEnumMoniker* entries = NULL;
    if (devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &entries, 0) == S_OK) {
        IMoniker* moniker = NULL;
        while (entries->Next(1, &moniker, NULL) == S_OK) {
            IPropertyBag* bag = NULL;
            if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag))) {
                VARIANT v;
                VariantInit(&v);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &v, NULL)) && v.vt == VT_BSTR &&
                    std::wcscmp(v.bstrVal, name) == 0)
                    found(moniker);
                VariantClear(&v);
                bag->Release();
            }
            moniker->Release();
        }
        entries->Release();
    }
    devices->Release();
}

} // namespace

IBaseFilter* createByFriendlyName(const wchar_t* name) {
    IBaseFilter* filter = NULL;
    forEachNamed(name, [&](IMoniker* moniker) {
        if (!filter) moniker->BindToObject(NULL, NULL, IID_IBaseFilter, (void**)&filter);
    });
    return filter;
}

bool listedInFilterCategory(const wchar_t* name) {
    bool listed = false;
    forEachNamed(name, [&](IMoniker*) { listed = true; });
    return listed;
}

std::string classesRootValue(const std::string& key, const char* value) {
    HKEY k = NULL;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<absent>";
    char text[4096] = {};
    DWORD size = sizeof text;
    const LSTATUS status =
        RegQueryValueExA(k, value, NULL, NULL, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return status == ERROR_SUCCESS ? std::string(text) : "<absent>";
}
