/*
 * Gives the process one scratch folder, created by mkdtemp on first use and removed at exit by a
 * function-local static; the build folders come from compile-time definitions.
 */
#include "test_env.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kvtest {
namespace {
struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
        // If mkdtemp fails, the shared /tmp is used instead, and it is never removed.
        path = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }
    ~Scratch() {
        std::error_code ec;
        if (path != "/tmp") std::filesystem::remove_all(path, ec);
    }
};
} // namespace

const std::string& scratchDir() {
    static Scratch scratch;
    return scratch.path;
}
std::string buildBinDir() { return KV_BUILD_BIN_DIR; }
std::string buildLibDir() { return KV_BUILD_LIB_DIR; }
} // namespace kvtest
