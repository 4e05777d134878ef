// One video stream's decoder on libavcodec. Packets go in, pictures come out
// with their time stamps in the packet's units; decode errors in single
// packets are skipped (a damaged frame must not end the stream).
#pragma once
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kv::media {

class VideoDecoder {
public:
    // Null with *error set when no decoder exists for the stream's codec.
    // threads: 0 lets FFmpeg choose, 1 decodes on the calling thread only.
    static std::unique_ptr<VideoDecoder> open(const AVCodecParameters& codec, int threads,
                                              std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Feeds a packet; null drains the decoder at the end of the stream.
    // False when the packet was rejected as damaged; the stream goes on.
    bool send(const AVPacket* packet);
    // The next decoded picture, or null when it needs more input. Its time
    // stamp (best effort) is in picture->best_effort_timestamp.
    AVFrame* receive();
    // Forgets buffered pictures (after a seek or a flush).
    void reset();

    int width() const { return context_->width; }
    int height() const { return context_->height; }

private:
    VideoDecoder() = default;
    AVCodecContext* context_ = nullptr;
    AVFrame* picture_ = nullptr;
};

} // namespace kv::media
