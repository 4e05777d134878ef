/*
 * Reads what the system device enumerator holds for each filter and capture device.
 * knownCategories starts from the platform's fixed categories and adds any category registered as
 * an entry of the category list. registeredEntries walks those categories, filters before devices.
 * For each moniker, entriesOf reads the property bag: friendly name, class id, decoded FilterData,
 * serving module and a few device values. Each Entry keeps its moniker for a later bind and points
 * at its Category, which must outlive it.
 */
#include "registered_entries.h"
#include "media_type_text.h"

#include "graph/filter_registry.h"
#include "graph_chain.h"

#include <media/builtin_filters.h>
#include <win32/text_std.h>

#include <filesystem>
#include <iterator>

namespace kvinspect {

namespace {

using kv::graphchain::readText;
using kv::graphdot::guidName;
using kv::media::ComPtr;

// The merit and pins the entry was registered with, from its FilterData.
bool readRegistration(IPropertyBag* bag, Entry* entry) {
    // VariantInit before Read and VariantClear after free whatever the bag allocated on every
    // path, including a value of another type.
    VARIANT value;
    VariantInit(&value);
    bool read = false;
    if (SUCCEEDED(bag->Read(L"FilterData", &value, nullptr)) && value.vt == (VT_ARRAY | VT_UI1) &&
        value.parray) {
        void* bytes = nullptr;
        // The element count of the first dimension, which for a byte array is its length in bytes.
        const ULONG size = value.parray->rgsabound[0].cElements;
        std::vector<kv::media::RegisteredPin> pins;
        if (SUCCEEDED(SafeArrayAccessData(value.parray, &bytes))) {
            read = kv::media::decodeFilterData(static_cast<const BYTE*>(bytes), size, &entry->merit,
                                               &pins);
            SafeArrayUnaccessData(value.parray);
        }
        // Whatever pins the decoder produced get readable names and GUID text; an entry without
        // FilterData keeps no pins and reports no registration.
        for (const kv::media::RegisteredPin& pin : pins) {
            RegisteredPin shown{
                kv::toNarrow(pin.name.c_str()), pin.output, pin.rendered, pin.zero, pin.many, {}};
            for (const auto& [major, subtype] : pin.types)
                shown.types.push_back({guidName(major), guidName(subtype)});
            entry->pins.push_back(std::move(shown));
        }
    }
    VariantClear(&value);
    return read;
}

// A module registered for the class (InprocServer32), else the system
// module's built-in table.
std::string moduleOf(REFCLSID clsid) {
    const std::wstring key =
        L"CLSID\\" + kv::toWide(kv::graphdot::guidText(clsid)) + L"\\InprocServer32";
    HKEY handle = nullptr;
    std::wstring path;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        WCHAR text[4096] = {};
        // Leaves room for one zero WCHAR at the end, so the value is terminated even if the
        // registry stored it without one.
        DWORD size = sizeof text - sizeof(WCHAR), type = 0;
        if (RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            path = text;
        RegCloseKey(handle);
    }
    // A registered path that is not on disk is still shown, marked " (missing)"; with no path the
    // built-in table decides, else "-".
    if (!path.empty()) {
        const std::string file = kv::toNarrow(path.c_str());
        std::error_code error;
        return std::filesystem::exists(file, error) ? file : file + " (missing)";
    }
    kv::media::BuiltinFilter builtin;
    return kv::media::findBuiltinFilter(clsid, &builtin) ? "built in (kvmedia)" : "-";
}

// The entry's values besides the standard ones, as text where they are text.
void readProperties(IPropertyBag* bag, Entry* entry) {
    // The bag has no enumeration; the values devices are known to carry.
    for (LPCOLESTR name : {L"Source", L"DevicePath", L"Description"}) {
        const std::string value = readText(bag, name);
        if (!value.empty()) entry->properties.emplace_back(kv::toNarrow(name), value);
    }
}

std::vector<Entry> entriesOf(ICreateDevEnum* enumerator, const Category& category) {
    std::vector<Entry> entries;
    IEnumMoniker* monikers = nullptr;
    // An empty category yields S_FALSE and no enumerator, so anything but S_OK gives no entries.
    if (enumerator->CreateClassEnumerator(category.id, &monikers, 0) != S_OK) return entries;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        Entry entry;
        entry.moniker = ComPtr<IMoniker>(moniker);
        // Next handed over one reference, which is dropped once the entry holds the moniker.
        moniker->Release();
        ComPtr<IPropertyBag> bag;
        // An entry whose property bag cannot be read is left out of the listing.
        if (FAILED(entry.moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid())))
            continue;
        entry.name = readText(bag.get(), L"FriendlyName");
        CLSIDFromString(kv::toWide(readText(bag.get(), L"CLSID")).c_str(), &entry.clsid);
        entry.category = &category;
        entry.hasRegistration = readRegistration(bag.get(), &entry);
        entry.module = moduleOf(entry.clsid);
        readProperties(bag.get(), &entry);
        entries.push_back(std::move(entry));
    }
    monikers->Release();
    return entries;
}

} // namespace

