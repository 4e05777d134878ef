// regsvr32 run as its own process against the test process's registry file
// (KELVANE_REGISTRY travels through the environment).
#include "child_process.h"
#include "test_env.h"

#include <windows.h>

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Prepends the regsvr32 path so callers pass only its arguments. env adds NAME=VALUE entries to
// the child's environment.
kvtest::Finished regsvr32(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), KV_REGSVR32);
    return kvtest::runProgram(args, env);
}

// Reads the default value of a key under HKEY_CLASSES_ROOT, by default the key where the test
// server stores its module path. It returns "<absent>" when the key cannot be opened, so tests can
// compare against that text.
std::string registeredPath(const char* entry = "KvRegsvrTest\\Module") {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, entry, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<absent>";
    // Zero-filled so the result is still a terminated string if the query fails.
    char path[4096] = {};
    DWORD size = sizeof path;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return path;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
} // namespace

// Registering should write the server's own path, and unregistering should remove the key again.
TEST(Regsvr32, RegistersAndUnregistersAModule) {
    auto result = regsvr32({KV_TEST_SERVER});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "DllRegisterServer")) << result.out;
    EXPECT_TRUE(contains(result.out, "succeeded")) << result.out;
    EXPECT_EQ(registeredPath(), KV_TEST_SERVER);

    result = regsvr32({"/u", KV_TEST_SERVER});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "DllUnregisterServer")) << result.out;
    EXPECT_EQ(registeredPath(), "<absent>");
}

// Killed half-way through its entry point, regsvr32 leaves the registry as
// it found it: no filter registered without its category entry, and none
// half unregistered.
TEST(Regsvr32, AKilledRegistrationOrUnregistrationLeavesNothingHalfDone) {
    // KV_TEST_HALT_HALFWAY=1 makes the server print "halfway" and stop there. SIGKILL then ends
    // regsvr32 with no chance to clean up, so anything left afterwards is what the interrupted
    // call leaves behind.
    auto killHalfway = [](std::vector<std::string> args) {
        args.insert(args.begin(), KV_REGSVR32);
        kvtest::ChildProcess run(args, {"KV_TEST_HALT_HALFWAY=1"});
        EXPECT_EQ(run.readLine(), "halfway");
        run.kill(SIGKILL);
        run.wait();
    };
    killHalfway({KV_TEST_SERVER});
    EXPECT_EQ(registeredPath(), "<absent>");
    EXPECT_EQ(registeredPath("KvRegsvrTest\\Category"), "<absent>");

    // Registers fully first, so the killed unregistration has both keys to work on.
    ASSERT_EQ(regsvr32({KV_TEST_SERVER}).exitCode, 0);
    killHalfway({"/u", KV_TEST_SERVER});
    // Both keys survive with their complete values, and the final /u then clears them.
    EXPECT_EQ(registeredPath(), KV_TEST_SERVER);
    EXPECT_EQ(registeredPath("KvRegsvrTest\\Category"), "video");
    ASSERT_EQ(regsvr32({"/u", KV_TEST_SERVER}).exitCode, 0);
}

// Options match in either case with a / or - prefix, and -- ends them. /s alone silences all
// output on both streams.
TEST(Regsvr32, OptionsInAnyCaseAndEitherPrefixSilenceOutput) {
    auto result = regsvr32({"-S", "/C", KV_TEST_SERVER});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_NE(registeredPath(), "<absent>");
    result = regsvr32({"/s", "-U", "--", KV_TEST_SERVER});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(registeredPath(), "<absent>");
}

TEST(Regsvr32, FailuresHaveTheirOwnExitCodesAndMessages) {
    std::string text = kvtest::scratchDir() + "/notes.ax";
    std::ofstream(text) << "not a module\n";
    std::string missing = kvtest::scratchDir() + "/missing.ax";
    // Exit codes expected below: 1 for a bad command line, 3 when the file cannot be loaded, 4
    // when the entry point is absent, and 5 when it fails, with its HRESULT printed in hex. Under
    // /s the same codes come with no output.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int exitCode;
        std::string message;
    } cases[] = {
        {{}, {}, 1, "usage"},
        {{"/x", KV_TEST_SERVER}, {}, 1, "usage"},
        {{KV_TEST_SERVER, KV_TEST_SERVER}, {}, 1, "usage"},
        {{missing}, {}, 3, "not found"},
        {{text}, {}, 3, "not a loadable module"},
        {{KV_MODULE_WITHOUT_ENTRIES}, {}, 4, "DllRegisterServer was not found"},
        {{"/u", KV_MODULE_WITHOUT_ENTRIES}, {}, 4, "DllUnregisterServer was not found"},
        {{KV_TEST_SERVER}, {"KV_TEST_REGISTER_RESULT=80070005"}, 5, "0x80070005"},
        {{"/s", missing}, {}, 3, ""},
        {{"/s", KV_TEST_SERVER}, {"KV_TEST_REGISTER_RESULT=80004005"}, 5, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        auto result = regsvr32(c.args, c.env);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // An empty message marks the /s cases, which must print nothing at all.
        if (c.message.empty()) {
            EXPECT_EQ(result.out + result.err, "") << "silent";
        } else {
            EXPECT_TRUE(contains(result.err, c.message)) << result.err;
        }
    }
    // No case may leave the test server registered.
    EXPECT_EQ(registeredPath(), "<absent>");
}
