// Files whose headers claim absurd sizes: each is refused with a status code
// or played within bounds, never an arithmetic overflow or a huge allocation.
#include "graph_helpers.h"
#include "media_clips.h"
#include "test_env.h"
#include "test_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace kvfilters {
namespace {

class CraftedFile : public GraphTest {
protected:
    static std::string write(const std::string& name, const std::vector<char>& bytes) {
        const std::string path = kvtest::scratchDir() + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
};

void put32(std::vector<char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// A 16-bit stereo PCM WAV file whose header says 2^31 - 1 samples a second.
TEST_F(CraftedFile, AbsurdSampleRateIsRefused) {
    std::vector<char> wav(44 + 4096, 0);
    std::memcpy(wav.data(), "RIFF....WAVEfmt ", 16);
    put32(wav, 4, uint32_t(wav.size() - 8));
    put32(wav, 16, 16);              // fmt chunk size
    put32(wav, 20, 1 | (2u << 16));  // PCM, 2 channels
    put32(wav, 24, 0x7FFFFFFF);      // samples a second
    put32(wav, 28, 0x7FFFFFFF);      // bytes a second
    put32(wav, 32, 4 | (16u << 16)); // block align, bits
    std::memcpy(wav.data() + 36, "data", 4);
    put32(wav, 40, 4096);
    const std::string path = write("absurd_rate.wav", wav);
    EXPECT_TRUE(FAILED(graph_->RenderFile(widen(path).c_str(), nullptr)));
}

// The Windows Media clip with its picture size patched to 100000 x 100000 and
// a codec nobody decodes (so nothing corrects the size): the source still
// offers the stream, with packet buffers of a bounded size.
TEST_F(CraftedFile, AbsurdPictureSizeGetsBoundedPacketBuffers) {
    if (!kvclips::available()) GTEST_SKIP() << "ffmpeg tool not found";
    std::ifstream in(kvclips::path(kvclips::Clip::Wmv), std::ios::binary);
    std::vector<char> asf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The BITMAPINFOHEADER's 160 x 120 picture, one plane, 24 bits, WMV2.
    const char header[] = {char(160), 0, 0, 0, 120, 0, 0, 0, 1, 0, 24, 0, 'W', 'M', 'V', '2'};
    auto at = std::search(asf.begin(), asf.end(), header, header + sizeof header);
    ASSERT_NE(asf.end(), at);
    const size_t offset = size_t(at - asf.begin());
    put32(asf, offset, 100000);
    put32(asf, offset + 4, 100000);
    std::memcpy(asf.data() + offset + 12, "KVXX", 4);
    const std::string path = write("absurd_size.wmv", asf);

    IBaseFilter* source =
        add(CLSID_LegacyAmFilterCategory, L"Windows Media source filter", L"Source");
    ASSERT_EQ(S_OK, load(source, path));
    auto* sink = new TestSink(false);
    sink->NonDelegatingAddRef();
    addFilter(sink, L"sink");
    ASSERT_EQ(S_OK, connect(source, L"Stream 2", sink, L"Input"));
    Ptr<IPin> input(pin(sink, L"Input"));
    Ptr<IMemInputPin> memInput;
    ASSERT_EQ(S_OK, input->QueryInterface(IID_IMemInputPin, memInput.outVoid()));
    Ptr<IMemAllocator> allocator;
    ASSERT_EQ(S_OK, memInput->GetAllocator(allocator.out()));
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(S_OK, allocator->GetProperties(&props));
    EXPECT_EQ(16 * 1024 * 1024, props.cbBuffer);
}

} // namespace
} // namespace kvfilters