std::vector<Category> knownCategories() {
    std::vector<Category> categories = {
        {CLSID_LegacyAmFilterCategory, "Filters", false},
        {CLSID_VideoCompressorCategory, "Video compressors", false},
        {CLSID_AudioCompressorCategory, "Audio compressors", false},
        {CLSID_AudioRendererCategory, "Audio renderers", false},
        {CLSID_MidiRendererCategory, "MIDI renderers", false},
        {CLSID_VideoInputDeviceCategory, "Video input devices", true},
        {CLSID_AudioInputDeviceCategory, "Audio input devices", true},
    };
    // Categories made with IFilterMapper2::CreateCategory are entries of
    // their own category.
    ICreateDevEnum* enumerator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&enumerator))))
        return categories;
    const Category all{CLSID_ActiveMovieCategories, "Categories", false};
    // An entry of the category list carries the category's id as its class id, so it is added only
    // when no listed category, including those added earlier in this loop, has that id; these
    // entries point at the local all and are dropped before it is.
    for (const Entry& entry : entriesOf(enumerator, all)) {
        bool known = false;
        for (const Category& category : categories)
            known |= IsEqualCLSID(category.id, entry.clsid) != 0;
        if (!known) categories.push_back({entry.clsid, entry.name, false});
    }
    enumerator->Release();
    return categories;
}

std::vector<Entry> registeredEntries(ICreateDevEnum* enumerator,
                                     const std::vector<Category>& categories) {
    std::vector<Entry> entries;
    // Two passes, filters then devices, keep each kind in category order; entries point into the
    // caller's vector, which must not grow or move while they are in use.
    for (bool devices : {false, true})
        for (const Category& category : categories)
            if (category.devices == devices) {
                std::vector<Entry> more = entriesOf(enumerator, category);
                entries.insert(entries.end(), std::make_move_iterator(more.begin()),
                               std::make_move_iterator(more.end()));
            }
    return entries;
}

std::string meritText(DWORD merit) {
    // Ordered from highest to lowest, so the first value not above merit is the nearest named
    // level below: 0x00800001 prints "0x00800001 preferred+1", and 0x00100060 prints "0x00100060
    // hw compressor+16".
    static const std::pair<DWORD, const char*> kMerits[] = {
        {MERIT_PREFERRED, "preferred"},         {MERIT_NORMAL, "normal"},
        {MERIT_UNLIKELY, "unlikely"},           {MERIT_DO_NOT_USE, "do not use"},
        {MERIT_HW_COMPRESSOR, "hw compressor"}, {MERIT_SW_COMPRESSOR, "sw compressor"}};
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(merit));
    for (const auto& [value, name] : kMerits)
        if (merit >= value)
            return std::string(hex) + " " + name +
                   (merit > value ? "+" + std::to_string(merit - value) : "");
    // A merit below the software compressor level has no name and shows as hex alone.
    return hex;
}

} // namespace kvinspect
