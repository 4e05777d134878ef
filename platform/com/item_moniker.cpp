// Item monikers: a delimiter and an item name. Standing alone (no moniker to
// their left) they bind through the running object table. Two item monikers
// are equal when their delimiters match and their items match without
// regard to case.
#include "com_internal.h"
#include "com_object.h"

#include <initguid.h>

namespace {

// The class identifier GetClassID reports for saved item monikers.
DEFINE_GUID(CLSID_KvItemMoniker, 0x00000304, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x46);
// Private: lets one item moniker recognise another and read its parts.
DEFINE_GUID(IID_IKvItemMonikerParts, 0x5c0d9a5e, 0x8f1b, 0x4d3a, 0x9a, 0x61, 0x2e, 0x47, 0xc3, 0x0b,
            0x71, 0x19);

// Longest delimiter or item a saved moniker may claim; guards Load against
// damaged streams.
constexpr ULONG kMaxSavedChars = 0x8000;

class ItemMoniker final : public kvcom::ComObject<ItemMoniker, IMoniker> {
public:
    ItemMoniker(std::wstring delimiter, std::wstring item)
        : delimiter_(std::move(delimiter)), item_(std::move(item)) {}

    // IID_IKvItemMonikerParts is answered with the same IMoniker pointer. IsEqual relies on this
    // to cast a peer back to ItemMoniker.
    void* findInterface(REFIID riid) {
        if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IPersistStream ||
            riid == IID_IMoniker || riid == IID_IKvItemMonikerParts)
            return static_cast<IMoniker*>(this);
        return nullptr;
    }

