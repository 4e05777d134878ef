/*
 * Registers the example modules by running a regsvr32 program, builds graphs through a Graph that
 * holds the builder, control and event interfaces plus one reference per filter until it is
 * destroyed, and checks what the graphs produce. Callers add filters, connect them, then call
 * runToEnd. The tone check compares the WAV file's header and samples with values computed here.
 * The picture check has graphrun write PNG frames, which ffmpeg decodes back to raw RGB for
 * comparison with pictureByte.
 */
#include "example_graph.h"
#include "child_process.h"
#include "test_env.h"

#include <aviriff.h>
#include <mmreg.h>

#include "sdkfilters_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sdkexamples {

int regsvr32(const std::string& program, const std::string& module, bool unregister) {
    // /s keeps the program silent. A nonzero exit status becomes a test failure carrying the
    // child's output, and the status is returned either way.
    std::vector<std::string> argv = {program, "/s"};
    if (unregister) argv.push_back("/u");
    argv.push_back(module);
    const kvtest::Finished done = kvtest::runProgram(argv);
    if (done.exitCode != 0)
        ADD_FAILURE() << program << " " << module << ":\n" << done.out << done.err;
    return done.exitCode;
}

Graph::Graph() {
    // com_ is already initialised here because it is declared first. If the graph cannot be
    // created, the other interfaces stay null and ok() reports false.
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                builder_.outVoid())))
        return;
    builder_->QueryInterface(IID_IMediaControl, control_.outVoid());
    builder_->QueryInterface(IID_IMediaEvent, events_.outVoid());
}

// The graph is stopped before the filter references are released. The members then release events,
// control and builder, and com_ ends COM last.
Graph::~Graph() {
    if (control_.get()) control_->Stop();
    for (IBaseFilter* filter : filters_)
        filter->Release();
}

IBaseFilter* Graph::add(REFCLSID clsid, const wchar_t* name) {
    IBaseFilter* filter = nullptr;
    HRESULT hr = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&filter));
    if (FAILED(hr)) {
        ADD_FAILURE() << "cannot create the filter (0x" << std::hex << hr << ")";
        return nullptr;
    }
    return add(filter, name);
}

IBaseFilter* Graph::add(IBaseFilter* filter, const wchar_t* name) {
    // The filter is kept before AddFilter so the destructor releases its reference even when
    // adding fails. builder_ is used unchecked, so the graph must be ok().
    filters_.push_back(filter);
    const HRESULT hr = builder_->AddFilter(filter, name);
    if (FAILED(hr)) {
        ADD_FAILURE() << "cannot add the filter (0x" << std::hex << hr << ")";
        return nullptr;
    }
    return filter;
}

IPin* freePin(IBaseFilter* filter, PIN_DIRECTION direction) {
    Ref<IEnumPins> pins;
    if (!filter || FAILED(filter->EnumPins(pins.out()))) return nullptr;
    IPin* pin = nullptr;
    // Returns the first pin of the asked direction whose ConnectedTo reports VFW_E_NOT_CONNECTED,
    // keeping the enumerator's reference for the caller. Every other pin, and the peer of a
    // connected one, is released before the next.
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION d;
        IPin* peer = nullptr;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction &&
            pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED)
            return pin;
        if (peer) peer->Release();
        pin->Release();
    }
    return nullptr;
}

HRESULT Graph::connect(IBaseFilter* from, IBaseFilter* to) {
    // Both pins are released on return; a NULL media type leaves the choice of type to the two
    // pins.
    Ref<IPin> out(freePin(from, PINDIR_OUTPUT)), in(freePin(to, PINDIR_INPUT));
    if (!out.get() || !in.get()) return VFW_E_NOT_FOUND;
    return builder_->ConnectDirect(out.get(), in.get(), NULL);
}

LONG Graph::runToEnd(long timeoutMs) {
    // Returns 0 without stopping when Run fails. A wait ending other than S_OK, such as on
    // timeout, also gives 0, and the graph is still stopped.
    if (FAILED(control_->Run())) return 0;
    LONG code = 0;
    if (events_->WaitForCompletion(timeoutMs, &code) != S_OK) code = 0;
    control_->Stop();
    return code;
}

void runToneThroughVolume(long gainPercent, const std::string& wavPath) {
    Graph graph;
    ASSERT_TRUE(graph.ok());
    IBaseFilter* tone = graph.add(CLSID_SdkExampleTone, L"Tone");
    IBaseFilter* volume = graph.add(CLSID_SdkExampleVolume, L"Volume");
    IBaseFilter* writer = graph.add(CLSID_SdkExampleWavWriter, L"WAV writer");
    ASSERT_TRUE(tone && volume && writer);

    Ref<ISdkExampleVolume> gain;
    ASSERT_EQ(S_OK, volume->QueryInterface(IID_ISdkExampleVolume, gain.outVoid()));
    // Gain and file name are set before connecting; each ASSERT here returns early from the
    // function with the failure recorded.
    ASSERT_EQ(S_OK, gain->SetGain(gainPercent));
    Ref<IFileSinkFilter> sink;
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter, sink.outVoid()));
    const std::wstring wide(wavPath.begin(), wavPath.end());
    ASSERT_EQ(S_OK, sink->SetFileName(wide.c_str(), NULL));

    ASSERT_EQ(S_OK, graph.connect(tone, volume));
    ASSERT_EQ(S_OK, graph.connect(volume, writer));
    EXPECT_EQ(EC_COMPLETE, graph.runToEnd());
}

