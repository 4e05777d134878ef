// Device monikers: an entry's property bag and new filter instances.
#include "graph/device_moniker.h"
#include "media/device_catalog.h"

namespace kv::media {
namespace {

// Converts one stored value into a VARIANT of the matching kind. makePropertyBag uses the variant
// only when this returns success.
HRESULT makeVariant(const EntryValue& v, VARIANT* var) {
    VariantInit(var);
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // The byte length is cut to whole WCHARs, and the resize drops a stored terminator and
        // anything after the first null. For example, 8 bytes holding "Cam" and a null give 4
        // characters, trimmed to 3.
        std::wstring text((const WCHAR*)v.data.data(), v.data.size() / sizeof(WCHAR));
        text.resize(std::wcslen(text.c_str()));
        var->vt = VT_BSTR;
        var->bstrVal = SysAllocString(text.c_str());
        return var->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    case REG_DWORD: {
        // Fewer than 4 bytes is rejected. With more, only the first 4 are read, in memory order,
        // as a signed 32-bit value.
        if (v.data.size() < 4) return E_INVALIDARG;
        var->vt = VT_I4;
        std::memcpy(&var->lVal, v.data.data(), 4);
        return S_OK;
    }
    case REG_BINARY: {
        // A zero-length value still yields an empty byte array, and the copy below is skipped for
        // it.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, (ULONG)v.data.size());
        if (!array) return E_OUTOFMEMORY;
        void* bytes = NULL;
        if (SUCCEEDED(SafeArrayAccessData(array, &bytes))) {
            if (!v.data.empty()) std::memcpy(bytes, v.data.data(), v.data.size());
            SafeArrayUnaccessData(array);
        }
        var->vt = VT_ARRAY | VT_UI1;
        var->parray = array;
        return S_OK;
    }
    default:
        // Other registry types are reported as invalid, and makePropertyBag leaves them out.
        return E_INVALIDARG;
    }
}

// Builds an in-memory bag holding every value of the entry that converts. Values that do not
// convert are skipped, so the result depends only on creating the bag.
HRESULT makePropertyBag(const CategoryEntry& entry, IPropertyBag** bag) {
    HRESULT hr = KvCreateMemoryPropertyBag(bag);
    if (FAILED(hr)) return hr;
    for (const EntryValue& v : entry.values) {
        VARIANT var;
        if (SUCCEEDED(makeVariant(v, &var))) {
            (*bag)->Write(v.name.c_str(), &var);
            // Clearing frees the string or array that makeVariant made for this value.
            VariantClear(&var);
        }
    }
    return S_OK;
}

class DeviceMoniker : public CUnknown, public IMoniker {
public:
    // The moniker is never aggregated and keeps its own copy of the entry, so it does not depend
    // on the list it was made from.
    DeviceMoniker(REFCLSID category, const CategoryEntry& entry)
        : CUnknown(NAME("Device moniker"), NULL), category_(category), entry_(entry) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMoniker) return GetInterface((IMoniker*)this, ppv);
        if (riid == IID_IPersistStream) return GetInterface((IPersistStream*)this, ppv);
        if (riid == IID_IPersist) return GetInterface((IPersist*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP GetClassID(CLSID* clsid) override {
        CheckPointer(clsid, E_POINTER);
        *clsid = CLSID_CDeviceMoniker;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = NULL;
        // A property bag request goes to BindToStorage, so no filter is created for it.
        if (riid == IID_IPropertyBag) return BindToStorage(NULL, NULL, riid, ppv);
        ComPtr<IBaseFilter> filter;
        // Each bind makes a fresh filter from the entry; nothing is kept between calls.
        HRESULT hr = createEntryFilter(entry_, filter.out());
        if (FAILED(hr)) return hr;
        // A device filter learns from the entry which device it opens.
        ComPtr<IPersistPropertyBag> persist;
        if (SUCCEEDED(filter.as(IID_IPersistPropertyBag, persist))) {
            ComPtr<IPropertyBag> bag;
            hr = makePropertyBag(entry_, bag.out());
            if (SUCCEEDED(hr)) hr = persist->Load(bag.get(), NULL);
            // If the bag cannot be built or loaded, the filter is released here and no interface
            // is returned.
            if (FAILED(hr)) return hr;
        }
        // The caller receives its own reference from QueryInterface. The local reference is
        // released at scope end, so an interface the filter lacks leaves no filter alive.
        return filter->QueryInterface(riid, ppv);
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = NULL;
        // IUnknown is accepted too and answered with the same kind of bag.
        if (riid != IID_IPropertyBag && riid != IID_IUnknown) return E_NOINTERFACE;
        ComPtr<IPropertyBag> bag;
        HRESULT hr = makePropertyBag(entry_, bag.out());
        if (FAILED(hr)) return hr;
        *ppv = bag.detach();
        return S_OK;
    }
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (reduced) *reduced = NULL;
        return MK_S_REDUCED_TO_SELF_KV;
    }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker** composite) override {
        if (composite) *composite = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP Enum(BOOL, IEnumMoniker** ppenum) override {
        if (ppenum) *ppenum = NULL;
        // There are no sub-monikers: the enumerator is null and the call still succeeds.
        return S_OK;
    }
    STDMETHODIMP IsEqual(IMoniker* other) override {
        // Two monikers are equal when their display names match exactly, whatever type the other
        // one is. A failed name lookup on either side gives S_FALSE.
        if (!other) return S_FALSE;
        LPOLESTR a = NULL, b = NULL;
        HRESULT hr = S_FALSE;
        if (SUCCEEDED(GetDisplayName(NULL, NULL, &a)) &&
            SUCCEEDED(other->GetDisplayName(NULL, NULL, &b)))
            hr = std::wcscmp(a, b) == 0 ? S_OK : S_FALSE;
        // CoTaskMemFree accepts null, so both names are freed whichever lookup failed.
        CoTaskMemFree(a);
        CoTaskMemFree(b);
        return hr;
    }
    STDMETHODIMP Hash(DWORD* hash) override {
        CheckPointer(hash, E_POINTER);
        std::wstring name = displayName();
        // Hashes the display name with h = h*33 + c starting at 5381, wrapping at 32 bits, so
        // monikers that IsEqual calls equal hash alike. A one-character name "A" (65) would give
        // 5381*33+65 = 177638.
        DWORD h = 5381;
        for (WCHAR c : name)
            h = h * 33 + (DWORD)c;
        *hash = h;
        return S_OK;
    }
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker** inverse) override {
        if (inverse) *inverse = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker** prefix) override {
        if (prefix) *prefix = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker** rel) override {
        if (rel) *rel = NULL;
        return E_NOTIMPL;
    }
    // "@device:sw:{category}\<friendly name>\{class}" for every entry, probed
    // devices too: the name tells apart entries that share a class.
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        CheckPointer(name, E_POINTER);
        std::wstring text = displayName();
        *name = (LPOLESTR)CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR));
        if (!*name) return E_OUTOFMEMORY;
        // The copy includes the terminator; the caller frees the buffer with CoTaskMemFree.
        std::wmemcpy(*name, text.c_str(), text.size() + 1);
        return S_OK;
    }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker** out) override {
        if (out) *out = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP IsSystemMoniker(DWORD* mksys) override {
        if (mksys) *mksys = 0;
        return S_FALSE;
    }

private:
    std::wstring displayName() const {
        // Built fresh on each call from the category and the entry. GetDisplayName, IsEqual and
        // Hash all rely on it.
        return L"@device:sw:" + guidText(category_) + L"\\" + entry_.friendlyName + L"\\" +
               guidText(entry_.clsid);
    }
    static constexpr HRESULT MK_S_REDUCED_TO_SELF_KV = 0x000401E2;
    CLSID category_;
    CategoryEntry entry_;
};

