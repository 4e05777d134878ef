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

std::string readString(IPropertyBag* bag, LPCOLESTR name) {
    VARIANT var;
    VariantInit(&var);
    std::string value;
    if (SUCCEEDED(bag->Read(name, &var, nullptr)) && var.vt == VT_BSTR && var.bstrVal)
        value = kv::toNarrow(var.bstrVal);
    VariantClear(&var);
    return value;
}

std::vector<Device> listDevices() {
    std::vector<Device> devices;
    ICreateDevEnum* devEnum = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum))))
        return devices;
    IEnumMoniker* monikers = nullptr;
    if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        while (monikers->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                 reinterpret_cast<void**>(&bag)))) {
                const std::string source = readString(bag, L"Source");
                devices.push_back({readString(bag, L"FriendlyName"),
                                   source.empty() ? readString(bag, L"DevicePath") : source,
                                   !source.empty()});
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devEnum->Release();
    return devices;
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
    bool found = false;
    for (const Device& device : listDevices())
        found = found || (device.isVirtual && device.name == name);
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
    for (const Device& device : listDevices())
        std::printf("%s\t%s\t%s\n", device.name.c_str(), device.isVirtual ? "virtual" : "device",
                    device.source.c_str());
    return 0;
}

bool validName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name.find('\\') != std::string::npos) {
        std::fprintf(stderr, "vcam: a name has 1 to %zu characters and no backslash\n",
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
    if (command == "remove" && argc == 3) return validName(argv[2]) ? remove(argv[2]) : 1;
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
