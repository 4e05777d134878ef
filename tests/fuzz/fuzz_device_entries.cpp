// Category entries as the device enumerator and the filter mapper read them
// from the registry: a virtual camera's description (friendly name, class,
// "Source" or "DevicePath") or a registered filter's entry with its
// "FilterData" blob, each value of any type and content. Every entry is then
// listed, its property bag read and its moniker bound, as the hosts do.
#include "filter_ids.h"
#include "fuzz_env.h"

#include <dshow.h>
#include <media/device_catalog.h>
#include <win32/text_std.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// The names the hosts read back from a property bag. writeEntry picks a value name from this
// table, and useEntries reads every name in it, so each value written under one of these names is
// met by the bag's Read.
const wchar_t* const kValueNames[] = {L"FriendlyName", L"CLSID",      L"Source",
                                      L"DevicePath",   L"FilterData", L"Merit"};

// Builds "CLSID\{category}\Instance\Fuzz" under HKEY_CLASSES_ROOT. StringFromCLSID gives the
// braced text, which is freed once it has been copied into the key.
std::wstring instanceKey(REFCLSID category) {
    LPOLESTR text = nullptr;
    StringFromCLSID(category, &text);
    std::wstring key = std::wstring(L"CLSID\\") + text + L"\\Instance\\Fuzz";
    CoTaskMemFree(text);
    return key;
}

// Consumes the rest of the input as a run of values, each with its own name, type and data. A
// later value with the same name replaces the earlier one.
void writeEntry(FuzzedDataProvider& input, HKEY key) {
    while (input.remaining_bytes() > 0) {
        // The range is inclusive, so a pick equal to the table size (6) selects a random name of
        // up to 40 characters instead of a known one.
        const size_t pick = input.ConsumeIntegralInRange<size_t>(0, std::size(kValueNames));
        const std::wstring name = pick < std::size(kValueNames)
                                      ? kValueNames[pick]
                                      : kv::toWide(input.ConsumeRandomLengthString(40));
        // The type is drawn apart from the data, from REG_NONE to REG_DWORD. So a DWORD value may
        // carry text, and a string value may carry odd-length bytes.
        const DWORD type = input.ConsumeIntegralInRange<DWORD>(0, 4);
        if (input.ConsumeBool()) {
            // Text as a tool would write it.
            const std::string text = input.ConsumeRandomLengthString(300);
            const std::wstring wide = kv::toWide(text);
            // The size counts the terminating NUL in wide characters, so "ab" gives (2 + 1) * 2 =
            // 6 bytes.
            RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        } else {
            // ConsumeBytes returns fewer bytes when the input runs short, so the size passed below
            // comes from the vector, not from the requested length.
            const auto bytes =
                input.ConsumeBytes<BYTE>(input.ConsumeIntegralInRange<size_t>(0, 1024));
            RegSetValueExW(key, name.c_str(), 0, type, bytes.data(),
                           static_cast<DWORD>(bytes.size()));
        }
    }
}

// For every entry the enumerator lists, reads every known name from its property bag, then binds
// the entry to a filter and walks its pins. Return codes past creation are not checked, so a run
// only has to return cleanly.
void useEntries(REFCLSID category) {
    ICreateDevEnum* devices = nullptr;
    // Failing to create the enumerator is an environment fault, not an input fault, so the run
    // aborts.
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&devices))))
        std::abort();
    IEnumMoniker* entries = nullptr;
    // Compared with S_OK because an empty category answers S_FALSE with no enumerator.
    if (devices->CreateClassEnumerator(category, &entries, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        while (entries->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                 reinterpret_cast<void**>(&bag)))) {
                for (const wchar_t* name : kValueNames) {
                    // Each Read gets a fresh VARIANT, and VariantClear frees whatever type the bag
                    // produced before the next name.
                    VARIANT var;
                    VariantInit(&var);
                    bag->Read(name, &var, nullptr);
                    VariantClear(&var);
                }
                bag->Release();
            }
            IBaseFilter* filter = nullptr;
            if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                reinterpret_cast<void**>(&filter)))) {
                IEnumPins* pins = nullptr;
                if (SUCCEEDED(filter->EnumPins(&pins))) {
                    IPin* pin = nullptr;
                    while (pins->Next(1, &pin, nullptr) == S_OK)
                        pin->Release();
                    pins->Release();
                }
                filter->Release();
            }
            moniker->Release();
        }
        entries->Release();
    }
    devices->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::initPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The first choice picks the camera category or the legacy filter category, and the rest of
    // the input describes the entry.
    const CLSID& category =
        input.ConsumeBool() ? CLSID_VideoInputDeviceCategory : CLSID_LegacyAmFilterCategory;
    const std::wstring path = instanceKey(category);
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) std::abort();
    writeEntry(input, key);
    RegCloseKey(key);
    useEntries(category);
    // Deleting the whole tree means the next run does not see this run's entry.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    return 0;
}
