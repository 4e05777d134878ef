// End to end: the SDK installed from this build tree, projects made with the
// installed wizards through the command-line front end, built with their
// generated CMake against that SDK, registered and run.
#include "child_process.h"
#include "bitmap_header.h"
#include "filter_lookup.h"
#include "media_clips.h"
#include "wizard_test_support.h"

#include <dshow.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;
using namespace wizardtest;

namespace {

// Runs a program to its end; returns its exit status and appends its output.
int run(const std::vector<std::string>& argv, std::string& output) {
    const kvtest::Finished done = kvtest::runProgram(argv);
    output += done.out + done.err;
    return done.exitCode;
}

// The SDK installed from the build tree into one folder of the tree that all
// test processes share. Installing again only copies what changed; a lock
// keeps two test processes from installing at once.
const fs::path& installedSdk() {
    static const fs::path prefix = [] {
        fs::path p = fs::path(KV_BUILD_DIR) / "wizard-test-sdk";
        std::string output;
        if (run({"flock", fs::path(KV_BUILD_DIR) / "wizard-test-sdk.lock", "cmake", "--install",
                 KV_BUILD_DIR, "--prefix", p},
                output) != 0) {
            ADD_FAILURE() << "installing the SDK failed:\n" << output;
            return fs::path();
        }
        return p;
    }();
    return prefix;
}

// How a user builds a generated project: the build folder's name inside the
// project, and the configurations of a multi-configuration generator (none:
// Ninja with the Debug build type). Each configuration's verbose build
// output goes into *logs, in order.
struct BuildWay {
    std::string folder = "build";
    std::vector<std::string> configurations;
    std::vector<std::string>* logs = nullptr;
};

// Creates a project with an installed wizard, configures and builds it.
// Returns the build folder, or empty after reporting a failure.
fs::path makeAndBuild(const std::string& wizard, const std::string& name,
                      const BuildWay& way = {}) {
    const fs::path& sdk = installedSdk();
    if (sdk.empty()) return {};
    fs::path source = fs::path(kvtest::scratchDir()) / wizard / name;
    fs::path build = source / way.folder;
    fs::remove_all(source.parent_path());
    std::string output;
    if (run({sdk / "bin" / "kvnewproject", wizard, name, "--target", source, "--yes"}, output) !=
        0) {
        ADD_FAILURE() << "creating the project failed:\n" << output;
        return {};
    }
    const bool multi = !way.configurations.empty();
    std::vector<std::string> configure{"cmake",
                                       "-G",
                                       multi ? "Ninja Multi-Config" : "Ninja",
                                       "-S",
                                       source,
                                       "-B",
                                       build,
                                       multi ? "-DCMAKE_CONFIGURATION_TYPES=Debug;Release"
                                             : "-DCMAKE_BUILD_TYPE=Debug",
                                       "-DCMAKE_PREFIX_PATH=" + sdk.string(),
                                       "-DCMAKE_CXX_COMPILER=" KV_CXX_COMPILER,
                                       "-DCMAKE_C_COMPILER=" KV_C_COMPILER};
    if (std::string(KV_CCACHE).size())
        configure.push_back("-DCMAKE_CXX_COMPILER_LAUNCHER=" KV_CCACHE);
    bool built = run(configure, output) == 0;
    if (!multi) built = built && run({"cmake", "--build", build}, output) == 0;
    for (const std::string& configuration : way.configurations) {
        std::string verbose;
        built = built && run({"cmake", "--build", build, "--config", configuration, "--verbose"},
                             verbose) == 0;
        output += verbose;
        if (way.logs) way.logs->push_back(verbose);
    }
    if (!built) {
        ADD_FAILURE() << "building the generated project failed:\n" << output;
        return {};
    }
    return build;
}

// The clips are 160x120 (see media_clips.h).
constexpr int kClipWidth = 160, kClipHeight = 120;

// A picture as rows of R, G, B bytes from the top.
struct Picture {
    std::string rgb;
};

Picture decodePng(const fs::path& png) {
    Picture picture;
    picture.rgb = kvtest::runProgram({KV_FFMPEG, "-v", "error", "-i", png, "-f", "rawvideo",
                                      "-pix_fmt", "rgb24", "-"})
                      .out;
    return picture;
}

// The picture with a caption drawn as a filter's Overlay draws it: red,
// transparent background, centred on (100, 10) from the top left.
Picture withCaption(const Picture& picture, const std::string& caption) {
    BITMAPINFO info = {};
    info.bmiHeader = bitmapHeader(kClipWidth, -kClipHeight, 24); // top-down, as the picture's rows
    BYTE* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    Picture result = picture;
    if (!bitmap || !dc || picture.rgb.size() != size_t(kClipWidth * kClipHeight * 3)) return result;
    const int stride = (kClipWidth * 3 + 3) / 4 * 4;
    auto swap = [&](bool toBitmap) {
        for (int y = 0; y < kClipHeight; ++y)
            for (int x = 0; x < kClipWidth; ++x) {
                BYTE* p = bits + y * stride + x * 3;
                char* q = result.rgb.data() + (y * kClipWidth + x) * 3;
                if (toBitmap) {
                    p[0] = BYTE(q[2]), p[1] = BYTE(q[1]), p[2] = BYTE(q[0]);
                } else {
                    q[0] = char(p[2]), q[1] = char(p[1]), q[2] = char(p[0]);
                }
            }
    };
    swap(true);
    SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    TextOutA(dc, 100, 10, caption.c_str(), int(caption.size()));
    swap(false);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return result;
}

// Friendly names in the registered-filter category.
std::vector<std::string> registeredFilterNames() {
    std::vector<std::string> names;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const std::wstring& name : kvtest::friendlyNames(CLSID_LegacyAmFilterCategory)) {
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, text, sizeof text, nullptr, nullptr);
        names.push_back(text);
    }
    CoUninitialize();
    return names;
}

