// Encodes packed RGB video (and 16-bit PCM audio, when there is some) into a
// file on libavcodec and libavformat. The file's extension picks the
// container; the codecs follow from the container and from the encoders this
// FFmpeg build has. Not thread-safe: the caller serialises the calls.
#pragma once
#include "audio_decoder.h"
#include "frame_layout.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;

namespace kv::media {

// What a file name will be written as.
struct RecordingPlan {
    std::string container; // libavformat's muxer name
    std::string video;     // encoder name
    std::string audio;     // encoder name
};

// The plan for a file name, or false with the reason in *error when its
// extension names no container we write.
bool planRecording(const std::string& path, RecordingPlan* plan, std::string* error);

class MediaFileWriter {
public:
    // Opens the file and writes its header. frameTime is the video's frame
    // duration in 100-ns units (0: unknown, taken as 25 frames a second);
    // audio is null for a file without sound. On failure returns null, the
    // FFmpeg status in *status (e.g. AVERROR(EACCES)) and the reason in *error.
    static std::unique_ptr<MediaFileWriter> open(const std::string& path, const FrameLayout& video,
                                                 int64_t frameTime, const PcmFormat* audio,
                                                 int* status, std::string* error);
    ~MediaFileWriter(); // finishes the file if finish() was not called
    MediaFileWriter(const MediaFileWriter&) = delete;
    MediaFileWriter& operator=(const MediaFileWriter&) = delete;

    // One picture in the layout given to open(); start is its time stamp in
    // 100-ns units from the start of the stream, or negative when it has none.
    bool writeVideo(const uint8_t* frame, int64_t start, std::string* error);
    // Interleaved 16-bit samples, whole sample frames.
    bool writeAudio(const uint8_t* pcm, size_t bytes, std::string* error);
    // Drains the encoders, writes the trailer and closes the file. Only the
    // first call does anything.
    bool finish(std::string* error);

    int64_t framesWritten() const { return frames_; }
    const RecordingPlan& plan() const { return plan_; }

private:
    class Stream;
    class VideoStream;
    class AudioStream;
    MediaFileWriter() = default;

    RecordingPlan plan_;
    AVFormatContext* format_ = nullptr;
    std::unique_ptr<VideoStream> video_;
    std::unique_ptr<AudioStream> audio_;
    int64_t frames_ = 0;
    bool finished_ = true; // until the header is written
};

} // namespace kv::media
