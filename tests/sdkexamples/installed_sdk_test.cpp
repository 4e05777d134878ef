// The example modules as an outside project builds them: the SDK installed
// from this build tree into a prefix, examples/sdkfilters configured on its
// own with find_package(Kelvane), built, registered with the installed
// regsvr32 and run: in a graph of this process, and by the installed
// graphrun.
#include "child_process.h"
#include "example_graph.h"
#include "test_env.h"

#include <initguid.h>

#include "sdkfilters_ids.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace sdkexamples;

namespace {

bool run(const std::vector<std::string>& argv, std::string* log) {
    const kvtest::Finished done = kvtest::runProgram(argv);
    *log += done.out + done.err;
    return done.exitCode == 0;
}

TEST(SdkExamplesInstalled, BuildAgainstTheInstalledSdkRegisterAndRun) {
    // Installing again copies only what changed since the last run.
    const fs::path prefix = fs::path(KV_BUILD_DIR) / "sdkexamples-sdk";
    const fs::path build = fs::path(kvtest::scratchDir()) / "standalone";
    std::string log;
    ASSERT_TRUE(run({"cmake", "--install", KV_BUILD_DIR, "--prefix", prefix}, &log)) << log;

    std::vector<std::string> configure = {"cmake",
                                          "-G",
                                          "Ninja",
                                          "-S",
                                          KV_EXAMPLES_SOURCE_DIR,
                                          "-B",
                                          build,
                                          "-DCMAKE_BUILD_TYPE=Debug",
                                          "-DCMAKE_PREFIX_PATH=" + prefix.string(),
                                          "-DCMAKE_CXX_COMPILER=" KV_CXX_COMPILER};
    if (std::string(KV_CCACHE).size())
        configure.push_back("-DCMAKE_CXX_COMPILER_LAUNCHER=" KV_CCACHE);
    ASSERT_TRUE(run(configure, &log)) << log;
    // The brightness filter brings its page's dialog through the installed
    // resource compiler and dialog framework.
    const std::vector<std::string> modules = {"sdktone",        "sdkvolume", "sdkwavwriter",
                                              "sdktestpicture", "sdkgain",   "sdkbrightness"};
    std::vector<std::string> make = {"cmake", "--build", build, "-j", "2", "--target"};
    make.insert(make.end(), modules.begin(), modules.end());
    ASSERT_TRUE(run(make, &log)) << log;

    for (const std::string& module : modules)
        ASSERT_EQ(0, regsvr32(prefix / "bin" / "regsvr32", build / (module + ".ax")));
    const std::string wav = kvtest::scratchDir() + "/installed.wav";
    runToneThroughVolume(150, wav);
    expectToneFile(wav, 150);
    expectGraphrunShowsTheDimmedPicture(prefix / "bin" / "graphrun");
}

} // namespace
