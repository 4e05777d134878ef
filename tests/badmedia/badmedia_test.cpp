// Damaged media files through graphrun, the way a user meets them: every
// clip type truncated, bit-flipped and emptied, headers claiming giant
// pictures, and text under a media name. graphrun must end by itself with a
// message on a non-zero status, or play what it can and end with 0; a crash,
// a sanitizer report or a hang (the outer time limit) is a fault.
#include "child_process.h"
#include "media_clips.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

struct Case {
    std::string name; // file name, with the extension graphrun sees
    Bytes bytes;
};

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Flips `count` bits from `from` on, at places a fixed generator picks.
Bytes flipped(Bytes bytes, size_t from, int count, uint32_t seed) {
    if (bytes.size() <= from) return bytes;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const size_t at = from + seed % (bytes.size() - from);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (seed >> 29)));
    }
    return bytes;
}

void put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// An AVI whose main header and video format claim width x height.
Bytes giantAvi(Bytes bytes, uint32_t width, uint32_t height) {
    const std::string text(bytes.begin(), bytes.end());
    const size_t avih = text.find("avih"), strf = text.find("strf");
    if (avih == std::string::npos || strf == std::string::npos) return {};
    put32(bytes, avih + 8 + 32, width);
    put32(bytes, avih + 8 + 36, height);
    put32(bytes, strf + 8 + 4, width);
    put32(bytes, strf + 8 + 8, height);
    return bytes;
}

// An MPEG-1 stream whose sequence headers claim the largest picture, 4095x4095.
Bytes giantMpeg(Bytes bytes) {
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find("\x00\x00\x01\xb3", 0, 4);
         at != std::string::npos && at + 7 < bytes.size();
         at = text.find("\x00\x00\x01\xb3", at + 4, 4)) {
        bytes[at + 4] = '\xff';
        bytes[at + 5] = '\xff';
        bytes[at + 6] = '\xff';
    }
    return bytes;
}

std::vector<Case> damagedFiles() {
    using kvclips::Clip;
    const std::pair<Clip, const char*> clips[] = {
        {Clip::Avi, "avi"},         {Clip::Mpg, "mpg"},      {Clip::M1v, "m1v"},
        {Clip::MovH264, "mov"},     {Clip::MovMjpeg, "mov"}, {Clip::Wmv, "wmv"},
        {Clip::AviWithSound, "avi"}};
    std::vector<Case> cases;
    uint32_t seed = 1;
    for (const auto& [clip, extension] : clips) {
        const Bytes whole = readAll(kvclips::path(clip));
        const std::string base = std::to_string(cases.size()) + "-" + extension;
        auto add = [&](const std::string& what, Bytes bytes) {
            cases.push_back({what + "-" + base + "." + extension, std::move(bytes)});
        };
        add("half", Bytes(whole.begin(), whole.begin() + whole.size() / 2));
        add("first-100-bytes",
            Bytes(whole.begin(), whole.begin() + std::min<size_t>(100, whole.size())));
        add("header-bits", flipped(whole, 0, 8, seed++));
        add("body-bits", flipped(whole, whole.size() / 8, 64, seed++));
        add("empty", {});
    }
    const Bytes avi = readAll(kvclips::path(Clip::Avi));
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{65535, 65535},
                                        {0x7fffffff, 2},
                                        {2, 0x7fffffff},
                                        {0x80000000u, 0x80000000u}})
        cases.push_back({"giant-" + std::to_string(width) + "x" + std::to_string(height) + ".avi",
                         giantAvi(avi, width, height)});
    cases.push_back({"giant-4095x4095.mpg", giantMpeg(readAll(kvclips::path(Clip::Mpg)))});
    const std::string text = "This is a shopping list, not a film.\nmilk\nbread\n";
    cases.push_back({"text.avi", Bytes(text.begin(), text.end())});
    return cases;
}

TEST(BadMedia, GraphrunEndsWithAMessageOrCleanlyOnEveryDamagedFile) {
    if (!kvclips::available()) GTEST_SKIP() << "no ffmpeg tool to make the clips";
    const std::string graphrun = kvtest::buildBinDir() + "/graphrun";
    const std::filesystem::path dir = std::filesystem::path(kvtest::scratchDir()) / "badmedia";
    std::filesystem::create_directories(dir);
    for (const Case& c : damagedFiles()) {
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary)
            .write(c.bytes.data(), std::streamsize(c.bytes.size()));
        // graphrun's own limit stops a graph that runs on; the outer one
        // catches a hang anywhere else (status 124, or 137 after KILL).
        const kvtest::Finished run =
            kvtest::runProgram({"timeout", "-k", "10", "120", graphrun, "--quiet", "--timeout",
                                "30", "--max-frames", "10", path});
        const std::string said = run.out + run.err;
        SCOPED_TRACE(c.name + " (" + std::to_string(c.bytes.size()) + " bytes): status " +
                     std::to_string(run.exitCode) + "\n" + said);
        EXPECT_NE(run.exitCode, 124) << "hang";
        EXPECT_TRUE(run.exitCode >= 0 && run.exitCode < 124) << "crash";
        EXPECT_EQ(said.find("Sanitizer"), std::string::npos);
        EXPECT_EQ(said.find("runtime error"), std::string::npos);
        if (run.exitCode != 0) {
            EXPECT_NE(run.err.find("graphrun: "), std::string::npos) << "no message";
        }
    }
}

} // namespace
