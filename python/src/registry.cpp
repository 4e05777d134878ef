/*
 * Lists the platform's registered filters and video capture devices as Python tuples. forEachEntry
 * walks one category through the system device enumerator and hands each entry's property bag to a
 * callback. filters() runs it over every category in kCategories and adds a merit read by
 * readMerit; devices() runs it over the video input category alone. Failing to create the
 * enumerator or enumerate a category throws StatusError, while an entry whose bag cannot be bound
 * is skipped.
 */
#include "registry.h"

#include "com_scope.h"
#include "graph_chain.h"
#include "status_error.h"

#include <dshow.h>
#include <win32/text_std.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace py = pybind11;

namespace kelvane {

namespace {

struct Category {
    const GUID* id;
    const char* name;
};

// filters() reports entries in this order, and an entry registered under two categories appears
// once for each.
const Category kCategories[] = {
    {&CLSID_LegacyAmFilterCategory, "DirectShow Filters"},
    {&CLSID_VideoInputDeviceCategory, "Video Capture Sources"},
    {&CLSID_AudioInputDeviceCategory, "Audio Capture Sources"},
    {&CLSID_VideoCompressorCategory, "Video Compressors"},
    {&CLSID_AudioCompressorCategory, "Audio Compressors"},
    {&CLSID_AudioRendererCategory, "Audio Renderers"},
};

// The merit inside an entry's "FilterData" block: the block opens with the
// mapper's tag "KVF1", a version (1) and the merit, as 32-bit words.
std::optional<unsigned> readMerit(IPropertyBag* bag) {
    // Initialised first so that the VariantClear at the end is valid whether or not Read filled
    // the variant.
    VARIANT var;
    VariantInit(&var);
    std::optional<unsigned> merit;
    if (SUCCEEDED(bag->Read(L"FilterData", &var, nullptr)) && var.vt == (VT_ARRAY | VT_UI1) &&
        var.parray) {
        LONG upper = -1;
        void* bytes = nullptr;
        // upper + 1 is the byte count of an array starting at 0, and three 32-bit words need 12. A
        // 10-byte block (upper 9) leaves merit empty, and filters() then reports None.
        if (SUCCEEDED(SafeArrayGetUBound(var.parray, 1, &upper)) && upper + 1 >= 12 &&
            SUCCEEDED(SafeArrayAccessData(var.parray, &bytes))) {
            std::uint32_t words[3];
            // memcpy avoids any assumption about the alignment of the array's data.
            std::memcpy(words, bytes, sizeof words);
            if (words[0] == 0x3146564Bu && words[1] == 1) merit = words[2];
            SafeArrayUnaccessData(var.parray);
        }
    }
    VariantClear(&var);
    return merit;
}

// Calls visit with each entry's property bag in a category.
void forEachEntry(REFCLSID category, const std::function<void(IPropertyBag*)>& visit) {
    enterApartment();
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr)) throw StatusError(hr, "cannot create the system device enumerator");
    IEnumMoniker* monikers = nullptr;
    hr = devEnum->CreateClassEnumerator(category, &monikers, 0);
    devEnum->Release();
    if (FAILED(hr)) throw StatusError(hr, "cannot enumerate a category");
    // S_FALSE means the category has no entries and no enumerator was handed back.
    if (hr != S_OK) return; // an empty category
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        // An entry whose storage cannot be bound is skipped rather than failing the whole listing.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                             reinterpret_cast<void**>(&bag)))) {
            visit(bag);
            bag->Release();
        }
        moniker->Release();
    }
    monikers->Release();
}

} // namespace

py::list filters() {
    py::list found;
    for (const Category& category : kCategories)
        forEachEntry(*category.id, [&](IPropertyBag* bag) {
            const std::optional<unsigned> merit = readMerit(bag);
            found.append(py::make_tuple(kv::graphchain::readText(bag, L"FriendlyName"),
                                        kv::graphchain::readText(bag, L"CLSID"),
                                        merit ? py::object(py::int_(*merit)) : py::none(),
                                        category.name));
        });
    return found;
}

py::list devices() {
    py::list found;
    forEachEntry(CLSID_VideoInputDeviceCategory, [&](IPropertyBag* bag) {
        std::string source = kv::graphchain::readText(bag, L"Source");
        // An entry with an empty Source value falls back to its DevicePath.
        if (source.empty()) source = kv::graphchain::readText(bag, L"DevicePath");
        found.append(py::make_tuple(kv::graphchain::readText(bag, L"FriendlyName"),
                                    kv::graphchain::readText(bag, L"CLSID"), source));
    });
    return found;
}

} // namespace kelvane