class MonikerEnum : public CUnknown, public IEnumMoniker {
public:
    // Takes over the list of references; position is the index of the next moniker Next hands out.
    MonikerEnum(std::vector<ComPtr<IMoniker>> monikers, size_t position)
        : CUnknown(NAME("Moniker enumerator"), NULL), monikers_(std::move(monikers)),
          position_(position) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IEnumMoniker) return GetInterface((IEnumMoniker*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP Next(ULONG celt, IMoniker** rgelt, ULONG* fetched) override {
        CheckPointer(rgelt, E_POINTER);
        // Without a fetched pointer only zero or one moniker may be asked for, since a shorter
        // count could not be reported.
        if (!fetched && celt > 1) return E_INVALIDARG;
        ULONG n = 0;
        while (n < celt && position_ < monikers_.size()) {
            // Each handed-out moniker gets its own AddRef while the list keeps its reference. With
            // 3 monikers at position 2, Next(2) returns one and S_FALSE.
            rgelt[n] = monikers_[position_++].get();
            rgelt[n++]->AddRef();
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        size_t left = monikers_.size() - position_;
        // Skipping past the end leaves the position at the end and reports S_FALSE. Skip(0)
        // returns S_OK.
        if (celt > left) {
            position_ = monikers_.size();
            return S_FALSE;
        }
        position_ += celt;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker** ppenum) override {
        CheckPointer(ppenum, E_POINTER);
        // Copying the vector adds a reference to every moniker. The clone starts at the same
        // position but advances on its own.
        auto* copy = new (std::nothrow) MonikerEnum(monikers_, position_);
        if (!copy) return E_OUTOFMEMORY;
        // The new object has no references yet; GetInterface adds the one the caller receives.
        return GetInterface((IEnumMoniker*)copy, (void**)ppenum);
    }

private:
    std::vector<ComPtr<IMoniker>> monikers_;
    size_t position_;
};

} // namespace

HRESULT createDeviceMoniker(REFCLSID category, const CategoryEntry& entry, IMoniker** moniker) {
    CheckPointer(moniker, E_POINTER);
    auto* m = new (std::nothrow) DeviceMoniker(category, entry);
    if (!m) return E_OUTOFMEMORY;
    return GetInterface((IMoniker*)m, (void**)moniker);
}

HRESULT createMonikerEnum(std::vector<ComPtr<IMoniker>> monikers, IEnumMoniker** result) {
    CheckPointer(result, E_POINTER);
    // A new enumerator always starts at the first moniker.
    auto* e = new (std::nothrow) MonikerEnum(std::move(monikers), 0);
    if (!e) return E_OUTOFMEMORY;
    return GetInterface((IEnumMoniker*)e, (void**)result);
}

} // namespace kv::media
