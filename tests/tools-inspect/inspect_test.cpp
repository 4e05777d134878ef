// kvinspect as a user meets it: after regsvr32, the module's filter is listed
// with its merit and module, and shown in full with its registered pins and
// the media types its live pins offer, in text and in JSON; a virtual camera
// is listed with its formats; unknown names and bad options fail clearly.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using kvinspecttest::python;
using kvinspecttest::tool;

// These must match the name and class the source module registers: kInspectTestSourceName and
// CLSID_KvInspectTestSource.
const char* const kSourceName = "Inspect Test Source";
const char* const kSourceClass = "{5E7A3C21-4B90-4D2E-A16F-0C3D8E527710}";

// The listing line that names the entry ("" when none does).
std::string lineOf(const std::string& text, const std::string& name) {
    // Listing lines are matched by prefix, with rfind at position 0. The name is padded with two
    // spaces on each side, so "Alpha Cam" does not match a line for "Alpha Cam 2".
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  " + name + "  ", 0) == 0) return line;
    return "";
}

TEST(Kvinspect, ListsARegisteredModuleWithMeritAndModule) {
    // Registration goes into the registry file that the shared main points at the scratch folder,
    // unless KV_TEST_KEEP_REGISTRY is set.
    ASSERT_TRUE(kvinspecttest::registerTestSource());
    const auto list = tool("kvinspect", {});
    ASSERT_EQ(0, list.status) << list.err;
    const std::string line = lineOf(list.out, kSourceName);
    // 0x00400000 is MERIT_UNLIKELY, the merit the module registers with; the text listing shows it
    // padded to eight hex digits and followed by a word.
    EXPECT_NE(std::string::npos, line.find("0x00400000 unlikely")) << list.out;
    EXPECT_NE(std::string::npos, line.find(kSourceClass)) << line;
    EXPECT_NE(std::string::npos, line.find(KV_TEST_SOURCE_MODULE)) << line;
    // The platform's own filters are listed too, served by the system module.
    EXPECT_NE(std::string::npos, lineOf(list.out, "Infinite Pin Tee Filter").find("built in"))
        << list.out;

    const auto json = tool("kvinspect", {"--json"});
    ASSERT_EQ(0, json.status) << json.err;
    // JSON gives merit as a number, and Python's hex prints it without leading zeros, giving
    // 0x400000. The script takes the first filter with the name passed as argv[1] and prints
    // category, merit, module and class on one line.
    EXPECT_EQ("Filters 0x400000 " + std::string(KV_TEST_SOURCE_MODULE) + " " + kSourceClass + "\n",
              python("import json, sys\n"
                     "entry = [f for f in json.load(sys.stdin)['filters']"
                     " if f['name'] == sys.argv[1]][0]\n"
                     "print(entry['category'], hex(entry['merit']), entry['module'],"
                     " entry['clsid'])",
                     json.out, {kSourceName}));
}

TEST(Kvinspect, ShowsRegisteredAndLivePinsByNameOrClass) {
    ASSERT_TRUE(kvinspecttest::registerTestSource());
    // The filter is looked up once by friendly name and once by class string, and both lookups
    // must show the same pins.
    for (const char* name : {kSourceName, kSourceClass}) {
        const auto text = tool("kvinspect", {name});
        ASSERT_EQ(0, text.status) << text.err;
        // Only the text before the live-pin heading is searched, so the registered-pin block
        // cannot be matched by the live section's text.
        const std::string registered = text.out.substr(0, text.out.find("Pins of a new instance"));
        EXPECT_NE(std::string::npos, registered.find("Registered pins:\n"
                                                     "    Output  output\n"
                                                     "      Video/RGB24\n"))
            << text.out;
        EXPECT_NE(std::string::npos, text.out.find("Pins of a new instance:\n"
                                                   "    Output  output  (id \"Output\")\n"
                                                   "      Video/RGB24 64x48  (VideoInfo)\n"))
            << text.out;
    }
    const auto json = tool("kvinspect", {"--json", kSourceName});
    ASSERT_EQ(0, json.status) << json.err;
    // Expected output: one match; its first registered pin with one Video/RGB24 type; and its
    // first live pin's first media type, with VideoInfo format and a 64x48 frame, as ModuleSource
    // sets up.
    EXPECT_EQ("1 Output output Video RGB24 | Output output Video RGB24 VideoInfo 64x48\n",
              python("import json, sys\n"
                     "matches = json.load(sys.stdin)['matches']\n"
                     "reg, live = matches[0]['registeredPins'][0], matches[0]['pins'][0]\n"
                     "t, m = reg['types'][0], live['mediaTypes'][0]\n"
                     "print(len(matches), reg['name'], reg['direction'], t['major'],"
                     " t['subtype'], '|', live['name'], live['direction'], m['major'],"
                     " m['subtype'], m['formatType'], m['format'])",
                     json.out));
}

