// Second process of the registration test: finds a filter by friendly name in
// the registered-filter category, creates it through its moniker and prints
// the class of what it got ("created {...}"), or "missing"/"failed 0x...".
#include "streams.h"
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

// Exit codes: 0 created, 1 name not found (prints missing), 2 wrong argument count, 3 COM start
// failed, 4 bind failed. The name comparison is exact and case-sensitive.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Widens byte by byte, so only ASCII names can match.
    std::wstring wanted(argv[1], argv[1] + std::strlen(argv[1]));
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return 3;
    int exitCode = 1;
    ICreateDevEnum* devEnum = NULL;
    IEnumMoniker* monikers = NULL;
    // An empty category yields S_FALSE and no enumerator, so only S_OK enters the loop.
    if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, (void**)&devEnum)) &&
        devEnum->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &monikers, 0) == S_OK) {
        IMoniker* moniker = NULL;
        // The loop ends at the first moniker whose name matches, whether creation succeeded or
        // failed, because either outcome moves exitCode off 1.
        while (exitCode == 1 && monikers->Next(1, &moniker, NULL) == S_OK) {
            IPropertyBag* bag = NULL;
            if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag))) {
                VARIANT name;
                VariantInit(&name);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL)) && name.vt == VT_BSTR &&
                    wanted == name.bstrVal) {
                    IBaseFilter* filter = NULL;
                    HRESULT hr =
                        moniker->BindToObject(NULL, NULL, IID_IBaseFilter, (void**)&filter);
                    if (SUCCEEDED(hr)) {
                        CLSID clsid;
                        filter->GetClassID(&clsid);
                        WCHAR text[CHARS_IN_GUID];
                        // StringFromGUID2 writes the braced form, and CHARS_IN_GUID includes the
                        // terminating null.
                        StringFromGUID2(clsid, text, CHARS_IN_GUID);
                        std::printf("created %ls\n", text);
                        filter->Release();
                        exitCode = 0;
                    } else {
                        std::printf("failed 0x%08x\n", (unsigned)hr);
                        exitCode = 4;
                    }
                }
                VariantClear(&name);
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    // Still 1 here only when no moniker had the wanted name, including when the category could not
    // be enumerated at all.
    if (exitCode == 1) std::printf("missing\n");
    if (devEnum) devEnum->Release();
    CoUninitialize();
    return exitCode;
}
