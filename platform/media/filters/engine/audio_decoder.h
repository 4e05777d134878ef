// One audio stream's decoder: compressed packets in, interleaved signed
// 16-bit PCM out (libswresample), at the stream's own rate, mono or stereo
// (more channels are mixed down to stereo, which every sound device plays).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SwrContext;

namespace kv::media {

struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    int bytesPerFrame() const { return channels * 2; }
};

class AudioDecoder {
public:
    static std::unique_ptr<AudioDecoder> open(const AVCodecParameters& codec, std::string* error);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    const PcmFormat& format() const { return format_; }
    bool send(const AVPacket* packet);
    // Converts the next decoded block into pcm; false when it needs more
    // input. *timestamp gets the block's best-effort time stamp.
    bool receive(std::vector<uint8_t>* pcm, int64_t* timestamp);
    void reset();

private:
    AudioDecoder() = default;
    AVCodecContext* context_ = nullptr;
    AVFrame* block_ = nullptr;
    SwrContext* resampler_ = nullptr;
    PcmFormat format_;
};

} // namespace kv::media
