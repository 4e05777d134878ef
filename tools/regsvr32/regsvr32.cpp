// regsvr32 [/u] [/s] [/c] MODULE
//
// Loads MODULE and calls its DllRegisterServer (or, with /u,
// DllUnregisterServer) inside one registry transaction: all that the call
// writes is kept, or (when it fails or the process dies) none of it. Options are single letters
// after '/' or '-', in any case; "--" ends the options, so a module path may start with '/' or '-'.
// /s prints nothing (the exit code tells the outcome); /c is accepted for
// compatibility (output always goes to the console).
//
// Exit codes: 0 success, 1 bad usage, 3 module missing or not loadable,
// 4 entry point missing, 5 entry point returned a failure code.
#include <windows.h>
#include <win32/registry_transaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
enum ExitCode { kSuccess = 0, kBadUsage = 1, kLoadFailed = 3, kNoEntry = 4, kCallFailed = 5 };

struct Options {
    bool unregister = false;
    bool silent = false;
    const char* module = nullptr;
};

bool isOption(const char* arg) {
    return (arg[0] == '/' || arg[0] == '-') && arg[1] && !arg[2];
}

bool parse(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && isOption(arg)) {
            switch (arg[1] | 0x20) {
            case 'u':
                options.unregister = true;
                break;
            case 's':
                options.silent = true;
                break;
            case 'c':
                break;
            default:
                return false;
            }
        } else if (!options.module) {
            options.module = arg;
        } else {
            return false;
        }
    }
    return options.module != nullptr;
}

void report(const Options& options, FILE* stream, const std::string& text) {
    if (!options.silent) std::fprintf(stream, "%s\n", text.c_str());
}

// The loader searches only library folders for a bare name; a file that exists
// is given by its full path, which is also what the module registers.
std::string loadablePath(const char* module) {
    char* full = realpath(module, nullptr);
    std::string path = full ? full : module;
    std::free(full);
    return path;
}

std::string describeLoadFailure(DWORD error) {
    switch (error) {
    case ERROR_MOD_NOT_FOUND:
        return "the module (or a library it needs) was not found";
    case ERROR_BAD_EXE_FORMAT:
        return "the file is not a loadable module";
    default:
        return "error " + std::to_string(error);
    }
}
} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        report(options, stderr, "usage: regsvr32 [/u] [/s] [/c] MODULE");
        return kBadUsage;
    }
    const std::string module = loadablePath(options.module);
    const char* entryName = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";

    HMODULE handle = LoadLibraryA(module.c_str());
    if (!handle) {
        DWORD error = GetLastError();
        std::string detail = KvLastLoaderError();
        report(options, stderr,
               "regsvr32: cannot load \"" + module + "\": " + describeLoadFailure(error) +
                   (detail.empty() ? "" : " (" + detail + ")"));
        return kLoadFailed;
    }
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(handle, entryName));
    if (!entry) {
        report(options, stderr,
               "regsvr32: \"" + module + "\" was loaded, but the entry point " + entryName +
                   " was not found.");
        FreeLibrary(handle);
        return kNoEntry;
    }
    // One registry transaction around the entry point: a registration that
    // fails or is killed half-way leaves the registry as it was.
    LSTATUS batch = KvRegBeginTransaction();
    HRESULT result = batch == ERROR_SUCCESS ? entry() : HRESULT_FROM_WIN32(batch);
    if (batch == ERROR_SUCCESS) {
        batch = KvRegEndTransaction(SUCCEEDED(result));
        if (SUCCEEDED(result) && batch != ERROR_SUCCESS) result = HRESULT_FROM_WIN32(batch);
    }
    FreeLibrary(handle);
    if (FAILED(result)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(result));
        report(options, stderr,
               std::string("regsvr32: ") + entryName + " in \"" + module +
                   "\" failed. Return code was: " + code);
        return kCallFailed;
    }
    report(options, stdout, std::string(entryName) + " in \"" + module + "\" succeeded.");
    return kSuccess;
}
