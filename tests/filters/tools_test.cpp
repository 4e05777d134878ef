// The command-line tools as a user runs them: vcam adds, lists and removes
// virtual cameras; graphrun plays a file or a camera into PNG files and says
// clearly what went wrong.
#include "child_process.h"
#include "media_clips.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// output joins standard output and standard error, so a message is found whichever stream it went
// to.
struct Result {
    int status;
    std::string output; // standard output and error
};

// The tool's path from the build directory becomes the first argument.
Result tool(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), kvtest::buildBinDir() + "/" + name);
    const kvtest::Finished run = kvtest::runProgram(args);
    return {run.exitCode, run.out + run.err};
}

TEST(Vcam, AddsListsAndRemovesVirtualCameras) {
    EXPECT_EQ(0, tool("vcam", {"add", "Alpha Cam", "--pattern"}).status);
    Result list = tool("vcam", {"list"});
    EXPECT_EQ(0, list.status);
    // List lines are tab-separated: name, kind and source.
    EXPECT_NE(std::string::npos, list.output.find("Alpha Cam\tvirtual\tpattern"));
    EXPECT_EQ(0, tool("vcam", {"remove", "Alpha Cam"}).status);
    EXPECT_EQ(std::string::npos, tool("vcam", {"list"}).output.find("Alpha Cam"));
}

// Refused requests exit with 1 and an unknown subcommand with 2. A 300-character name is over the
// 128-character limit.
TEST(Vcam, RefusesBadRequestsWithAMessage) {
    Result missing = tool("vcam", {"add", "Cam", "--file", "/nonexistent/clip.avi"});
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.output.find("no such file"));
    const std::string text = kvtest::scratchDir() + "/notes.avi";
    // A text file with a video extension must still be rejected by its contents.
    std::ofstream(text) << "not a movie";
    Result notMedia = tool("vcam", {"add", "Cam", "--file", text});
    EXPECT_EQ(1, notMedia.status);
    EXPECT_NE(std::string::npos, notMedia.output.find("not a video file"));
    EXPECT_EQ(1, tool("vcam", {"remove", "Nobody"}).status);
    EXPECT_EQ(1, tool("vcam", {"add", std::string(300, 'x'), "--pattern"}).status);
    EXPECT_EQ(2, tool("vcam", {"frobnicate"}).status);
}

// Names stay one line of valid UTF-8 text (the lines of `vcam list` are
// tab-separated), at most 128 characters however many bytes they take.
TEST(Vcam, NamesAreOneLineOfUtf8CountedInCharacters) {
    // 128 two-byte characters are 256 bytes but exactly at the 128-character limit, so the name
    // must be accepted.
    std::string accented;
    for (int i = 0; i < 128; ++i)
        accented += "\xC3\xA9"; // U+00E9, two bytes
    EXPECT_EQ(0, tool("vcam", {"add", accented, "--pattern"}).status);
    EXPECT_NE(std::string::npos, tool("vcam", {"list"}).output.find(accented + "\tvirtual"));
    EXPECT_EQ(0, tool("vcam", {"remove", accented}).status);
    // Each name must be refused with a message naming UTF-8: one character too many, a tab, a
    // newline, an invalid byte, and an overlong encoding.
    for (const std::string& name :
         {accented + "\xC3\xA9", std::string("Tab\tCam"), std::string("Two\nLines"),
          std::string("Bad \xFF Cam"), std::string("Overlong \xC0\xAF")}) {
        Result added = tool("vcam", {"add", name, "--pattern"});
        EXPECT_EQ(1, added.status) << name;
        EXPECT_NE(std::string::npos, added.output.find("UTF-8")) << name;
    }
}

// A registry that cannot be read is an error, not an empty list.
TEST(Vcam, ListFailsWhenTheRegistryCannotBeRead) {
    const std::string corrupt = kvtest::scratchDir() + "/corrupt-registry.db";
    // 4096 filler bytes that are no registry. The path is passed through the environment of the
    // child process only.
    std::ofstream(corrupt) << std::string(4096, '\x5A');
    const kvtest::Finished run = kvtest::runProgram({kvtest::buildBinDir() + "/vcam", "list"},
                                                    {"KELVANE_REGISTRY=" + corrupt});
    EXPECT_NE(0, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("cannot read the registry")) << run.err;
}

// Frames are numbered from 1 in six-digit file names. Only the listed frames 1 and 25 are written,
// though all 25 are counted.
TEST(Graphrun, WritesChosenFramesOfAFileAsPng) {
    const std::string clip = kvclips::path(kvclips::Clip::Avi);
    if (clip.empty()) GTEST_SKIP() << "ffmpeg tool not found";
    const std::string dir = kvtest::scratchDir() + "/png";
    Result run = tool("graphrun", {"--quiet", "--png", dir, "--frames", "1,25", clip});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("frames: 25"));
    for (const char* name : {"frame000001.png", "frame000025.png"}) {
        std::ifstream png(dir + "/" + name, std::ios::binary);
        char signature[8] = {};
        png.read(signature, 8);
        // Each file must begin with the 8-byte PNG signature.
        EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(signature, 8)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame000002.png"));
}

TEST(Graphrun, StreamsACameraByName) {
    ASSERT_EQ(0, tool("vcam", {"add", "Alpha Cam", "--pattern"}).status);
    // The virtual camera streams endlessly, so --max-frames bounds the run to 5 frames.
    Result run = tool("graphrun", {"--quiet", "--max-frames", "5", "--camera", "Alpha Cam"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("frames: 5"));
}

// Exit codes: 3 for an unknown filter or camera, 4 for a missing file or one unreadable as media,
// 5 for a failed connection.
TEST(Graphrun, ExplainsUnknownFilterMissingFileAndFailedConnection) {
    const std::string clip = kvclips::path(kvclips::Clip::Avi);
    if (clip.empty()) GTEST_SKIP() << "ffmpeg tool not found";
    Result unknown = tool("graphrun", {"--filter", "No Such Filter", clip});
    EXPECT_EQ(3, unknown.status);
    EXPECT_NE(std::string::npos, unknown.output.find("unknown filter \"No Such Filter\""));
    Result missing = tool("graphrun", {"/nonexistent/clip.avi"});
    EXPECT_EQ(4, missing.status);
    EXPECT_NE(std::string::npos, missing.output.find("no such file"));
    Result camera = tool("graphrun", {"--camera", "Nobody Cam"});
    EXPECT_EQ(3, camera.status);
    // The ASF ICM handler takes Windows Media video only: nothing connects.
    Result refused = tool("graphrun", {"--filter", "ASF ICM Handler", clip});
    EXPECT_EQ(5, refused.status);
    EXPECT_NE(std::string::npos, refused.output.find("cannot connect"));
    // Files that are not media are files that cannot be read.
    for (kvclips::Clip clip :
         {kvclips::Clip::RandomBytes, kvclips::Clip::ZeroBytes, kvclips::Clip::TextFile}) {
        // Random, empty and text files all exit with the same code as a missing file, with a
        // message about reading them as media.
        Result notMedia = tool("graphrun", {kvclips::path(clip)});
        EXPECT_EQ(4, notMedia.status) << notMedia.output;
        EXPECT_NE(std::string::npos, notMedia.output.find("as media")) << notMedia.output;
    }
}

} // namespace