TEST(GeneratedFilterProject, BuildsRegistersAndFiltersFrames) {
    const fs::path build = makeAndBuild("Sievecraft", "Scanner");
    ASSERT_FALSE(build.empty());
    EXPECT_TRUE(fs::exists(build / "Scanner.ax"));
    // The registration step ran and wrote its marker.
    EXPECT_NE(readFile(build / "regsvr32.trg").find("regsvr32 exec. time"), std::string::npos);
    std::vector<std::string> names = registeredFilterNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Scanner Filter"), names.end());

    // Only the entry points of the module-definition file are visible.
    std::string symbols;
    ASSERT_EQ(run({"nm", "-D", "--defined-only", build / "Scanner.ax"}, symbols), 0);
    for (const char* entry :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(symbols.find(std::string(" T ") + entry), std::string::npos) << entry;
    EXPECT_EQ(symbols.find("TransformFrame"), std::string::npos);

    // A clip through the filter: frame n is the decoded frame with the
    // caption "n Overlay text here" drawn as the base classes' skeleton does.
    std::string clip = kvclips::path(kvclips::Clip::Avi);
    if (clip.empty()) GTEST_SKIP() << "no test clip: the ffmpeg tool is missing";
    const fs::path plain = build / "plain", filtered = build / "filtered";
    const fs::path graphrun = installedSdk() / "bin" / "graphrun";
    std::string output;
    ASSERT_EQ(run({graphrun, "--quiet", "--frames", "1,2", "--png", plain, clip}, output), 0)
        << output;
    ASSERT_EQ(run({graphrun, "--quiet", "--frames", "1,2", "--filter", "Scanner Filter", "--png",
                   filtered, clip},
                  output),
              0)
        << output;
    for (int frame : {1, 2}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", frame);
        Picture reference = decodePng(plain / name);
        Picture actual = decodePng(filtered / name);
        ASSERT_EQ(reference.rgb.size(), size_t(kClipWidth * kClipHeight * 3)) << name;
        Picture expected = withCaption(reference, std::to_string(frame) + " Overlay text here");
        EXPECT_NE(expected.rgb, reference.rgb) << "the caption draws nothing";
        EXPECT_TRUE(actual.rgb == expected.rgb) << name
                                                << ": differs from the copied frame "
                                                   "with its caption";
    }
}

// The compile command lines of a verbose build that compile the file.
std::vector<std::string> compileLines(const std::string& log, const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(" -c ") != std::string::npos && line.find(file) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// A build folder whose path holds '$' and a space, built by a
// multi-configuration generator: every configuration links, and each gets
// its own configuration's symbols only.
TEST(GeneratedFilterProject, EachConfigurationOfAMultiConfigurationBuildHasItsOwnSettings) {
    std::vector<std::string> logs;
    const fs::path build =
        makeAndBuild("Sievecraft", "Scanner", {"out $dir", {"Debug", "Release"}, &logs});
    ASSERT_FALSE(build.empty());
    ASSERT_EQ(logs.size(), 2u);
    const struct {
        const char* configuration;
        const std::string& log;
        const char* has;
        const char* hasNot;
    } cases[] = {{"Debug", logs[0], "-D_DEBUG", "-DNDEBUG"},
                 {"Release", logs[1], "-DNDEBUG", "-D_DEBUG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        EXPECT_TRUE(fs::exists(build / c.configuration / "Scanner.ax"));
        const std::vector<std::string> lines = compileLines(c.log, "Scanner.cpp");
        ASSERT_EQ(lines.size(), 1u) << c.log;
        EXPECT_NE(lines[0].find(c.has), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find(c.hasNot), std::string::npos) << lines[0];
    }
}

#ifdef KV_SCENARIO_LIBRARY
// A name outside ASCII: the generated resource script names the icon
// "res/<name>.ico" in UTF-8 and must read it as UTF-8.
TEST(GeneratedApplicationProject, BuildsUnderANameOutsideAscii) {
    const fs::path build = makeAndBuild("Loomwright", "Caf\xc3\xa9");
    ASSERT_FALSE(build.empty());
    EXPECT_TRUE(fs::exists(build / "Caf\xc3\xa9"));
}

// Runs a program offscreen with the user session of app_scenario.cpp and
// returns its transcript followed by the failure reports it wrote to the
// debugger output channel.
std::string runScenario(const fs::path& program, const std::string& name, const std::string& clip,
                        const std::string& filter) {
    const fs::path dir = fs::path(kvtest::scratchDir()) / ("scenario-" + name);
    fs::create_directories(dir);
    std::ofstream(dir / "not-a-video.avi") << "This is not a video.\n";
    // The session library is preloaded, so a sanitized program must not
    // insist on its sanitizer runtime coming first; other options stay.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(inherited ? inherited : "") +
                              (inherited && *inherited ? ":" : "") + "verify_asan_link_order=0";
    std::string output;
    // env, not this process, sets the variables: the session is preloaded
    // into the program only, not into timeout.
    const std::vector<std::string> command{"timeout",
                                           "120",
                                           "env",
                                           "-C",
                                           dir,
                                           "QT_QPA_PLATFORM=offscreen",
                                           "ASAN_OPTIONS=" + asanOptions,
                                           "LD_PRELOAD=" KV_SCENARIO_LIBRARY,
                                           "KV_SCENARIO_OUT=" + (dir / "transcript.txt").string(),
                                           "KV_SCENARIO_CLIP=" + clip,
                                           "KV_SCENARIO_FILTER=" + filter,
                                           "KV_SCENARIO_BAD_CLIP=" +
                                               (dir / "not-a-video.avi").string(),
                                           "KELVANE_DEBUG_OUTPUT=" + (dir / "debug.txt").string(),
                                           program};
    int status = run(command, output);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(command) << "\n" << output;
    std::string result = readFile(dir / "transcript.txt");
    std::istringstream debug(readFile(dir / "debug.txt"));
    for (std::string line; std::getline(debug, line);)
        if (line.find("FAILED") != std::string::npos) result += "debug: " + line + "\n";
    return result;
}

TEST(GeneratedApplicationProject, BuildsAndBehavesAsStarterapp) {
    const fs::path build = makeAndBuild("Loomwright", "Scanner");
    ASSERT_FALSE(build.empty());
    ASSERT_TRUE(fs::exists(build / "Scanner"));
    const fs::path& sdk = installedSdk();

    // A processing filter to choose: the SDK's edge detector.
    std::string filter, output;
    if (fs::exists(sdk / KV_MODULE_DIR / "Ridgemark.ax") &&
        run({sdk / "bin" / "regsvr32", "/s", sdk / KV_MODULE_DIR / "Ridgemark.ax"}, output) == 0)
        filter = "Ridgemark Filter";
    std::string clip = kvclips::path(kvclips::Clip::Avi);

    std::string starterapp = runScenario(sdk / "bin" / "starterapp", "starterapp", clip, filter);
    std::string generated = runScenario(build / "Scanner", "Scanner", clip, filter);
    EXPECT_NE(starterapp.find("caption: Kelvane Template"), std::string::npos) << starterapp;
    EXPECT_NE(starterapp.find("Stop Camera [32776] grey"), std::string::npos) << starterapp;
    EXPECT_NE(starterapp.find("> Exit"), std::string::npos) << starterapp;
    EXPECT_NE(starterapp.find("debug: FAILED("), std::string::npos) << starterapp;
    EXPECT_EQ(generated, starterapp);
}
#else
TEST(GeneratedApplicationProject, BuildsAndBehavesAsStarterapp) {
    GTEST_SKIP() << "Loomwright or starterapp is not built in this tree";
}
#endif

} // namespace