TEST(Kvinspect, ListsVirtualCamerasWithTheirFormats) {
    // The camera is added to this process's registry and stays there for later tests in the same
    // run.
    ASSERT_EQ(0, tool("vcam", {"add", "Alpha Cam", "--pattern"}).status);
    const auto list = tool("kvinspect", {});
    ASSERT_EQ(0, list.status) << list.err;
    // Only the part from the "Capture devices" heading on is searched, so a filter line with the
    // same name cannot satisfy the device checks.
    const std::string devices = list.out.substr(list.out.find("Capture devices"));
    const std::string line = lineOf(devices, "Alpha Cam");
    EXPECT_NE(std::string::npos, line.find("Video input devices")) << devices;
    EXPECT_NE(std::string::npos, line.find("Source=pattern")) << devices;

    const auto json = tool("kvinspect", {"--json", "Alpha Cam"});
    ASSERT_EQ(0, json.status) << json.err;
    // Every format the camera offers is video with a frame size.
    EXPECT_EQ("pattern True True\n",
              python("import json, sys\n"
                     "cam = json.load(sys.stdin)['matches'][0]\n"
                     "types = [t for p in cam['pins'] for t in p['mediaTypes']]\n"
                     "print(cam['properties']['Source'], len(types) > 0,"
                     " all(t['major'] == 'Video' and 'x' in t['format'] for t in types))",
                     json.out));
    const auto text = tool("kvinspect", {"Alpha Cam"});
    EXPECT_NE(std::string::npos, text.out.find("Formats (the pins of the opened device):"))
        << text.out;
}

TEST(Kvinspect, ShowsTheRegistrationOfAFilterWhoseModuleIsGone) {
    // The module is copied, registered from the copy, and the copy is deleted. The registry then
    // points at a missing file while the real module stays available for other tests.
    const std::string copy = kvtest::scratchDir() + "/gone.ax";
    // copy_file with default options fails if gone.ax already exists; the fresh scratch folder of
    // each run avoids that.
    std::filesystem::copy_file(KV_TEST_SOURCE_MODULE, copy);
    // regsvr32 runs silently with /s, so success is read only from its exit code.
    ASSERT_EQ(0, kvtest::runProgram({KV_REGSVR32, "/s", copy}).exitCode);
    std::filesystem::remove(copy);
    const auto text = tool("kvinspect", {kSourceName});
    // The entry is still shown with status 0, from the registry alone, even though no instance can
    // be made.
    EXPECT_EQ(0, text.status) << text.err;
    EXPECT_NE(std::string::npos, text.out.find("Module:    " + copy + " (missing)")) << text.out;
    EXPECT_NE(std::string::npos, text.out.find("Registered pins:\n    Output  output")) << text.out;
    EXPECT_NE(std::string::npos, text.out.find("cannot create the filter (0x")) << text.out;
    const auto run = tool("graphrun", {"--source", kSourceName});
    // graphrun uses status 3, like kvinspect does for a name it cannot turn into a filter.
    EXPECT_EQ(3, run.status);
    EXPECT_NE(std::string::npos, run.err.find("cannot create the registered filter")) << run.err;
}

TEST(Kvinspect, RefusesUnknownNamesAndBadOptions) {
    // As these cases expect: status 2 means bad usage, 3 a name that matches nothing, and 4 a file
    // that cannot be opened.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"No Such Filter"}, 3, "no filter or device named \"No Such Filter\""},
        {{"--json", "{00000000-0000-0000-0000-000000000001}"}, 3, "no filter or device named"},
        {{"--frobnicate"}, 2, "unexpected argument \"--frobnicate\""},
        {{"--graph", "out.svg"}, 2, "--load and --graph go together"},
        {{"--load", "saved.grf", "--graph", "out.txt"}, 2, ".dot, .svg or .png"},
        {{"--load", kvtest::scratchDir() + "/missing.grf", "--graph", "out.svg"}, 4, "cannot open"},
    };
    for (const Case& c : cases) {
        const auto run = tool("kvinspect", c.args);
        EXPECT_EQ(c.status, run.status) << c.args[0];
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
        // Failures write only to standard error; standard output stays empty, even with --json.
        EXPECT_EQ("", run.out) << c.args[0];
    }
}

} // namespace
