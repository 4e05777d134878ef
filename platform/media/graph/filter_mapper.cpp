// The filter mapper: category entries in the registry (layout in
// filter_registry.h). IFilterMapper's pin-by-pin calls edit the same
// FilterData that IFilterMapper2 writes in one go.
#include "graph/device_enum.h"
#include "graph/device_moniker.h"
#include "graph/filter_registry.h"

namespace kv::media {
namespace {

// Returned both when an entry key is absent and when a named pin is missing in editPins, so a
// caller cannot tell these two cases apart by code.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// ERROR_SUCCESS maps to S_OK, and any other code is wrapped by HRESULT_FROM_WIN32; for example,
// ERROR_ACCESS_DENIED (5) becomes 0x80070005.
HRESULT fromWin32(LONG rc) {
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32((unsigned long)rc);
}

// Builds a path under HKEY_CLASSES_ROOT of the form CLSID\{category}\Instance\leaf. A null
// category means the legacy filter category. A null or empty instance makes the leaf the filter's
// CLSID in braced text, the only form IFilterMapper's calls use.
std::wstring entryKey(const CLSID* category, LPCOLESTR instance, REFCLSID filter) {
    return categoryInstanceKey(category ? *category : CLSID_LegacyAmFilterCategory) + L"\\" +
           (instance && *instance ? std::wstring(instance) : guidText(filter));
}

// RegCreateKeyW opens the key if it already exists, so re-registering overwrites these three
// values and leaves any other values in the key alone. The values are written in order, and the
// first failure skips the rest while those already written stay in place.
HRESULT writeEntry(const std::wstring& key, LPCWSTR name, REFCLSID clsid, DWORD merit,
                   const std::vector<RegisteredPin>& pins) {
    HKEY hkey = NULL;
    LONG rc = RegCreateKeyW(HKEY_CLASSES_ROOT, key.c_str(), &hkey);
    if (rc != ERROR_SUCCESS) return fromWin32(rc);
    std::wstring friendly = name ? name : L"";
    std::wstring clsidText = guidText(clsid);
    std::vector<BYTE> data = encodeFilterData(merit, pins);
    // String sizes count the terminating null, so a friendly name of "Foo" is written as 8 bytes.
    // A null name is written as an empty string.
    rc = RegSetValueExW(hkey, L"FriendlyName", 0, REG_SZ, (const BYTE*)friendly.c_str(),
                        (DWORD)((friendly.size() + 1) * sizeof(WCHAR)));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(hkey, L"CLSID", 0, REG_SZ, (const BYTE*)clsidText.c_str(),
                            (DWORD)((clsidText.size() + 1) * sizeof(WCHAR)));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(hkey, L"FilterData", 0, REG_BINARY, data.data(), (DWORD)data.size());
    RegCloseKey(hkey);
    return fromWin32(rc);
}

// Reads an entry of the registered-filter category for IFilterMapper's edits.
HRESULT readLegacyEntry(REFCLSID filter, std::wstring* name, DWORD* merit,
                        std::vector<RegisteredPin>* pins) {
    HKEY hkey = NULL;
    // Always uses the legacy category and a CLSID-named instance. Entries that IFilterMapper2
    // registered under another category or instance name are therefore not seen by IFilterMapper's
    // pin edits.
    std::wstring key = entryKey(NULL, NULL, filter);
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return kNotFound;
    WCHAR text[1024];
    DWORD cb = sizeof(text), type = 0;
    // A name longer than the 1024-character buffer fails the query with ERROR_MORE_DATA and leaves
    // *name untouched. wcsnlen bounds the copy by the bytes actually returned, since registry
    // strings need not end in a null.
    if (RegQueryValueExW(hkey, L"FriendlyName", NULL, &type, (BYTE*)text, &cb) == ERROR_SUCCESS &&
        type == REG_SZ)
        name->assign(text, wcsnlen(text, cb / sizeof(WCHAR)));
    // FilterData over 64 KiB fails the query, and data that decodeFilterData rejects changes
    // nothing either. Both cases leave merit and pins at the caller's values, and the function
    // still returns S_OK.
    std::vector<BYTE> data(64 * 1024);
    DWORD cbData = (DWORD)data.size();
    if (RegQueryValueExW(hkey, L"FilterData", NULL, &type, data.data(), &cbData) == ERROR_SUCCESS)
        decodeFilterData(data.data(), cbData, merit, pins);
    RegCloseKey(hkey);
    return S_OK;
}

// A pin of the wanted direction that accepts one of the cTypes (major,
// subtype) pairs in `types`.
bool hasPin(const CategoryEntry& e, bool output, DWORD cTypes, const GUID* types, bool render) {
    // types is a flat array of 2 * cTypes GUIDs: for cTypes 2, types[0] and types[1] are the first
    // major type and subtype, and types[2] and types[3] the second. A null array gives no offered
    // pairs, which pinAccepts treats as matching any pin.
    TypePairs offered;
    for (DWORD i = 0; types && i < cTypes; i++)
        offered.emplace_back(types[2 * i], types[2 * i + 1]);
    // With render set, only pins flagged as rendered count; EnumMatchingFilters sets it only for
    // the input side.
    for (const RegisteredPin& pin : e.pins)
        if (pin.output == output && (!render || pin.rendered) && pinAccepts(pin, offered))
            return true;
    return false;
}

// Both interfaces declare RegisterFilter, UnregisterFilter and EnumMatchingFilters with different
// parameters, so each pair is a C++ overload. The IFilterMapper forms always work on the
// legacy-category entry named by the filter's CLSID. The class sits in an unnamed namespace, so
// createFilterMapper is the only way to make one.
class FilterMapper : public CUnknown, public IFilterMapper2, public IFilterMapper {
public:
    explicit FilterMapper(LPUNKNOWN outer) : CUnknown(NAME("Filter mapper"), outer) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFilterMapper2) return GetInterface((IFilterMapper2*)this, ppv);
        if (riid == IID_IFilterMapper) return GetInterface((IFilterMapper*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // IFilterMapper2
    STDMETHODIMP CreateCategory(REFCLSID category, DWORD merit, LPCWSTR description) override {
        // A category is itself an entry of the ActiveMovieCategories category, keyed by the
        // category's CLSID. It carries the description as its friendly name, the merit in
        // FilterData and no pins.
        return writeEntry(entryKey(&CLSID_ActiveMovieCategories, NULL, category), description,
                          category, merit, {});
    }

    STDMETHODIMP UnregisterFilter(const CLSID* category, LPCOLESTR instance,
                                  REFCLSID filter) override {
        std::wstring key = entryKey(category, instance, filter);
        HKEY hkey = NULL;
        // Opening first makes an absent entry return kNotFound, whatever RegDeleteTreeW would
        // report. The delete then removes the key with all its subkeys and values.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
            return kNotFound;
        RegCloseKey(hkey);
        return fromWin32(RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()));
    }

    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR name, IMoniker** ppMoniker,
                                const CLSID* category, LPCOLESTR instance,
                                const REGFILTER2* prf2) override {
        // Cleared first, so every early return leaves the caller's moniker null.
        if (ppMoniker) *ppMoniker = NULL;
        CheckPointer(name, E_POINTER);
        DWORD merit = MERIT_NORMAL;
        std::vector<RegisteredPin> pins;
        // Without prf2 the entry gets MERIT_NORMAL and no pins. Version 1 reads rgPins and version
        // 2 reads rgPins2; any other version fails with E_INVALIDARG before the registry is
        // touched.
        if (prf2) {
            merit = prf2->dwMerit;
            if (prf2->dwVersion == 1)
                pins = pinsFromSetup(prf2->rgPins, prf2->cPins);
            else if (prf2->dwVersion == 2)
                pins = pinsFromSetup2(prf2->rgPins2, prf2->cPins2);
            else
                return E_INVALIDARG;
        }
        HRESULT hr =
            writeEntry(entryKey(category, instance, clsidFilter), name, clsidFilter, merit, pins);
        // The moniker is built from the values just written rather than read back, and carries
        // FriendlyName and CLSID values but no FilterData value. If it cannot be made, the call
        // fails while the registry entry stays written.
        if (SUCCEEDED(hr) && ppMoniker) {
            CategoryEntry entry;
            entry.friendlyName = name;
            entry.clsid = clsidFilter;
            entry.merit = merit;
            entry.pins = pins;
            entry.values.push_back(stringValue(L"FriendlyName", name));
            entry.values.push_back(stringValue(L"CLSID", guidText(clsidFilter)));
            hr = createDeviceMoniker(category ? *category : CLSID_LegacyAmFilterCategory, entry,
                                     ppMoniker);
        }
        return hr;
    }

