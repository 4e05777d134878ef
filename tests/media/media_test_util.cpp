// Shared helpers of the media tests.
#include "media_test_util.h"
#include <chrono>

namespace kvtest {

// Collects the friendly names of the monikers in one category, in enumeration order and with
// duplicates kept. It returns an empty list if the system device enumerator cannot be created, and
// also for an empty category, where CreateClassEnumerator returns S_FALSE rather than S_OK.
std::vector<std::wstring> friendlyNames(REFCLSID category) {
    std::vector<std::wstring> names;
    ICreateDevEnum* devEnum = NULL;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, (void**)&devEnum)))
        return names;
    IEnumMoniker* monikers = NULL;
    if (devEnum->CreateClassEnumerator(category, &monikers, 0) == S_OK) {
        IMoniker* moniker = NULL;
        while (monikers->Next(1, &moniker, NULL) == S_OK) {
            IPropertyBag* bag = NULL;
            if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag))) {
                VARIANT v;
                VariantInit(&v);
                // Only string values are taken; a moniker without a readable name is skipped
                // silently.
                if (SUCCEEDED(bag->Read(L"FriendlyName", &v, NULL)) && v.vt == VT_BSTR)
                    names.push_back(v.bstrVal);
                VariantClear(&v);
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devEnum->Release();
    return names;
}

// Polls GetEvent in 50 ms slices until an event with the given code arrives or the deadline
// passes. Other events are freed and dropped, so later callers will not see them. A timeout of
// zero or less returns false without reading anything. On success p1, if given, receives the
// event's first parameter.
bool waitForEvent(IMediaEvent* events, LONG code, LONG timeoutMs, LONG_PTR* p1) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        LONG got = 0;
        LONG_PTR a = 0, b = 0;
        if (events->GetEvent(&got, &a, &b, 50) == S_OK) {
            events->FreeEventParams(got, a, b);
            if (got == code) {
                if (p1) *p1 = a;
                return true;
            }
        }
    }
    return false;
}

} // namespace kvtest
