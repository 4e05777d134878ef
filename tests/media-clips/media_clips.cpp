/*
 * Builds test media files on request and caches their paths. path() looks up a per-clip cache
 * under a recursive lock and calls make() only on the first request for each clip. make() writes
 * the synthetic files itself (empty, text, pseudo-random, and prefixes of the AVI clip) and runs
 * ffmpeg with a recipe for the rest. The two prefix clips call path(Clip::Avi) while the lock is
 * already held, which is why the lock is recursive. Every failure yields an empty string, and that
 * empty result is cached like any other, so it is not retried.
 */
#include "media_clips.h"

#include "child_process.h"
#include "test_env.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace kvclips {

namespace {

namespace fs = std::filesystem;

struct Recipe {
    // name is the output file's name inside the clips folder.
    const char* name;
    std::vector<std::string> args; // between "ffmpeg -y -v error" and the output path
};

// The shared input is a 160x120 test pattern at 25 frames per second, cut to 1 second.
const std::vector<std::string> kPattern = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                           "-t", "1"};

// The codec arguments go after the input and duration. For Avi, this gives "-f lavfi -i
// testsrc=... -t 1 -c:v mpeg4 -fps_mode passthrough".
std::vector<std::string> withPattern(std::vector<std::string> codec) {
    std::vector<std::string> args = kPattern;
    args.insert(args.end(), codec.begin(), codec.end());
    args.insert(args.end(), {"-fps_mode", "passthrough"});
    return args;
}

Recipe recipe(Clip clip) {
    switch (clip) {
    case Clip::Avi:
        return {"clip.avi", withPattern({"-c:v", "mpeg4"})};
    case Clip::Mpg:
        return {"clip.mpg", withPattern({"-c:v", "mpeg1video", "-f", "mpeg"})};
    case Clip::M1v:
        return {"clip.m1v", withPattern({"-c:v", "mpeg1video", "-f", "mpeg1video"})};
    case Clip::MovMjpeg:
        return {"mjpeg.mov", withPattern({"-c:v", "mjpeg"})};
    case Clip::MovH264:
        return {"h264.mov", withPattern({"-c:v", "libx264", "-pix_fmt", "yuv420p"})};
    case Clip::Mkv:
        return {"clip.mkv", withPattern({"-c:v", "mpeg4"})};
    case Clip::Wmv:
        // Two inputs are generated, and "-map 1:a" comes before "-map 0:v". The audio therefore
        // becomes the file's first stream and the video its second.
        return {"clip.wmv", {"-f",   "lavfi", "-i",        "testsrc=size=160x120:rate=25",
                             "-f",   "lavfi", "-i",        "sine=frequency=440:sample_rate=22050",
                             "-t",   "1",     "-map",      "1:a",
                             "-map", "0:v",   "-c:v",      "wmv2",
                             "-c:a", "wmav2", "-fps_mode", "passthrough"}};
    case Clip::AviWithSound:
        return {"sound.avi",
                {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=44100", "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2",
                 "-fps_mode", "passthrough"}};
    case Clip::TopRedBottomBlue:
        // A red 62x48 frame gets a blue box filling rows 24 to 47, so the top half is red and the
        // bottom half blue. At 10 frames per second, 0.5 s gives 5 frames.
        return {"topbottom.avi",
                {"-f", "lavfi", "-i",
                 "color=red:size=62x48:rate=10,drawbox=x=0:y=24:w=62:h=24:color=blue:t=fill", "-t",
                 "0.5", "-c:v", "mpeg4", "-q:v", "2", "-fps_mode", "passthrough"}};
    default:
        // make() handles the synthetic clips and returns before calling recipe, so only clip kinds
        // with no case here get this empty recipe.
        return {"", {}};
    }
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The result is trimmed to what was actually read. Asking 3000 bytes of a 2000-byte file gives
// 2000.
std::string readPrefix(const std::string& file, size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::string make(Clip clip, const fs::path& dir) {
    switch (clip) {
    case Clip::ZeroBytes:
        writeBytes(dir / "zero.avi", "");
        return (dir / "zero.avi").string();
    case Clip::TextFile:
        writeBytes(dir / "notes.mpg", "These are notes, not a movie.\n");
        return (dir / "notes.mpg").string();
    // Each byte is the top 8 bits of a 32-bit linear congruential state that always starts from
    // 12345, so the file is identical on every run.
    case Clip::RandomBytes: {
        std::string bytes(8192, '\0');
        uint32_t state = 12345;
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 24);
        }
        writeBytes(dir / "random.avi", bytes);
        return (dir / "random.avi").string();
    }
    case Clip::Truncated:
    // Both are prefixes of the Avi clip, so they return empty when Avi could not be made. CutShort
    // keeps two thirds of the file: a 9000-byte AVI gives 6000 bytes.
    case Clip::CutShort: {
        const std::string whole = path(Clip::Avi);
        if (whole.empty()) return {};
        const size_t size = static_cast<size_t>(fs::file_size(whole));
        const bool tiny = clip == Clip::Truncated;
        const fs::path out = dir / (tiny ? "truncated.avi" : "cutshort.avi");
        writeBytes(out, readPrefix(whole, tiny ? 3000 : size * 2 / 3));
        return out.string();
    }
    default:
        break;
    }
    // Only the recipe clips need the tool; the synthetic files above are written even when it is
    // missing.
    if (!available()) return {};
    Recipe r = recipe(clip);
    // -y overwrites a file left from an earlier run, and -nostdin stops ffmpeg from reading the
    // test's standard input.
    std::vector<std::string> args = {KV_FFMPEG_TOOL, "-y", "-v", "error", "-nostdin"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.push_back((dir / r.name).string());
    // A non-zero exit returns empty, so a partly written file is never handed out.
    return kvtest::runProgram(args).exitCode == 0 ? (dir / r.name).string() : std::string();
}

} // namespace

bool available() {
    // The tool's presence is checked once per process and reused.
    static const bool found = fs::exists(KV_FFMPEG_TOOL);
    return found;
}

std::string path(Clip clip) {
    // The lock must be recursive because make() for Truncated and CutShort re-enters path() for
    // the Avi clip while this lock is held.
    static std::recursive_mutex lock;
    static std::map<Clip, std::string> made;
    std::lock_guard<std::recursive_mutex> hold(lock);
    auto it = made.find(clip);
    if (it != made.end()) return it->second;
    const fs::path dir = fs::path(kvtest::scratchDir()) / "clips";
    fs::create_directories(dir);
    // Empty results are stored as well, so a clip that failed is not attempted again in the same
    // process.
    return made[clip] = make(clip, dir);
}

} // namespace kvclips
