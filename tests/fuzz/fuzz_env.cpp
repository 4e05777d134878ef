/*
 * Gives each fuzz process one temporary folder, made on the first call to scratchDir and removed
 * with its contents when the static Scratch is destroyed at exit. initPlatform points the registry
 * file and the XDG data folder into that folder, then enters a single-threaded COM apartment.
 * writeScratchFile overwrites a named file there.
 */
#include "fuzz_env.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kvfuzz {
namespace {
struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvfuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern becomes the folder's name.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
} // namespace

const std::string& scratchDir() {
    static Scratch scratch;
    return scratch.path;
}

void initPlatform() {
    setenv("KELVANE_REGISTRY", (scratchDir() + "/registry.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratchDir() + "/xdg").c_str(), 1);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) std::abort();
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchDir() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

} // namespace kvfuzz