namespace {

template <class T> T readAt(const std::string& bytes, size_t at) {
    T value{};
    // A read past the end gives a value-initialised T, which is zero for the numbers and structs
    // read here, instead of going out of bounds.
    if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// Byte c (red, green, blue) of pixel (x, y) from the top of the test
// picture's frame n, as sdkfilters_ids.h describes it.
int pictureByte(int n, int x, int y, int c) {
    // The bar moves one width per frame and wraps after PictureWidth / PictureBarWidth positions,
    // so frame 0 has it at x = 0.
    const int bar = PictureBarWidth * (n % (PictureWidth / PictureBarWidth));
    if (x >= bar && x < bar + PictureBarWidth) return 255;
    const int rgb[3] = {0, 5 * y, 4 * x};
    return rgb[c];
}

// What the volume makes of tone sample n.
int16_t expectedSample(long n, long gainPercent) {
    // The tone is a sawtooth: n * ToneStep is wrapped to 16 bits and read as signed, so a wrapped
    // 0xFFFF reads as -1.
    const int16_t tone = (int16_t)(uint16_t)((n * ToneStep) & 0xFFFF);
    // Integer division truncates towards zero, so -3 at 50% gives -150 / 100 = -1; at 150%, 30000
    // gives 45000, which is clamped to 32767.
    const long scaled = tone * gainPercent / 100;
    return (int16_t)std::clamp(scaled, (long)INT16_MIN, (long)INT16_MAX);
}

} // namespace

void expectToneFile(const std::string& wavPath, long gainPercent) {
    std::ifstream in(wavPath, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const uint32_t dataBytes = ToneSamples * 2;
    // The size is the 44-byte header plus two bytes per mono 16-bit sample; on a wrong size
    // nothing further is read.
    ASSERT_EQ(44u + dataBytes, bytes.size());

    const auto riff = readAt<RIFFLIST>(bytes, 0);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    // The RIFF size counts everything after the tag and the size field itself, hence eight bytes
    // less than the file.
    EXPECT_EQ(bytes.size() - 8, riff.cb);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(16u, readAt<RIFFCHUNK>(bytes, 12).cb);
    const auto format = readAt<PCMWAVEFORMAT>(bytes, 20);
    EXPECT_EQ(WAVE_FORMAT_PCM, format.wf.wFormatTag);
    EXPECT_EQ(1, format.wf.nChannels);
    EXPECT_EQ((DWORD)ToneRate, format.wf.nSamplesPerSec);
    EXPECT_EQ((DWORD)ToneRate * 2, format.wf.nAvgBytesPerSec);
    EXPECT_EQ(2, format.wf.nBlockAlign);
    EXPECT_EQ(16, format.wBitsPerSample);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "data", 4));
    EXPECT_EQ(dataBytes, readAt<RIFFCHUNK>(bytes, 36).cb);

    int wrong = 0;
    // Stops after five wrong samples to keep the failure output short.
    for (long n = 0; n < ToneSamples && wrong < 5; n++) {
        const auto got = readAt<int16_t>(bytes, 44 + 2 * n);
        if (got != expectedSample(n, gainPercent)) {
            ADD_FAILURE() << "sample " << n << " at gain " << gainPercent << "%: " << got
                          << ", expected " << expectedSample(n, gainPercent);
            wrong++;
        }
    }
}

} // namespace sdkexamples

namespace sdkexamples {

void expectGraphrunShowsTheDimmedPicture(const std::string& graphrun) {
    const std::string dir = kvtest::scratchDir() + "/picture";
    const kvtest::Finished run =
        kvtest::runProgram({graphrun, "--quiet", "--source", "SDK Example Test Picture", "--filter",
                            "SDK Example Gain", "--png", dir, "--frames", "1,7"});
    ASSERT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("frames: " + std::to_string(PictureFrames) + "\n"))
        << run.out;
    for (int frame : {1, 7}) {
        char name[32];
        // Frame 7 becomes "/frame000007.png". The names are 1-based, so frame - 1 is passed to
        // pictureByte.
        std::snprintf(name, sizeof name, "/frame%06d.png", frame);
        const std::string rgb = kvtest::runProgram({KV_FFMPEG, "-v", "error", "-i", dir + name,
                                                    "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
                                    .out;
        ASSERT_EQ((size_t)PictureWidth * PictureHeight * 3, rgb.size()) << name;
        int wrong = 0;
        for (int y = 0; y < PictureHeight; y++)
            for (int x = 0; x < PictureWidth; x++)
                for (int c = 0; c < 3 && wrong < 5; c++) {
                    // The unsigned char cast keeps bytes above 127 from turning negative. The
                    // gain's 50% truncates, so a 255 byte is expected as 127.
                    const int got = (unsigned char)rgb[(y * PictureWidth + x) * 3 + c];
                    const int expected = pictureByte(frame - 1, x, y, c) * 50 / 100;
                    if (got != expected) {
                        ADD_FAILURE() << name << " (" << x << ", " << y << ") byte " << c << ": "
                                      << got << ", expected " << expected;
                        wrong++;
                    }
                }
    }
}

} // namespace sdkexamples