    // IPersist / IPersistStream. Saved as two counted runs of UTF-16 code
    // units (delimiter, then item), each count a little-endian 32-bit number.
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_KvItemMoniker;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream* stm) override {
        if (!stm) return E_POINTER;
        std::wstring delimiter, item;
        // Both runs are read into locals first, so a failed or short read leaves the moniker's
        // delimiter and item unchanged.
        HRESULT hr = readText(stm, delimiter);
        if (SUCCEEDED(hr)) hr = readText(stm, item);
        if (FAILED(hr)) return hr;
        delimiter_ = std::move(delimiter);
        item_ = std::move(item);
        return S_OK;
    }
    STDMETHODIMP Save(IStream* stm, BOOL) override {
        if (!stm) return E_POINTER;
        HRESULT hr = writeText(stm, delimiter_);
        // The item is written only if the delimiter was written in full.
        return SUCCEEDED(hr) ? writeText(stm, item_) : hr;
    }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        // Characters outside the basic plane take two code units.
        size->QuadPart = 8 + 4 * (delimiter_.size() + item_.size());
        return S_OK;
    }

    // IMoniker
    STDMETHODIMP BindToObject(IBindCtx* bc, IMoniker* left, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!bc) return E_INVALIDARG;
        // Only a moniker standing alone can bind. With a moniker to its left, binding is refused.
        if (left) return E_NOTIMPL; // item containers are not supported
        IRunningObjectTable* rot = nullptr;
        HRESULT hr = bc->GetRunningObjectTable(&rot);
        if (FAILED(hr)) return hr;
        IUnknown* object = nullptr;
        hr = rot->GetObject(this, &object);
        rot->Release();
        // Any failure to find the object in the table is reported as MK_E_UNAVAILABLE.
        if (FAILED(hr)) return MK_E_UNAVAILABLE;
        hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return MK_E_NOSTORAGE;
    }
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker** toLeft, IMoniker** reduced) override {
        if (!reduced) return E_POINTER;
        if (toLeft) *toLeft = nullptr;
        // A reduced moniker is the moniker itself with an extra reference for the caller.
        AddRef();
        *reduced = this;
        return MK_S_REDUCED_TO_SELF;
    }
    // Composites are not supported.
    STDMETHODIMP ComposeWith(IMoniker*, BOOL onlyIfNotGeneric, IMoniker** composite) override {
        if (composite) *composite = nullptr;
        return onlyIfNotGeneric ? MK_E_NEEDGENERIC : E_NOTIMPL;
    }
    STDMETHODIMP Enum(BOOL, IEnumMoniker** out) override {
        if (!out) return E_POINTER;
        *out = nullptr; // a simple moniker has no parts to list
        return S_OK;
    }
    STDMETHODIMP IsEqual(IMoniker* other) override {
        if (!other) return E_INVALIDARG;
        IMoniker* parts = nullptr;
        // Only ItemMoniker answers this private identifier, so a moniker of any other kind
        // compares unequal.
        if (FAILED(
                other->QueryInterface(IID_IKvItemMonikerParts, reinterpret_cast<void**>(&parts))))
            return S_FALSE;
        // The cast is valid because findInterface returned static_cast<IMoniker*>(this) of an
        // ItemMoniker. The reference that QueryInterface added is dropped below.
        auto* peer = static_cast<ItemMoniker*>(parts);
        // Delimiters must match exactly, while items match without regard to case.
        bool same = peer->delimiter_ == delimiter_ && kvcom::equalsIgnoreCase(peer->item_, item_);
        peer->Release();
        return same ? S_OK : S_FALSE;
    }
    STDMETHODIMP Hash(DWORD* hash) override {
        if (!hash) return E_POINTER;
        // The delimiter is left out, and items are folded with the same upperCase used by IsEqual,
        // so equal monikers always hash alike. An empty item hashes to 2166136261.
        DWORD h = 2166136261u; // FNV-1a over the case-folded item, matching IsEqual
        for (WCHAR c : item_)
            h = (h ^ DWORD(kvcom::upperCase(c))) * 16777619u;
        *hash = h;
        return S_OK;
    }
    STDMETHODIMP IsRunning(IBindCtx* bc, IMoniker* left, IMoniker* newlyRunning) override {
        // When a newly running moniker is given, the answer is whether it equals this one, and the
        // table is not consulted.
        if (newlyRunning) return IsEqual(newlyRunning);
        if (left) return E_NOTIMPL;
        if (!bc) return E_INVALIDARG;
        IRunningObjectTable* rot = nullptr;
        HRESULT hr = bc->GetRunningObjectTable(&rot);
        if (FAILED(hr)) return hr;
        hr = rot->IsRunning(this);
        rot->Release();
        return hr;
    }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx* bc, IMoniker* left, FILETIME* time) override {
        if (!bc || !time) return E_INVALIDARG;
        if (left) return E_NOTIMPL;
        IRunningObjectTable* rot = nullptr;
        HRESULT hr = bc->GetRunningObjectTable(&rot);
        if (FAILED(hr)) return hr;
        hr = rot->GetTimeOfLastChange(this, time);
        rot->Release();
        return hr;
    }
    STDMETHODIMP Inverse(IMoniker** inverse) override {
        if (inverse) *inverse = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker** prefix) override {
        if (prefix) *prefix = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker** relPath) override {
        if (relPath) *relPath = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name) return E_POINTER;
        // The concatenation may throw bad_alloc, and taskStrDup returns null when task memory runs
        // out. Both end as E_OUTOFMEMORY with *name null. For example, "!" and "Sheet1" display as
        // "!Sheet1".
        try {
            *name = kvcom::taskStrDup(delimiter_ + item_);
        } catch (const std::bad_alloc&) {
            *name = nullptr;
        }
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten,
                                  IMoniker** out) override {
        if (eaten) *eaten = 0;
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP IsSystemMoniker(DWORD* mksys) override {
        if (!mksys) return E_POINTER;
        *mksys = MKSYS_ITEMMONIKER;
        return S_OK;
    }

private:
    // The count comes first as 4 bytes, least significant first, followed by each unit low byte
    // first. "ab" is written as 02 00 00 00 61 00 62 00.
    static HRESULT writeText(IStream* stm, const std::wstring& text) {
        std::u16string units = kvcom::toUtf16(text);
        std::string bytes;
        uint32_t count = uint32_t(units.size());
        for (int i = 0; i < 4; ++i)
            bytes += char(count >> (8 * i));
        for (char16_t u : units) {
            bytes += char(u & 0xFF);
            bytes += char(u >> 8);
        }
        ULONG written = 0;
        HRESULT hr = stm->Write(bytes.data(), ULONG(bytes.size()), &written);
        if (FAILED(hr)) return hr;
        // A short write that reports success is turned into STG_E_MEDIUMFULL.
        return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
    }
    static HRESULT readExactly(IStream* stm, void* buffer, ULONG size) {
        ULONG got = 0;
        HRESULT hr = stm->Read(buffer, size, &got);
        if (FAILED(hr)) return hr;
        // A short read, such as reaching the end of the stream, gives STG_E_READFAULT.
        return got == size ? S_OK : STG_E_READFAULT;
    }
    static HRESULT readText(IStream* stm, std::wstring& text) {
        unsigned char countBytes[4];
        HRESULT hr = readExactly(stm, countBytes, 4);
        if (FAILED(hr)) return hr;
        ULONG count = ULONG(countBytes[0]) | ULONG(countBytes[1]) << 8 |
                      ULONG(countBytes[2]) << 16 | ULONG(countBytes[3]) << 24;
        // The count is checked before any allocation, so a damaged count cannot request a huge
        // buffer. The cap also keeps count * 2 well within ULONG.
        if (count > kMaxSavedChars) return E_FAIL;
        std::string bytes(size_t(count) * 2, '\0');
        if (count && FAILED(hr = readExactly(stm, bytes.data(), count * 2))) return hr;
        std::u16string units(count, u'\0');
        for (size_t i = 0; i < count; ++i)
            units[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        // Surrogate pairs saved by writeText are joined back into single characters.
        text = kvcom::fromUtf16(units);
        return S_OK;
    }

    std::wstring delimiter_;
    std::wstring item_;
};

} // namespace

extern "C" HRESULT WINAPI CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item,
                                            LPMONIKER* moniker) {
    if (!moniker) return E_INVALIDARG;
    *moniker = nullptr;
    try {
        *moniker = kvcom::makeObject<ItemMoniker>(delimiter ? delimiter : L"", item ? item : L"");
    } catch (const std::bad_alloc&) {
    }
    return *moniker ? S_OK : E_OUTOFMEMORY;
}
