// graphrun --out: what it records decodes with the ffmpeg tools to the
// frames graphrun counted, the first frame matches the chain's output (the
// PNG graphrun writes of it) within the codec's loss, the source's sound
// comes along, a run cut short by Ctrl-C still leaves a whole file, and a
// file that cannot be written is refused with the reason.
#include "child_process.h"
#include "media_clips.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::Finished;

std::string graphrunTool() {
    return kvtest::buildBinDir() + "/graphrun";
}

// One value ffprobe reports for the first stream of a kind.
std::string probe(const std::string& file, const char* stream, const char* entry) {
    const Finished run =
        kvtest::runProgram({KV_FFPROBE_TOOL, "-v", "error", "-count_frames", "-select_streams",
                            stream, "-show_entries", std::string("stream=") + entry, "-of",
                            "default=noprint_wrappers=1:nokey=1", file});
    std::string value = run.out;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return run.exitCode == 0 ? value : "ffprobe failed: " + run.err;
}

// The first picture of a file (a recording or a PNG) as packed RGB bytes.
std::string firstPicture(const std::string& file) {
    const Finished run = kvtest::runProgram({KV_FFMPEG_TOOL, "-v", "error", "-i", file, "-frames:v",
                                             "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return run.exitCode == 0 ? run.out : std::string();
}

double meanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
    return sum / static_cast<double>(a.size());
}

// Whether the whole file decodes without an error message.
bool decodesCleanly(const std::string& file, std::string* said) {
    const Finished run =
        kvtest::runProgram({KV_FFMPEG_TOOL, "-v", "error", "-i", file, "-f", "null", "-"});
    *said = run.err;
    return run.exitCode == 0 && run.err.empty();
}

long framesReported(const Finished& run) {
    const size_t at = run.out.find("frames: ");
    return at == std::string::npos ? -1 : std::strtol(run.out.c_str() + at + 8, nullptr, 10);
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kvclips::available() ||
            std::string(KV_FFPROBE_TOOL).find("NOTFOUND") != std::string::npos)
            GTEST_SKIP() << "the ffmpeg tools are not installed";
        dir = kvtest::scratchDir() + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::string dir;
};

// The chain's first frame as graphrun saw it, beside the recording of the
// whole run: one codec per container, each within its loss.
TEST_F(Recording, FileHoldsEveryFrameAndTheFirstMatchesTheChainOutput) {
    std::vector<std::string> chain;
#ifdef KV_RIDGEMARK_MODULE
    // The edge video itself: mostly black with thin white lines, the hardest
    // case for a lossy codec.
    ASSERT_EQ(0, kvtest::runProgram({KV_REGSVR32, "/s", KV_RIDGEMARK_MODULE}).exitCode);
    chain = {"--filter", "Ridgemark Filter"};
#endif
    const struct {
        const char* file;
        const char* codec;
        double allowed; // mean difference per byte against the PNG
    } cases[] = {
        {"edges.mkv", "ffv1", 0.0},
        {"edges.mp4", "h264", 6.0},
        {"edges.avi", "mjpeg", 8.0},
    };
    const std::string clip = kvclips::path(kvclips::Clip::Avi);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = dir + "/" + c.file;
        const std::string png = dir + "/png-" + c.file;
        std::vector<std::string> args{graphrunTool(), "--quiet", "--out", out, "--png", png};
        args.insert(args.end(), chain.begin(), chain.end());
        args.push_back(clip);
        const Finished run = kvtest::runProgram(args);
        ASSERT_EQ(0, run.exitCode) << run.out << run.err;
        const long frames = framesReported(run);
        EXPECT_EQ(25, frames) << run.out;
        EXPECT_EQ(c.codec, probe(out, "v:0", "codec_name"));
        EXPECT_EQ("160", probe(out, "v:0", "width"));
        EXPECT_EQ("120", probe(out, "v:0", "height"));
        EXPECT_EQ(std::to_string(frames), probe(out, "v:0", "nb_read_frames"));
        const std::string recorded = firstPicture(out);
        const std::string expected = firstPicture(png + "/frame000001.png");
        ASSERT_EQ(160u * 120 * 3, expected.size());
        EXPECT_LE(meanDifference(recorded, expected), c.allowed);
    }
}

TEST_F(Recording, SoundOfTheSourceIsRecordedBesideThePicture) {
    const std::string clip = kvclips::path(kvclips::Clip::AviWithSound);
    const struct {
        const char* file;
        const char* codec;
    } cases[] = {{"sound.mp4", "aac"}, {"sound.mkv", "pcm_s16le"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = dir + "/" + c.file;
        const Finished run = kvtest::runProgram({graphrunTool(), "--out", out, clip});
        ASSERT_EQ(0, run.exitCode) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.err.find("video and sound")) << run.err;
        EXPECT_EQ(c.codec, probe(out, "a:0", "codec_name"));
        // The source's one second of sound, give or take an encoder frame.
        const Finished sound =
            kvtest::runProgram({KV_FFMPEG_TOOL, "-v", "error", "-i", out, "-map", "0:a", "-f",
                                "s16le", "-ac", "1", "-ar", "44100", "-"});
        EXPECT_NEAR(1.0, static_cast<double>(sound.out.size()) / (2 * 44100), 0.1);
        std::string said;
        EXPECT_TRUE(decodesCleanly(out, &said)) << said;
    }
}

// A live source runs until stopped: Ctrl-C mid-run must still leave a file
// with its trailer, holding what came so far.
TEST_F(Recording, InterruptedRunLeavesAWholeFile) {
    ASSERT_EQ(
        0, kvtest::runProgram({kvtest::buildBinDir() + "/vcam", "add", "Record Cam", "--pattern"})
               .exitCode);
    for (const char* name : {"cut.mkv", "cut.mp4"}) {
        SCOPED_TRACE(name);
        const std::string out = dir + "/" + name;
        kvtest::ChildProcess run({graphrunTool(), "--quiet", "--camera", "Record Cam",
                                  "--max-frames", "100000", "--timeout", "600", "--out", out});
        // The file appears when the graph starts; then let it record a while.
        for (int i = 0; i < 300 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        run.kill(SIGINT);
        Finished ended;
        for (std::string line; !(line = run.readLine()).empty();)
            ended.out += line + "\n";
        ended.exitCode = run.wait().exitCode;
        EXPECT_EQ(130, ended.exitCode) << ended.out;
        const long frames = framesReported(ended);
        EXPECT_GT(frames, 5) << ended.out;
        std::string said;
        EXPECT_TRUE(decodesCleanly(out, &said)) << said;
        // The tee may still have held a few frames when the run stopped.
        const long recorded = std::strtol(probe(out, "v:0", "nb_read_frames").c_str(), nullptr, 10);
        EXPECT_GT(recorded, 0);
        EXPECT_LE(recorded, frames);
        EXPECT_GE(recorded, frames - 5);
    }
}

TEST_F(Recording, FilesThatCannotBeWrittenAreRefusedWithTheReason) {
    const std::string clip = kvclips::path(kvclips::Clip::Avi);
    std::ofstream(dir + "/plain") << "x";
    const struct {
        std::string out;
        const char* says;
    } cases[] = {
        {dir + "/missing/out.mkv", "there is no such folder"},
        {dir + "/plain/out.mkv", "there is no such folder"},
        {dir + "/out.xyz", "use .mp4"},
        {dir + "/noextension", "use .mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const Finished run = kvtest::runProgram({graphrunTool(), "--out", c.out, clip});
        EXPECT_EQ(4, run.exitCode) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(c.out));
    }
}

} // namespace
