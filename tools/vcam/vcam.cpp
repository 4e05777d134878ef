// vcam: manages virtual cameras, the video-input devices that tests, demos
// and machines without a camera use.
//
//   vcam add "Alpha Cam" --pattern        a moving, time-stamped test pattern
//   vcam add "Zeta Cam" --file clip.avi   a media file played in a loop
//   vcam list                             every video-input device
//   vcam remove "Alpha Cam"
//
// A device is stored in the registry under its friendly name; adding a name
// again replaces its source. A file is checked by opening it as the camera
// would, so a camera that cannot play is never registered.
#include "filter_ids.h"
#include "graph_chain.h"

#include <dshow.h>
#include <media/device_catalog.h>
#include <objbase.h>
#include <win32/text_std.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxNameLength = 128;

int usage() {
    std::fprintf(stderr, "usage: vcam add NAME (--pattern | --file PATH)\n"
                         "       vcam list\n"
                         "       vcam remove NAME\n");
    return 2;
}

struct Device {
    std::string name;
    std::string source; // "Source" of a virtual camera, or "DevicePath"
    bool isVirtual;
};

// The device enumerator shows an unreadable registry as an empty category,
// so the registry is read once here to tell the two apart.
bool registryReadable() {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key);
    if (key) RegCloseKey(key);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
    std::fprintf(stderr, "vcam: cannot read the registry (error %ld)\n", static_cast<long>(status));
    return false;
}

// Every video-input device; false (with a message) when they cannot be read.
bool listDevices(std::vector<Device>* devices) {
    ICreateDevEnum* devEnum = nullptr;
    if (!registryReadable()) return false;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)))) {
        std::fprintf(stderr, "vcam: cannot enumerate devices\n");
        return false;
    }
    IEnumMoniker* monikers = nullptr;
    if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        while (monikers->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                 reinterpret_cast<void**>(&bag)))) {
                const std::string source = kv::graphchain::readText(bag, L"Source");
                devices->push_back(
                    {kv::graphchain::readText(bag, L"FriendlyName"),
                     source.empty() ? kv::graphchain::readText(bag, L"DevicePath") : source,
                     !source.empty()});
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devEnum->Release();
    return true;
}

// Opens the source the way the camera filter will; false with a reason.
bool canPlay(const std::wstring& source) {
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(kv::filters::CLSID_KvVideoCapture, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
        return false;
    IPersistPropertyBag* persist = nullptr;
    IPropertyBag* bag = nullptr;
    bool ok = SUCCEEDED(filter->QueryInterface(IID_IPersistPropertyBag,
                                               reinterpret_cast<void**>(&persist))) &&
              SUCCEEDED(KvCreateMemoryPropertyBag(&bag));
    if (ok) {
        VARIANT var;
        VariantInit(&var);
        var.vt = VT_BSTR;
        var.bstrVal = SysAllocString(source.c_str());
        ok = SUCCEEDED(bag->Write(L"Source", &var)) && SUCCEEDED(persist->Load(bag, nullptr));
        VariantClear(&var);
    }
    if (bag) bag->Release();
    if (persist) persist->Release();
    filter->Release();
    return ok;
}

int add(const std::string& name, const std::string& kind, const std::string& path) {
    std::string source;
    if (kind == "--pattern") {
        source = "pattern";
    } else if (kind == "--file") {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(path, error);
        if (path.empty() || error || !std::filesystem::is_regular_file(absolute, error)) {
            std::fprintf(stderr, "vcam: no such file: %s\n", path.c_str());
            return 1;
        }
        source = "file:" + absolute.string();
        if (!canPlay(kv::toWide(source))) {
            std::fprintf(stderr, "vcam: %s is not a video file that can be played\n", path.c_str());
            return 1;
        }
    } else {
        return usage();
    }
    const std::wstring wideName = kv::toWide(name);
    const HRESULT hr = kv::media::registerVirtualCaptureDevice(wideName.c_str(), wideName.c_str(),
                                                               kv::filters::CLSID_KvVideoCapture,
                                                               kv::toWide(source).c_str());
    if (FAILED(hr)) {
        std::fprintf(stderr, "vcam: cannot add \"%s\" (0x%08x)\n", name.c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("added \"%s\": %s\n", name.c_str(), source.c_str());
    return 0;
}

int remove(const std::string& name) {
    std::vector<Device> devices;
    if (!listDevices(&devices)) return 1;
    // Compared as stored (wide text), so that a name registered before names
    // had to be valid UTF-8 can still be removed as it was typed.
    const std::wstring wideName = kv::toWide(name);
    bool found = false;
    for (const Device& device : devices)
        found = found || (device.isVirtual && kv::toWide(device.name) == wideName);
    if (!found) {
        std::fprintf(stderr, "vcam: no virtual camera named \"%s\"\n", name.c_str());
        return 1;
    }
    const HRESULT hr = kv::media::unregisterVirtualCaptureDevice(kv::toWide(name).c_str());
    if (FAILED(hr)) {
        std::fprintf(stderr, "vcam: cannot remove \"%s\" (0x%08x)\n", name.c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("removed \"%s\"\n", name.c_str());
    return 0;
}

int list() {
    std::vector<Device> devices;
    if (!listDevices(&devices)) return 1;
    for (const Device& device : devices)
        std::printf("%s\t%s\t%s\n", device.name.c_str(), device.isVirtual ? "virtual" : "device",
                    device.source.c_str());
    return 0;
}

// The number of characters of a UTF-8 text, or -1 when it is not valid
// UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
long utf8Characters(const std::string& text) {
    long count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (!length || i + length > text.size()) return -1;
        unsigned long value = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return -1;
            value = (value << 6) | (next & 0x3F);
        }
        static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return -1;
        i += length;
    }
    return count;
}

// A name is 1 to 128 characters of UTF-8 without a backslash (the registry's
// separator) or control characters (tab and line breaks would break the
// lines of `vcam list`).
bool validName(const std::string& name) {
    const long characters = utf8Characters(name);
    bool control = false;
    for (unsigned char c : name)
        control = control || c < 0x20 || c == 0x7F;
    if (characters < 1 || characters > static_cast<long>(kMaxNameLength) || control ||
        name.find('\\') != std::string::npos) {
        std::fprintf(stderr,
                     "vcam: a name is 1 to %zu characters of UTF-8 text, with no backslash and no "
                     "control characters\n",
                     kMaxNameLength);
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "list" && argc == 2) return list();
    if (command == "add" && (argc == 4 || argc == 5))
        return validName(argv[2]) ? add(argv[2], argv[3], argc == 5 ? argv[4] : "") : 1;
    // Removal takes any name, so that one registered before names were
    // checked can go.
    if (command == "remove" && argc == 3) return remove(argv[2]);
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "vcam: cannot initialise COM\n");
        return 1;
    }
    const int status = run(argc, argv);
    CoUninitialize();
    return status;
}