    STDMETHODIMP EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL, DWORD dwMerit,
                                     BOOL bInputNeeded, DWORD cInputTypes, const GUID* pInputTypes,
                                     const REGPINMEDIUM*, const CLSID*, BOOL bRender,
                                     BOOL bOutputNeeded, DWORD cOutputTypes,
                                     const GUID* pOutputTypes, const REGPINMEDIUM*,
                                     const CLSID*) override {
        // The unnamed parameters play no part in matching. Only merit, the pin-needed flags, the
        // type lists and bRender do.
        CheckPointer(ppEnum, E_POINTER);
        *ppEnum = NULL;
        std::vector<ComPtr<IMoniker>> monikers;
        // registeredByMerit yields only legacy-category entries with merit at least dwMerit,
        // highest first, so the enumerator returns them in that order.
        for (const CategoryEntry& e : registeredByMerit(dwMerit)) {
            // The input test applies when an input pin is required or input types are given. For
            // example, bInputNeeded TRUE with cInputTypes 0 offers no types, so any input pin
            // passes, as long as bRender's rendered flag also holds.
            if ((bInputNeeded || cInputTypes) &&
                !hasPin(e, false, cInputTypes, pInputTypes, bRender))
                continue;
            if ((bOutputNeeded || cOutputTypes) &&
                !hasPin(e, true, cOutputTypes, pOutputTypes, false))
                continue;
            ComPtr<IMoniker> m;
            // An entry whose moniker cannot be created is skipped without failing the enumeration.
            if (SUCCEEDED(createDeviceMoniker(CLSID_LegacyAmFilterCategory, e, m.out())))
                monikers.push_back(std::move(m));
        }
        return createMonikerEnum(std::move(monikers), ppEnum);
    }

