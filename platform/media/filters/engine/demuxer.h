// Container reading on libavformat through a ByteSource: the probe, the list
// of streams and the packets, with time stamps in 100-ns units from the start
// of the file. Bad input ends in an error text, never in a crash or a hang:
// probing is bounded, reads end at the source's end, and abort() makes a
// blocked read return at once.
#pragma once
#include "byte_source.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kv::media {

struct StreamInfo {
    int index;                      // FFmpeg's stream index, as in packets
    int number;                     // the container's stream number (ASF), else index + 1
    AVMediaType type;               // video, audio or other
    const AVCodecParameters* codec; // owned by the demuxer
    int64_t frameTime;              // average frame duration in 100-ns units, 0 if unknown
};

class Demuxer {
public:
    // Probes the bytes; null with *error set when they are not a readable
    // container with at least one audio or video stream.
    static std::unique_ptr<Demuxer> open(ByteSource& source, std::string* error);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    const std::vector<StreamInfo>& streams() const { return streams_; }
    const StreamInfo* firstOf(AVMediaType type) const;
    const char* formatName() const;
    // False for raw streams whose packets carry no usable time stamps; their
    // pictures are timed by counting frames.
    bool hasTimestamps() const;
    // Length of the presentation, 0 when the container does not say.
    int64_t duration() const;

    // Next packet of any stream: 0, AVERROR_EOF at the end, AVERROR_EXIT
    // once aborted, or an error when reads keep failing (the stream ends).
    int read(AVPacket* packet);
    // A packet time stamp of a stream in 100-ns units from the start;
    // AV_NOPTS_VALUE stays as it is.
    int64_t toUnits(int streamIndex, int64_t timestamp) const;
    // Back to the key frame at or before the given time (100-ns units).
    bool seek(int64_t units);
    // Safe from any thread: the current and every later read fail promptly.
    void abort() { aborted_ = true; }
    void resume() { aborted_ = false; }

private:
    Demuxer() = default;
    static int readPacket(void* opaque, uint8_t* buf, int size);
    static int64_t seekTo(void* opaque, int64_t offset, int whence);
    static int interrupted(void* opaque);

    ByteSource* source_ = nullptr;
    int64_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    std::vector<StreamInfo> streams_;
    std::atomic<bool> aborted_{false};
};

} // namespace kv::media
