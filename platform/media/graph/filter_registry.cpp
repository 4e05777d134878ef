// Reading category entries from the registry and the built-in table.
#include "graph/filter_registry.h"
#include "graph/com_ptr.h"
#include <algorithm>
#include <cstring>
#include <cwctype>

namespace kv::media {

// CHARS_IN_GUID holds the braced 38-character form that StringFromGUID2 writes, plus the
// terminating null.
std::wstring guidText(REFGUID guid) {
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(guid, text, CHARS_IN_GUID);
    return text;
}

// The path is relative to HKEY_CLASSES_ROOT, where every caller in these files opens it.
std::wstring categoryInstanceKey(REFCLSID category) {
    return L"CLSID\\" + guidText(category) + L"\\Instance";
}

// The data includes the terminating null, the same bytes writeEntry stores for a REG_SZ value, so
// "ab" becomes 6 bytes.
EntryValue stringValue(LPCWSTR name, const std::wstring& text) {
    EntryValue v;
    v.name = name;
    v.type = REG_SZ;
    const BYTE* p = (const BYTE*)text.c_str();
    v.data.assign(p, p + (text.size() + 1) * sizeof(WCHAR));
    return v;
}

namespace {

// Value names compare without regard to case, as the registry's do.
bool sameName(const std::wstring& a, LPCWSTR b) {
    // The lengths must match first, so "CLSID" does not match "CLSIDX". After that, each pair of
    // characters is compared lowercased.
    size_t n = std::wcslen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

std::wstring valueText(const EntryValue& v) {
    // Values that are not strings yield an empty text.
    if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return {};
    // An odd trailing byte is dropped by the division, and the text is cut at the first null. Both
    // "ab" with its null (6 bytes) and unterminated "ab" (4 bytes) give "ab".
    size_t n = v.data.size() / sizeof(WCHAR);
    std::wstring s(n, L'\0');
    if (n) std::memcpy(s.data(), v.data.data(), n * sizeof(WCHAR));
    s.resize(std::wcslen(s.c_str()));
    return s;
}

std::vector<EntryValue> readValues(HKEY key) {
    std::vector<EntryValue> values;
    for (DWORD i = 0;; i++) {
        WCHAR name[256];
        DWORD cchName = 256, type = 0, cbData = 0;
        // With no data buffer, enumeration reports only the name, type and data size. On success,
        // cchName holds the name's length without the null.
        LONG rc = RegEnumValueW(key, i, name, &cchName, NULL, &type, NULL, &cbData);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // No data buffer was given, so more data means the name did not fit
        // and was not written: pass over that value.
        if (rc == ERROR_MORE_DATA) continue;
        // Any other error ends the walk, and the values gathered so far are returned.
        if (rc != ERROR_SUCCESS) break;
        EntryValue v;
        v.name.assign(name, cchName);
        v.type = type;
        v.data.resize(cbData);
        DWORD cb = cbData;
        // The data is read in a second call by name, and a zero size passes no buffer. If the
        // value changed size between the two calls, the query fails and the value is skipped.
        rc = RegQueryValueExW(key, v.name.c_str(), NULL, &type, cbData ? v.data.data() : NULL, &cb);
        if (rc != ERROR_SUCCESS) continue;
        v.data.resize(cb);
        values.push_back(std::move(v));
    }
    return values;
}

// One registry entry; false when it lacks a usable class.
bool readEntry(HKEY instanceKey, CategoryEntry* entry) {
    entry->values = readValues(instanceKey);
    for (const EntryValue& v : entry->values) {
        // A CLSID text that does not parse does not stop the scan. FilterData counts only as
        // REG_BINARY, and data that decodeFilterData rejects leaves merit and pins as they were.
        if (sameName(v.name, L"FriendlyName"))
            entry->friendlyName = valueText(v);
        else if (sameName(v.name, L"CLSID"))
            CLSIDFromString(valueText(v).c_str(), &entry->clsid);
        else if (sameName(v.name, L"FilterData") && v.type == REG_BINARY)
            decodeFilterData(v.data.data(), v.data.size(), &entry->merit, &entry->pins);
    }
    // An entry whose clsid is still GUID_NULL after the scan is rejected, and enumerateCategory
    // drops it.
    return !IsEqualCLSID(entry->clsid, GUID_NULL);
}

} // namespace

// Registry entries come first, in subkey order. Then come the built-in filters of this category
// whose CLSID no registry entry already has, so a registered entry hides a built-in of the same
// class. A missing category key yields built-ins only.
std::vector<CategoryEntry> enumerateCategory(REFCLSID category) {
    std::vector<CategoryEntry> entries;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, categoryInstanceKey(category).c_str(), 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; i++) {
            WCHAR name[256];
            DWORD cch = 256;
            LONG rc = RegEnumKeyExW(key, i, name, &cch, NULL, NULL, NULL, NULL);
            // Any result other than success ends the walk, whether it is ERROR_NO_MORE_ITEMS or a
            // subkey name too long for the buffer.
            if (rc != ERROR_SUCCESS) break;
            HKEY sub = NULL;
            if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
            CategoryEntry entry;
            if (readEntry(sub, &entry)) entries.push_back(std::move(entry));
            RegCloseKey(sub);
        }
        RegCloseKey(key);
    }
    for (const BuiltinFilter& b : builtinFilters()) {
        if (!IsEqualCLSID(*b.category, category)) continue;
        bool listed = false;
        for (const CategoryEntry& e : entries)
            listed |= IsEqualCLSID(e.clsid, *b.setup->clsID);
        if (listed) continue;
        CategoryEntry entry;
        entry.friendlyName = b.setup->strName ? b.setup->strName : L"";
        entry.clsid = *b.setup->clsID;
        entry.merit = b.setup->dwMerit;
        entry.pins = pinsFromSetup(b.setup->lpPin, b.setup->nPins);
        // create marks a built-in, which createEntryFilter makes through KvCreateObject rather
        // than CoCreateInstance.
        entry.create = b.create;
        // The synthesized values match the ones writeEntry stores, so code reading values sees a
        // built-in entry the same way it sees a registered one.
        entry.values.push_back(stringValue(L"FriendlyName", entry.friendlyName));
        entry.values.push_back(stringValue(L"CLSID", guidText(entry.clsid)));
        EntryValue data;
        data.name = L"FilterData";
        data.type = REG_BINARY;
        data.data = encodeFilterData(entry.merit, entry.pins);
        entry.values.push_back(std::move(data));
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool pinAccepts(const RegisteredPin& pin, const TypePairs& offered) {
    // An empty list on either side matches anything.
    if (pin.types.empty() || offered.empty()) return true;
    // GUID_NULL on either side is a wildcard, checked separately for major type and subtype. A
    // registered (video, GUID_NULL) fits an offered (video, any subtype), but not an offered
    // (audio, any subtype).
    auto fits = [](const GUID& a, const GUID& b) {
        return IsEqualGUID(a, GUID_NULL) || IsEqualGUID(b, GUID_NULL) || IsEqualGUID(a, b);
    };
    for (const auto& reg : pin.types)
        for (const auto& off : offered)
            if (fits(reg.first, off.first) && fits(reg.second, off.second)) return true;
    return false;
}

std::vector<CategoryEntry> registeredByMerit(DWORD minimumMerit) {
    std::vector<CategoryEntry> entries;
    // Only the legacy filter category is read.
    for (CategoryEntry& e : enumerateCategory(CLSID_LegacyAmFilterCategory))
        if (e.merit >= minimumMerit) entries.push_back(std::move(e));
    // stable_sort keeps the enumeration order among equal merits, so registry entries stay ahead
    // of built-ins of the same merit. For example, merits 5, 8, 5 come out as 8, then the first 5,
    // then the second 5.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const CategoryEntry& a, const CategoryEntry& b) { return a.merit > b.merit; });
    return entries;
}

namespace {

void put32(std::vector<BYTE>& out, DWORD v) {
    // Writes the least significant byte first regardless of host order: 0x01020304 is written as
    // 04 03 02 01.
    for (int i = 0; i < 4; i++)
        out.push_back((BYTE)(v >> (8 * i)));
}

void putGuid(std::vector<BYTE>& out, const GUID& g) {
    put32(out, g.Data1);
    // Data2 goes in the low half and Data3 in the high half of one word, followed by the eight
    // Data4 bytes. Each GUID therefore takes 16 bytes and a type pair 32, which decodeFilterData
    // relies on.
    put32(out, (DWORD)g.Data2 | ((DWORD)g.Data3 << 16));
    out.insert(out.end(), g.Data4, g.Data4 + 8);
}

// A cursor over the input plus the count of bytes still left. get32 fails without moving when
// fewer than 4 bytes remain.
struct Reader {
    const BYTE* p;
    size_t left;
    bool get32(DWORD* v) {
        if (left < 4) return false;
        *v = (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
        p += 4;
        left -= 4;
        return true;
    }
    bool getGuid(GUID* g) {
        DWORD w = 0;
        if (!get32(&g->Data1) || !get32(&w) || left < 8) return false;
        g->Data2 = (WORD)w;
        g->Data3 = (WORD)(w >> 16);
        std::memcpy(g->Data4, p, 8);
        p += 8;
        left -= 8;
        return true;
    }
};

const DWORD kMagic = 0x3146564B; // "KVF1"

} // namespace

// Layout: magic, version 1, merit and pin count. Then, per pin: a flags word (1 output, 2
// rendered, 4 zero, 8 many), the name length, each character as a 32-bit word, the type count, and
// 32 bytes per type pair. One output pin named "Out" with one type takes 16 + 4 + 4 + 12 + 4 + 32
// = 72 bytes.
std::vector<BYTE> encodeFilterData(DWORD merit, const std::vector<RegisteredPin>& pins) {
    std::vector<BYTE> out;
    put32(out, kMagic);
    put32(out, 1);
    put32(out, merit);
    put32(out, (DWORD)pins.size());
    for (const RegisteredPin& pin : pins) {
        put32(out, (pin.output ? 1u : 0u) | (pin.rendered ? 2u : 0u) | (pin.zero ? 4u : 0u) |
                       (pin.many ? 8u : 0u));
        put32(out, (DWORD)pin.name.size());
        for (WCHAR c : pin.name)
            put32(out, (DWORD)c);
        put32(out, (DWORD)pin.types.size());
        for (const auto& t : pin.types) {
            putGuid(out, t.first);
            putGuid(out, t.second);
        }
    }
    return out;
}

// Defensive: the data may come from anyone's registry; every count is
// checked against the bytes that are really there.
bool decodeFilterData(const BYTE* data, size_t size, DWORD* merit,
                      std::vector<RegisteredPin>* pins) {
    Reader r{data, size};
    DWORD magic = 0, version = 0, m = 0, count = 0;
    // Only version 1 is accepted.
    if (!r.get32(&magic) || magic != kMagic || !r.get32(&version) || version != 1 || !r.get32(&m) ||
        !r.get32(&count))
        return false;
    // Pins are collected here and copied out only when the whole data decodes, so any failure
    // leaves merit and pins untouched. Bytes after the last pin are ignored.
    std::vector<RegisteredPin> out;
    for (DWORD i = 0; i < count; i++) {
        RegisteredPin pin;
        DWORD flags = 0, len = 0, ntypes = 0;
        // Checking len against the bytes left guarantees every character below is present, which
        // is why those get32 results need no check.
        if (!r.get32(&flags) || !r.get32(&len) || len > r.left / 4) return false;
        pin.output = flags & 1;
        pin.rendered = flags & 2;
        pin.zero = flags & 4;
        pin.many = flags & 8;
        for (DWORD c = 0; c < len; c++) {
            DWORD ch = 0;
            r.get32(&ch);
            pin.name.push_back((WCHAR)ch);
        }
        // Each type pair needs 32 bytes, so with 40 bytes left at most one is allowed. A huge pin
        // count cannot run far either, since each pin consumes at least 12 bytes before the data
        // runs out.
        if (!r.get32(&ntypes) || ntypes > r.left / 32) return false;
        for (DWORD t = 0; t < ntypes; t++) {
            GUID major, minor;
            if (!r.getGuid(&major) || !r.getGuid(&minor)) return false;
            pin.types.emplace_back(major, minor);
        }
        out.push_back(std::move(pin));
    }
    *merit = m;
    *pins = std::move(out);
    return true;
}

std::vector<RegisteredPin> pinsFromSetup(const REGFILTERPINS* pins, ULONG count) {
    std::vector<RegisteredPin> out;
    // A null array gives no pins. A null name becomes empty, and a null type GUID becomes
    // GUID_NULL, which pinAccepts treats as a wildcard.
    for (ULONG i = 0; pins && i < count; i++) {
        RegisteredPin pin;
        pin.name = pins[i].strName ? pins[i].strName : L"";
        pin.output = pins[i].bOutput;
        pin.rendered = pins[i].bRendered;
        pin.zero = pins[i].bZero;
        pin.many = pins[i].bMany;
        for (UINT t = 0; pins[i].lpMediaType && t < pins[i].nMediaTypes; t++) {
            const REGPINTYPES& type = pins[i].lpMediaType[t];
            pin.types.emplace_back(type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                   type.clsMinorType ? *type.clsMinorType : GUID_NULL);
        }
        out.push_back(std::move(pin));
    }
    return out;
}

std::vector<RegisteredPin> pinsFromSetup2(const REGFILTERPINS2* pins, ULONG count) {
    std::vector<RegisteredPin> out;
    // REGFILTERPINS2 carries no pin name, so these pins are stored with empty names.
    // IFilterMapper's pin edits by name then find them only under the empty name.
    for (ULONG i = 0; pins && i < count; i++) {
        RegisteredPin pin;
        pin.output = pins[i].dwFlags & REG_PINFLAG_B_OUTPUT;
        pin.rendered = pins[i].dwFlags & REG_PINFLAG_B_RENDERER;
        pin.zero = pins[i].dwFlags & REG_PINFLAG_B_ZERO;
        pin.many = pins[i].dwFlags & REG_PINFLAG_B_MANY;
        for (UINT t = 0; pins[i].lpMediaType && t < pins[i].nMediaTypes; t++) {
            const REGPINTYPES& type = pins[i].lpMediaType[t];
            pin.types.emplace_back(type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                   type.clsMinorType ? *type.clsMinorType : GUID_NULL);
        }
        out.push_back(std::move(pin));
    }
    return out;
}

HRESULT createEntryFilter(const CategoryEntry& entry, IBaseFilter** filter) {
    CheckPointer(filter, E_POINTER);
    *filter = NULL;
    // Entries read from the registry have no create function and are made through COM as
    // in-process servers; built-ins go through their create function instead.
    if (!entry.create)
        return CoCreateInstance(entry.clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                (void**)filter);
    return KvCreateObject(entry.create, NULL, IID_IBaseFilter, (void**)filter);
}

} // namespace kv::media
