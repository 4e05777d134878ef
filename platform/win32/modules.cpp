// Modules are shared objects loaded with dlopen. An HMODULE is the loader's
// handle; the main program's handle is dlopen(nullptr).
#include "text_codec.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
thread_local std::string loaderError;

HMODULE asModule(void* handle) {
    return static_cast<HMODULE>(handle);
}

HMODULE mainProgram() {
    return asModule(dlopen(nullptr, RTLD_NOW));
}

// Windows tells "not there" (also a missing dependency) from "not a module".
DWORD classifyLoadFailure(const char* path, const std::string& message) {
    struct stat st {};
    if (std::strchr(path, '/') && stat(path, &st) != 0) return ERROR_MOD_NOT_FOUND;
    if (message.find("No such file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

// The path of a loaded object; "" for the main program.
std::string pathOf(HMODULE module) {
    if (!module) module = mainProgram();
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
    if (map->l_name && *map->l_name) {
        // Windows always answers with a full path; a module loaded by a relative
        // path is resolved against the current directory.
        if (map->l_name[0] == '/') return map->l_name;
        char* full = realpath(map->l_name, nullptr);
        std::string result = full ? full : map->l_name;
        std::free(full);
        return result;
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, n) : std::string();
}

// Copies with the Win32 truncation rule: a short buffer gets as much as fits
// plus the zero, the result is the buffer size and the error is set.
template <typename Char>
DWORD copyPath(const std::basic_string<Char>& path, Char* out, DWORD size) {
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!out || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        std::memcpy(out, path.data(), (size - 1) * sizeof(Char));
        out[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(Char));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
} // namespace

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = dlerror();
        loaderError = message ? message : "";
        SetLastError(classifyLoadFailure(path, loaderError));
        return nullptr;
    }
    loaderError.clear();
    return asModule(handle);
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(kvwin32::wideToAnsi(path).c_str());
}

extern "C" LPCSTR KvLastLoaderError(void) {
    return loaderError.c_str();
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE module) {
    if (!module || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

extern "C" void* WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    // Names below 0x10000 are export ordinals, which shared objects do not have.
    if (!module || reinterpret_cast<uintptr_t>(name) < 0x10000) {
        SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return symbol;
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
    return copyPath(pathOf(module), path, size);
}

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size) {
    return copyPath(kvwin32::ansiToWide(pathOf(module)), path, size);
}

// Like Windows, the result carries no reference of its own.
extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (!name) return mainProgram();
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);
    return asModule(handle);
}

extern "C" HMODULE KvModuleFromAddress(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!map->l_name || !*map->l_name) return mainProgram();
    return GetModuleHandleA(map->l_name);
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
    return name ? GetModuleHandleA(kvwin32::wideToAnsi(name).c_str()) : GetModuleHandleA(nullptr);
}
