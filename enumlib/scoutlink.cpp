// The five exports. Every call builds and discards its own enumeration; the
// library keeps no state and initialises nothing itself.
#include "scoutlink.h"
#include "dshow.h"
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The system device enumerator's class enumerator of a category: S_OK with
// an enumerator, a success code without one (empty category), or a failure.
HRESULT openCategory(REFCLSID category, IEnumMoniker** monikers) {
    *monikers = NULL;
    ICreateDevEnum* devEnum = NULL;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, (void**)&devEnum);
    if (FAILED(hr)) return hr;
    hr = devEnum->CreateClassEnumerator(category, monikers, 0);
    devEnum->Release();
    if (hr != S_OK && *monikers) {
        (*monikers)->Release();
        *monikers = NULL;
    }
    return hr;
}

LONG countEntries(REFCLSID category) {
    IEnumMoniker* monikers = NULL;
    HRESULT hr = openCategory(category, &monikers);
    if (FAILED(hr)) return hr;
    if (hr != S_OK) return 0;
    LONG count = 0;
    IMoniker* moniker = NULL;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        moniker->Release();
        count++;
    }
    monikers->Release();
    return count;
}

// Writes the name as 8-bit text in the thread's code page, cut to whole
// characters that fit the documented buffer size with the terminating zero.
// Every character takes at least one byte, so no longer prefix can fit: the
// search starts there rather than at the end of a huge name.
void writeName(const WCHAR* name, LPSTR buffer) {
    int length = std::min(lstrlenW(name), SCOUTLINK_NAME_BUFFER_SIZE - 1);
    for (; length >= 0; length--) {
        int bytes =
            length ? WideCharToMultiByte(CP_THREAD_ACP, 0, name, length, NULL, 0, NULL, NULL) : 0;
        if (bytes < SCOUTLINK_NAME_BUFFER_SIZE) {
            if (length)
                WideCharToMultiByte(CP_THREAD_ACP, 0, name, length, buffer, bytes, NULL, NULL);
            buffer[bytes] = '\0';
            return;
        }
    }
}

LONG entryName(REFCLSID category, LONG index, LPSTR buffer, const char* notFound) {
    if (!buffer) return E_POINTER;
    std::strcpy(buffer, notFound);
    IEnumMoniker* monikers = NULL;
    HRESULT hr = openCategory(category, &monikers);
    if (FAILED(hr)) return hr;
    if (hr != S_OK) return S_FALSE;
    LONG result = S_FALSE;
    LONG number = 0;
    IMoniker* moniker = NULL;
    while (result == S_FALSE && monikers->Next(1, &moniker, NULL) == S_OK) {
        if (++number == index) {
            IPropertyBag* bag = NULL;
            if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag))) {
                VARIANT name;
                VariantInit(&name);
                name.vt = VT_BSTR;
                hr = bag->Read(L"FriendlyName", &name, NULL);
                if (SUCCEEDED(hr)) {
                    writeName(name.bstrVal ? name.bstrVal : L"", buffer);
                    result = hr;
                }
                VariantClear(&name);
                bag->Release();
            }
        }
        moniker->Release();
    }
    monikers->Release();
    return result;
}

} // namespace

extern "C" {

LONG WINAPI GetCaptureDeviceCount(void) {
    return countEntries(CLSID_VideoInputDeviceCategory);
}

LONG WINAPI GetFilterCount(void) {
    return countEntries(CLSID_LegacyAmFilterCategory);
}

LONG WINAPI GetCaptureDeviceName(LONG index, LPSTR buffer) {
    return entryName(CLSID_VideoInputDeviceCategory, index, buffer, "No Capture Device found");
}

void WINAPI FillString(LPSTR buffer, ULONG size) {
    static const char kText[] = "Hello from the C DLL!";
    if (buffer && size > sizeof(kText) - 1) std::memcpy(buffer, kText, sizeof(kText));
}

LONG WINAPI GetFilterName(LONG index, LPSTR buffer) {
    return entryName(CLSID_LegacyAmFilterCategory, index, buffer, "No Capture Devices found");
}
}
