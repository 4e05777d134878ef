// A whole file's decoding: the demuxer plus one decoder per stream that can
// be decoded, handing out pictures and PCM blocks in file order with
// 100-ns time stamps. The decoder filter drives it from its streaming
// thread; the virtual camera loops it; the fuzz target feeds it junk.
#pragma once
#include "audio_decoder.h"
#include "demuxer.h"
#include "video_decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace kv::media {

class DecodeSink {
public:
    virtual ~DecodeSink() = default;
    // Return false to stop the current step early (stopping or flushing).
    virtual bool onPicture(int track, const AVFrame& picture, int64_t start, int64_t stop) = 0;
    virtual bool onAudio(int track, const uint8_t* pcm, size_t bytes, int64_t start,
                         int64_t stop) = 0;
};

struct Track {
    const StreamInfo* stream;
    std::unique_ptr<VideoDecoder> video; // exactly one of these two is set
    std::unique_ptr<AudioDecoder> audio;
    int64_t nextStart = 0; // where a block without a time stamp starts
};

class MediaDecoder {
public:
    // videoThreads as for VideoDecoder::open. Null with *error set when the
    // source is not media or no stream can be decoded.
    static std::unique_ptr<MediaDecoder> open(ByteSource& source, int videoThreads,
                                              std::string* error);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    std::vector<Track>& tracks() { return tracks_; }
    Demuxer& demuxer() { return *demuxer_; }

    enum class Step { More, End, Stopped };
    // Reads one packet and hands what it decodes to the sink; at the end of
    // the file drains every decoder first. Stopped when the sink said so.
    Step step(DecodeSink& sink);
    // Back to the first frame, for looping and for a new run.
    bool rewind();

private:
    MediaDecoder() = default;
    bool deliver(Track& track, DecodeSink& sink);
    bool drainAll(DecodeSink& sink);

    std::unique_ptr<Demuxer> demuxer_;
    std::vector<Track> tracks_;
    std::vector<int> trackOfStream_; // stream index -> track, -1 when not decoded
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> pcm_;
};

} // namespace kv::media
