// Feeds arbitrary bytes through the decoding path of the decoder filter:
// probe, demultiplex, decode every stream and convert every picture into
// both frame layouts. Anything but a clean error is a finding.
#include "engine/frame_converter.h"
#include "engine/media_decoder.h"

#include <vector>

namespace {

using namespace kv::media;

class ConvertingSink final : public DecodeSink {
public:
    bool onPicture(int, const AVFrame& picture, int64_t, int64_t) override {
        // Cap the size so a header claiming a huge picture costs no time.
        if (picture.width > 1024 || picture.height > 1024) return true;
        for (int bytesPerPixel : {3, 4}) {
            FrameLayout layout{picture.width, picture.height, bytesPerPixel, true};
            frame_.resize(static_cast<size_t>(layout.imageSize()));
            converter_.convert(picture, layout, frame_.data());
        }
        return ++pictures_ < 64;
    }
    bool onAudio(int, const uint8_t*, size_t, int64_t, int64_t) override { return ++blocks_ < 256; }

private:
    FrameConverter converter_;
    std::vector<uint8_t> frame_;
    int pictures_ = 0, blocks_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryByteSource source(data, static_cast<int64_t>(size));
    std::string error;
    auto decoder = MediaDecoder::open(source, 1, &error);
    if (!decoder) return 0;
    ConvertingSink sink;
    for (int steps = 0; steps < 4096; ++steps)
        if (decoder->step(sink) != MediaDecoder::Step::More) break;
    return 0;
}
