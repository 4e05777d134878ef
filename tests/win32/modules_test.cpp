/*
 * Checks the module loader over shared objects. It covers loading the probe module, finding its
 * exports, naming its file and mapping an address back to its module. It also checks that the null
 * module stands for the main program, and the error codes for missing and malformed files.
 */
#include "test_env.h"

#include <windows.h>

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(Modules, LoadFindAndNameAModule) {
    HMODULE module = LoadLibraryA(KV_WIN32_PROBE);
    ASSERT_NE(module, nullptr) << KvLastLoaderError();
    // The probe's KvProbeAnswer returns 42, so a lookup that found the wrong symbol would show
    // here.
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "KvProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(GetProcAddress(module, "NotThere"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Shared objects have no ordinals; asking for one must not crash.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    char path[4096];
    // The returned length excludes the terminating zero and equals the path's length. The wide
    // form must return the same count.
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    EXPECT_STREQ(path, KV_WIN32_PROBE);
    EXPECT_EQ(n, std::string(KV_WIN32_PROBE).size());
    WCHAR widePath[4096];
    EXPECT_EQ(GetModuleFileNameW(module, widePath, 4096), n);

    // A short buffer gets a terminated prefix, the buffer size and an error.
    char shortPath[8];
    // An 8-character buffer gets 7 characters plus the zero. The call returns 8, the buffer size,
    // rather than the path length.
    EXPECT_EQ(GetModuleFileNameA(module, shortPath, sizeof shortPath), sizeof shortPath);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(shortPath), std::string(KV_WIN32_PROBE).substr(0, 7));

    auto self = reinterpret_cast<HMODULE (*)()>(GetProcAddress(module, "KvProbeSelf"));
    ASSERT_NE(self, nullptr);
    // KvProbeSelf maps an address inside the probe back to its module, which must be the handle
    // LoadLibraryA returned.
    EXPECT_EQ(self(), module);
    EXPECT_EQ(GetModuleHandleA(KV_WIN32_PROBE), module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, MainProgramIsTheNullModule) {
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_STREQ(path, exe);
    static int marker;
    // The marker lives in the test program itself, so the address lookup must yield the same
    // handle as GetModuleHandleA(nullptr).
    HMODULE main = KvModuleFromAddress(&marker);
    EXPECT_EQ(main, GetModuleHandleA(nullptr));
}

TEST(Modules, LoadFailuresAreClassified) {
    std::string missing = kvtest::scratchDir() + "/missing.ax";
    EXPECT_EQ(LoadLibraryA(missing.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(std::string(KvLastLoaderError()), "");

    std::string text = kvtest::scratchDir() + "/not-a-module.ax";
    std::ofstream(text) << "just text\n";
    EXPECT_EQ(LoadLibraryA(text.c_str()), nullptr);
    // A file that exists but is not a loadable object gets ERROR_BAD_EXE_FORMAT. A missing path or
    // an unknown bare name gets ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(LoadLibraryW(L"libkv-no-such-library.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}
