// In-process server modules: found through the registry or in the list of
// system modules, loaded once, entered through DllGetClassObject, and let go
// when DllCanUnloadNow agrees (system modules stay for the process's life:
// libraries with static state and thread-local data cannot be unloaded
// safely, and the platform's own classes are wanted again soon anyway).
#include "com_internal.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <map>
#include <mutex>
#include <vector>

namespace {

struct Module {
    HMODULE handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    bool system = false;
    int pins = 0;      // activations in progress
    unsigned uses = 0; // activations ever started; a change vetoes an unload
};

std::mutex g_mutex;
std::map<std::string, Module> g_modules;
std::vector<std::string> g_systemModules{"libkvmedia.so"};

// The folder holding this library: system modules are installed beside it.
std::string runtimeDirectory() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&runtimeDirectory), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string systemModulePath(const std::string& name) {
    return name.find('/') == std::string::npos ? runtimeDirectory() + "/" + name : name;
}

bool isSystemModulePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return false;
    std::vector<std::string> names;
    {
        std::lock_guard lock(g_mutex);
        names = g_systemModules;
    }
    char candidate[PATH_MAX];
    for (const std::string& name : names)
        if (realpath(systemModulePath(name).c_str(), candidate) &&
            std::strcmp(candidate, resolved) == 0)
            return true;
    return false;
}

// Pins the module at `path` (loading it on first use) so that it cannot be
// unloaded while a class object is being obtained from it.
HRESULT pinModule(const std::string& path, bool system, Module& out) {
    {
        std::lock_guard lock(g_mutex);
        auto it = g_modules.find(path);
        if (it != g_modules.end()) {
            ++it->second.pins;
            ++it->second.uses;
            out = it->second;
            return S_OK;
        }
    }
    if (!fileExists(path)) return CO_E_DLLNOTFOUND;
    // Loading runs the module's initialisers, which may call back into the
    // runtime: never under the lock.
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) return CO_E_ERRORINDLL;
    Module loaded;
    loaded.handle = handle;
    loaded.getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(handle, "DllGetClassObject"));
    loaded.canUnloadNow =
        reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(handle, "DllCanUnloadNow"));
    // A registry entry may name a system module too; it stays loaded all the same.
    loaded.system = system || isSystemModulePath(path);
    if (!loaded.getClassObject) {
        FreeLibrary(handle);
        return CO_E_ERRORINDLL;
    }
    std::unique_lock lock(g_mutex);
    auto [it, inserted] = g_modules.emplace(path, loaded);
    ++it->second.pins;
    ++it->second.uses;
    out = it->second;
    lock.unlock();
    if (!inserted) FreeLibrary(handle); // another thread loaded it meanwhile
    return S_OK;
}

void unpinModule(const std::string& path) {
    std::lock_guard lock(g_mutex);
    auto it = g_modules.find(path);
    if (it != g_modules.end()) --it->second.pins;
}

HRESULT askModule(const std::string& path, bool system, REFCLSID clsid, REFIID riid, void** ppv) {
    Module module;
    HRESULT hr = pinModule(path, system, module);
    if (FAILED(hr)) return hr;
    hr = module.getClassObject(clsid, riid, ppv);
    unpinModule(path);
    return hr;
}

// Default value of CLSID\{...}\InprocServer32, or empty when there is none.
std::string registeredModulePath(REFCLSID clsid) {
    WCHAR guid[39];
    StringFromGUID2(clsid, guid, 39);
    std::wstring keyName = std::wstring(L"CLSID\\") + guid + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0, bytes = 0;
    std::wstring value;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
        std::vector<WCHAR> buffer(bytes / sizeof(WCHAR) + 1, L'\0');
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             &bytes) == ERROR_SUCCESS)
            value = buffer.data();
    }
    RegCloseKey(key);
    return kvcom::narrow(value);
}

} // namespace

HRESULT kvcom::classObjectFromRegistry(REFCLSID clsid, REFIID riid, void** ppv, bool& registered) {
    std::string path = registeredModulePath(clsid);
    registered = !path.empty();
    if (!registered) return REGDB_E_CLASSNOTREG;
    return askModule(path, false, clsid, riid, ppv);
}

HRESULT kvcom::classObjectFromSystemModules(REFCLSID clsid, REFIID riid, void** ppv) {
    std::vector<std::string> names;
    {
        std::lock_guard lock(g_mutex);
        names = g_systemModules;
    }
    for (const std::string& name : names) {
        const std::string path = systemModulePath(name);
        if (!fileExists(path)) continue; // a system module that is not installed
        // Asked for IUnknown: a module that does not serve the class says
        // CLASS_E_CLASSNOTAVAILABLE whatever interface is asked for, but one
        // asked for an unusual interface might refuse with E_NOINTERFACE first.
        IUnknown* object = nullptr;
        HRESULT hr = askModule(path, true, clsid, IID_IUnknown, reinterpret_cast<void**>(&object));
        if (hr == CLASS_E_CLASSNOTAVAILABLE) continue;
        if (FAILED(hr)) {
            OutputDebugStringA(
                ("kvcom: system module " + path + " cannot serve classes\n").c_str());
            continue;
        }
        hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    return REGDB_E_CLASSNOTREG;
}

void kvcom::freeUnusedModules() {
    struct Candidate {
        std::string path;
        LPFNCANUNLOADNOW canUnloadNow;
        unsigned uses;
    };
    std::vector<Candidate> candidates;
    {
        std::lock_guard lock(g_mutex);
        for (auto& [path, module] : g_modules)
            if (!module.system && module.pins == 0 && module.canUnloadNow) {
                ++module.pins; // keeps it loaded while DllCanUnloadNow runs
                candidates.push_back({path, module.canUnloadNow, module.uses});
            }
    }
    std::vector<HMODULE> unload;
    for (const Candidate& candidate : candidates) {
        const bool idle = candidate.canUnloadNow() == S_OK;
        std::lock_guard lock(g_mutex);
        Module& module = g_modules[candidate.path];
        --module.pins;
        // An activation that started after the question makes the answer stale.
        if (idle && module.pins == 0 && module.uses == candidate.uses) {
            unload.push_back(module.handle);
            g_modules.erase(candidate.path);
        }
    }
    for (HMODULE handle : unload)
        FreeLibrary(handle);
}

extern "C" void WINAPI CoFreeUnusedLibraries(void) {
    kvcom::freeUnusedModules();
}

extern "C" void KvAddSystemModule(const char* fileName) {
    if (!fileName || !*fileName) return;
    std::lock_guard lock(g_mutex);
    for (const std::string& name : g_systemModules)
        if (name == fileName) return;
    g_systemModules.emplace_back(fileName);
}
