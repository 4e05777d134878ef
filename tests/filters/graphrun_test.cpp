// graphrun's own pieces: the sink refuses frame formats whose sizes would
// overflow, and a PNG run that writes nothing fails instead of reporting
// success over an empty folder.
#include "child_process.h"
#include "bitmap_header.h"
#include "frame_sink.h"
#include "media_clips.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Whether the sink takes RGB video of this size.
bool acceptsRgb(LONG width, LONG height, WORD bitCount) {
    VIDEOINFOHEADER format{};
    format.bmiHeader = bitmapHeader(width, height, bitCount);
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = bitCount == 24 ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_RGB32;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    HRESULT hr = S_OK;
    auto* sink = new graphrun::FrameSink({}, false, {}, &hr);
    sink->NonDelegatingAddRef();
    const bool accepted = sink->GetPin(0)->QueryAccept(&type) == S_OK;
    sink->NonDelegatingRelease();
    return accepted;
}

TEST(GraphrunSink, RefusesFramesNoSampleCanHold) {
    EXPECT_TRUE(acceptsRgb(640, -480, 32));
    EXPECT_TRUE(acceptsRgb(640, 480, 24));
    const struct {
        LONG width, height;
        WORD bitCount;
    } tooLarge[] = {
        {0x40000000, 1, 32}, // the row's byte count overflows 32 bits
        {0x20000000, 4, 24}, // the frame's byte count does
        {16, INT_MIN, 32},   // a top-down height that cannot be negated
        {65536, 65536, 32},
    };
    for (const auto& size : tooLarge)
        EXPECT_FALSE(acceptsRgb(size.width, size.height, size.bitCount))
            << size.width << " x " << size.height;
}

// graphrun's exit status and everything it printed.
kvtest::Finished graphrun(const std::string& pngDir, const std::string& clip) {
    return kvtest::runProgram(
        {kvtest::buildBinDir() + "/graphrun", "--quiet", "--png", pngDir, "--frames", "1,2", clip});
}

TEST(GraphrunPng, FailsWhenTheFramesCannotBeWritten) {
    const std::string clip = kvclips::path(kvclips::Clip::Avi);
    if (clip.empty()) GTEST_SKIP() << "ffmpeg tool not found";
    const std::string scratch = kvtest::scratchDir();

    // A folder below a plain file cannot be made: nothing runs.
    std::ofstream(scratch + "/file") << "x";
    const kvtest::Finished noFolder = graphrun(scratch + "/file/png", clip);
    const std::string refused = noFolder.out + noFolder.err;
    EXPECT_EQ(4, noFolder.exitCode) << refused;
    EXPECT_NE(std::string::npos, refused.find("cannot make the folder")) << refused;

    // A folder in the way of one frame's file: the run fails and says why.
    const std::string dir = scratch + "/png";
    std::filesystem::create_directories(dir + "/frame000002.png");
    const kvtest::Finished blocked = graphrun(dir, clip);
    const std::string said = blocked.out + blocked.err;
    EXPECT_EQ(1, blocked.exitCode) << said;
    EXPECT_NE(std::string::npos, said.find("png files: 1")) << said;
    EXPECT_NE(std::string::npos, said.find("cannot write")) << said;
}

} // namespace