    // IFilterMapper
    STDMETHODIMP RegisterFilter(CLSID clsid, LPCWSTR name, DWORD merit) override {
        CheckPointer(name, E_POINTER);
        // Writes an empty pin list, so calling this for a filter that already has pins erases
        // them. Register the filter first, then its pins with RegisterPin, then their types with
        // RegisterPinType.
        return writeEntry(entryKey(NULL, NULL, clsid), name, clsid, merit, {});
    }
    STDMETHODIMP RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterPin(CLSID filter, LPCWSTR name, BOOL bRendered, BOOL bOutput, BOOL bZero,
                             BOOL bMany, CLSID, LPCWSTR) override {
        CheckPointer(name, E_POINTER);
        // Needs an existing legacy entry and returns kNotFound otherwise. The pin is appended even
        // if one of that name exists, and the two trailing unnamed arguments are not stored.
        // RegisterPinType and UnregisterPin then act on the first pin with that name.
        return editPins(filter, [&](std::vector<RegisteredPin>& pins) {
            RegisteredPin pin;
            pin.name = name;
            pin.rendered = bRendered;
            pin.output = bOutput;
            pin.zero = bZero;
            pin.many = bMany;
            pins.push_back(std::move(pin));
            return S_OK;
        });
    }
    // Adds the pair to the first pin with this name, without checking whether the pair is already
    // listed. If no pin has the name, it returns kNotFound and writes nothing.
    STDMETHODIMP RegisterPinType(CLSID filter, LPCWSTR name, CLSID major, CLSID sub) override {
        CheckPointer(name, E_POINTER);
        return editPins(filter, [&](std::vector<RegisteredPin>& pins) {
            for (RegisteredPin& pin : pins) {
                if (pin.name == name) {
                    pin.types.emplace_back(major, sub);
                    return S_OK;
                }
            }
            return kNotFound;
        });
    }
    STDMETHODIMP UnregisterFilter(CLSID filter) override {
        // Three arguments select the IFilterMapper2 overload; null category and instance mean the
        // legacy entry keyed by the filter's CLSID.
        return UnregisterFilter(NULL, NULL, filter);
    }
    STDMETHODIMP UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterPin(CLSID filter, LPCWSTR name) override {
        CheckPointer(name, E_POINTER);
        return editPins(filter, [&](std::vector<RegisteredPin>& pins) {
            // Only the first pin with the name is removed. Returning right after erase avoids
            // using the invalidated iterator.
            for (auto it = pins.begin(); it != pins.end(); ++it) {
                if (it->name == name) {
                    pins.erase(it);
                    return S_OK;
                }
            }
            return kNotFound;
        });
    }
    STDMETHODIMP EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD, BOOL, CLSID, CLSID, BOOL,
                                     BOOL, CLSID, CLSID) override {
        // Clears the out-pointer, when one is given, before reporting E_NOTIMPL.
        if (ppEnum) *ppEnum = NULL;
        return E_NOTIMPL;
    }

private:
    // Read, edit, write back: if reading fails or the edit returns a failure, nothing is written.
    // The stored name and merit are written back with the edited pins, so a FriendlyName that
    // could not be read is rewritten as empty.
    template <class Edit> HRESULT editPins(REFCLSID filter, Edit edit) {
        std::wstring name;
        DWORD merit = MERIT_NORMAL;
        std::vector<RegisteredPin> pins;
        HRESULT hr = readLegacyEntry(filter, &name, &merit, &pins);
        if (FAILED(hr)) return hr;
        hr = edit(pins);
        if (FAILED(hr)) return hr;
        return writeEntry(entryKey(NULL, NULL, filter), name.c_str(), filter, merit, pins);
    }
};

} // namespace

CUnknown* CALLBACK createFilterMapper(LPUNKNOWN outer, HRESULT* phr) {
    // nothrow new yields null instead of throwing. In that case *phr is set to E_OUTOFMEMORY when
    // phr is given; on success *phr is left untouched.
    CUnknown* p = new (std::nothrow) FilterMapper(outer);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

} // namespace kv::media
