// ICreateDevEnum: one moniker per entry of a category; the video-input
// category adds the devices of the installed probe before its registry entries.
#include "graph/device_enum.h"
#include "graph/device_moniker.h"
#include "media/device_catalog.h"
#include <atomic>

namespace kv::media {
namespace {

// Holds the probe callback, or null for none. Reads and swaps are atomic, so setCaptureDeviceProbe
// may run while another thread enumerates.
std::atomic<CaptureDeviceProbe> g_probe{nullptr};

std::vector<CategoryEntry> probedDevices() {
    std::vector<CategoryEntry> entries;
    // Loads the probe once, so a swap during this call cannot change which callback runs. With no
    // probe the list stays empty.
    CaptureDeviceProbe probe = g_probe;
    if (!probe) return entries;
    for (const CaptureDevice& d : probe()) {
        CategoryEntry e;
        e.friendlyName = d.friendlyName;
        e.clsid = d.clsid;
        // Each probed device gets FriendlyName and CLSID values first, then its own properties in
        // their order. These are the same value names a registry entry carries.
        e.values.push_back(stringValue(L"FriendlyName", d.friendlyName));
        e.values.push_back(stringValue(L"CLSID", guidText(d.clsid)));
        for (const auto& [name, value] : d.properties)
            e.values.push_back(stringValue(name.c_str(), value));
        entries.push_back(std::move(e));
    }
    return entries;
}

class SystemDeviceEnum : public CUnknown, public ICreateDevEnum {
public:
    explicit SystemDeviceEnum(LPUNKNOWN outer)
        : CUnknown(NAME("System device enumerator"), outer) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ICreateDevEnum) return GetInterface((ICreateDevEnum*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** ppEnumMoniker,
                                       DWORD dwFlags) override {
        CheckPointer(ppEnumMoniker, E_POINTER);
        *ppEnumMoniker = NULL;
        std::vector<CategoryEntry> entries;
        // Only the video-input category gets probed devices. They come before the registry
        // entries, so enumerators list them first.
        if (IsEqualCLSID(category, CLSID_VideoInputDeviceCategory)) entries = probedDevices();
        for (CategoryEntry& e : enumerateCategory(category))
            entries.push_back(std::move(e));

        std::vector<ComPtr<IMoniker>> monikers;
        for (const CategoryEntry& e : entries) {
            // With CDEF_MERIT_ABOVE_DO_NOT_USE, entries whose merit is at or below
            // MERIT_DO_NOT_USE are dropped. Without the flag every entry stays.
            if ((dwFlags & CDEF_MERIT_ABOVE_DO_NOT_USE) && e.merit <= MERIT_DO_NOT_USE) continue;
            ComPtr<IMoniker> m;
            HRESULT hr = createDeviceMoniker(category, e, m.out());
            // One failed moniker ends the call with its code. The monikers already made are
            // released with the vector, and no enumerator is returned.
            if (FAILED(hr)) return hr;
            monikers.push_back(std::move(m));
        }
        // An empty category answers S_FALSE and no enumerator.
        if (monikers.empty()) return S_FALSE;
        return createMonikerEnum(std::move(monikers), ppEnumMoniker);
    }
};

} // namespace

CUnknown* CALLBACK createSystemDeviceEnum(LPUNKNOWN outer, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) SystemDeviceEnum(outer);
    // phr is written only on failure; on success it keeps whatever the caller put there.
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CaptureDeviceProbe setCaptureDeviceProbe(CaptureDeviceProbe probe) {
    // Returns the previous probe, so a caller can put it back later. Passing null turns probing
    // off for the following enumerations.
    return g_probe.exchange(probe);
}

HRESULT registerVirtualCaptureDevice(LPCWSTR instance, LPCWSTR friendlyName, REFCLSID clsid,
                                     LPCWSTR source) {
    if (!instance || !*instance || !friendlyName) return E_POINTER;
    // The instance becomes a subkey of the category's instance key: instance "cam1" gives that key
    // plus "\cam1".
    std::wstring path = categoryInstanceKey(CLSID_VideoInputDeviceCategory) + L"\\" + instance;
    // Clearing any earlier key first means values from a previous registration, such as an old
    // Source, do not outlive this one. Its result is not used, so a key that does not exist yet is
    // fine.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    HKEY key = NULL;
    LONG rc = RegCreateKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32((unsigned long)rc);
    // The byte count includes the terminator: "Cam" is 4 WCHARs, 8 bytes.
    auto setText = [&](LPCWSTR name, const std::wstring& text) {
        // After the first failed write the rest are skipped, and rc keeps that first error for the
        // return value.
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(),
                                (DWORD)((text.size() + 1) * sizeof(WCHAR)));
    };
    setText(L"FriendlyName", friendlyName);
    setText(L"CLSID", guidText(clsid));
    if (source) setText(L"Source", source);
    // The key is closed whether or not the writes succeeded, before rc becomes the result.
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32((unsigned long)rc);
}

HRESULT unregisterVirtualCaptureDevice(LPCWSTR instance) {
    if (!instance || !*instance) return E_POINTER;
    std::wstring path = categoryInstanceKey(CLSID_VideoInputDeviceCategory) + L"\\" + instance;
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    // A key that is already gone counts as removed, so unregistering twice succeeds.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND
               ? S_OK
               : HRESULT_FROM_WIN32((unsigned long)rc);
}

} // namespace kv::media
