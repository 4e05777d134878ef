// Category entries as the mapper stores them and the device enumerator lists
// them. Layout (HKEY_CLASSES_ROOT):
//   CLSID\{category}\Instance\{instance}   instance: the filter's "{CLSID}" by default
//     "FriendlyName" REG_SZ
//     "CLSID"        REG_SZ "{...}"
//     "FilterData"   REG_BINARY, merit and registered pins (encodeFilterData)
// A category lists its registry entries (in the registry's key order), then
// the built-in filters of that category whose class has no registry entry.
#pragma once
#include "media/builtin_filters.h"
#include <string>
#include <vector>

namespace kv::media {

// (major, subtype) pairs; GUID_NULL matches anything.
using TypePairs = std::vector<std::pair<GUID, GUID>>;

struct RegisteredPin {
    std::wstring name;
    bool output = false;
    bool rendered = false;
    bool zero = false;
    bool many = false;
    TypePairs types;
};

// Whether a registered pin may take one of the offered types. A pin
// registered without types (they are known only at run time) and an empty
// offer match anything. The mapper and intelligent connection both use it.
bool pinAccepts(const RegisteredPin& pin, const TypePairs& offered);

// A value of an entry, as the registry holds it (REG_SZ text with its zero).
struct EntryValue {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct CategoryEntry {
    std::wstring friendlyName;
    CLSID clsid = GUID_NULL;
    DWORD merit = MERIT_DO_NOT_USE;
    std::vector<RegisteredPin> pins;
    std::vector<EntryValue> values;    // what the entry's property bag shows
    LPFNNewCOMObject create = nullptr; // set for built-in filters
};

std::wstring guidText(REFGUID guid);
std::wstring categoryInstanceKey(REFCLSID category);
EntryValue stringValue(LPCWSTR name, const std::wstring& text);

// Registry entries, then built-ins not already listed (by class).
std::vector<CategoryEntry> enumerateCategory(REFCLSID category);
// The registered-filter category's entries of at least that merit, best
// merit first (equal merits in listing order).
std::vector<CategoryEntry> registeredByMerit(DWORD minimumMerit);

// FilterData: "KVF1", version 1, merit, pin count, then per pin its flags
// (1 output, 2 rendered, 4 zero, 8 many), name length and WCHARs, type count
// and 16-byte (major, subtype) pairs. All numbers 32-bit little-endian.
std::vector<BYTE> encodeFilterData(DWORD merit, const std::vector<RegisteredPin>& pins);
bool decodeFilterData(const BYTE* data, size_t size, DWORD* merit,
                      std::vector<RegisteredPin>* pins);
std::vector<RegisteredPin> pinsFromSetup(const REGFILTERPINS* pins, ULONG count);
std::vector<RegisteredPin> pinsFromSetup2(const REGFILTERPINS2* pins, ULONG count);

// Creates a new instance of an entry's filter: built-ins directly, others
// through COM by class.
HRESULT createEntryFilter(const CategoryEntry& entry, IBaseFilter** filter);

} // namespace kv::media
