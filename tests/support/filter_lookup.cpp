/*
 * Walks the system device enumerator's entries for one category, reads each entry's FriendlyName
 * from its property bag, and hands the moniker and name to a callback until the callback returns
 * true. friendlyNames collects every name because its callback always returns false.
 * createByFriendlyName stops at the first exact match and binds that moniker to an IBaseFilter.
 * Entries whose property bag or name cannot be read are skipped. If COM is not initialised on the
 * calling thread, CoCreateInstance fails and both functions return empty results.
 */
#include "filter_lookup.h"

namespace kvtest {
namespace {
// Calls visit(moniker, name) for each entry of the category until it returns true.
template <class Visit> void forEachEntry(REFCLSID category, Visit visit) {
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&devices))))
        return;
    IEnumMoniker* entries = nullptr;
    // CreateClassEnumerator returns S_FALSE, not an error, for an empty category; testing for S_OK
    // treats that as "no entries" and skips the loop.
    if (devices->CreateClassEnumerator(category, &entries, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        bool done = false;
        while (!done && entries->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                 reinterpret_cast<void**>(&bag)))) {
                VARIANT name;
                VariantInit(&name);
                // Only string names reach visit, and VariantClear below frees the BSTR, so a
                // callback that keeps the name must copy it, as friendlyNames does.
                if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR)
                    done = visit(moniker, name.bstrVal);
                VariantClear(&name);
                bag->Release();
            }
            moniker->Release();
        }
        entries->Release();
    }
    devices->Release();
}
} // namespace

std::vector<std::wstring> friendlyNames(REFCLSID category) {
    std::vector<std::wstring> names;
    forEachEntry(category, [&](IMoniker*, const wchar_t* name) {
        names.push_back(name);
        return false;
    });
    return names;
}

IBaseFilter* createByFriendlyName(REFCLSID category, const wchar_t* wanted) {
    IBaseFilter* filter = nullptr;
    forEachEntry(category, [&](IMoniker* moniker, const wchar_t* name) {
        // The comparison is exact and case-sensitive; returning false on a mismatch keeps the walk
        // going.
        if (std::wstring(name) != wanted) return false;
        // The walk stops at the first matching entry even if binding fails, so a later entry with
        // the same name is never tried.
        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        return true;
    });
    return filter;
}
} // namespace kvtest
