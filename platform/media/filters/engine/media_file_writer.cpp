#include "media_file_writer.h"

#include "av_status.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kv::media {

namespace {

// Per extension: the muxer, the video encoders in order of preference, the
// audio encoder. Matroska gets FFV1 so that one container keeps the picture
// exactly; the others take H.264 where the build has libx264, else Motion
// JPEG, which every FFmpeg build has. MP4 cannot hold PCM, so its sound is
// AAC (FFmpeg's own encoder); the rest keep the source's PCM as it is.
struct Container {
    const char* extension;
    const char* muxer;
    const char* videoEncoders[2];
    const char* audioEncoder;
};

const Container kContainers[] = {
    {".mp4", "mp4", {"libx264", "mjpeg"}, "aac"},
    {".m4v", "mp4", {"libx264", "mjpeg"}, "aac"},
    {".mov", "mov", {"libx264", "mjpeg"}, "pcm_s16le"},
    {".mkv", "matroska", {"ffv1", nullptr}, "pcm_s16le"},
    {".avi", "avi", {"mjpeg", nullptr}, "pcm_s16le"},
};

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Frames in a Matroska/MP4 file carry their own times; a frame rate is
// still needed for the encoders' rate control and for AVI's fixed rate.
AVRational frameDuration(int64_t frameTime) {
    if (frameTime <= 0) return {1, 25};
    AVRational duration{};
    av_reduce(&duration.num, &duration.den, frameTime, kUnitsPerSecond, INT_MAX);
    return duration;
}

bool fail(std::string* error, const std::string& what, int status) {
    *error = what + " (" + avErrorText(status) + ")";
    return false;
}

} // namespace

bool planRecording(const std::string& path, RecordingPlan* plan, std::string* error) {
    const std::string extension = lowerExtension(path);
    for (const Container& container : kContainers) {
        if (extension != container.extension) continue;
        for (const char* name : container.videoEncoders) {
            if (name && avcodec_find_encoder_by_name(name)) {
                *plan = {container.muxer, name, container.audioEncoder};
                return true;
            }
        }
        *error = "this FFmpeg has no video encoder for " + extension + " files";
        return false;
    }
    *error = "cannot tell the format of \"" + path +
             "\" from its extension: use .mp4, .m4v, .mov, .mkv or .avi";
    return false;
}

// One encoder feeding one stream of the file.
class MediaFileWriter::Stream {
public:
    virtual ~Stream() {
        avcodec_free_context(&codec_);
        av_packet_free(&packet_);
    }

    // Creates the encoder; the caller sets it up, then calls start().
    bool create(AVFormatContext* format, const std::string& encoderName, std::string* error) {
        format_ = format;
        const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
        codec_ = encoder ? avcodec_alloc_context3(encoder) : nullptr;
        stream_ = codec_ ? avformat_new_stream(format, nullptr) : nullptr;
        packet_ = av_packet_alloc();
        if (!stream_ || !packet_) {
            *error = "cannot set up the " + encoderName + " encoder";
            return false;
        }
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return true;
    }

    bool start(std::string* error) {
        int status = avcodec_open2(codec_, codec_->codec, nullptr);
        if (status < 0)
            return fail(error, std::string("cannot open the ") + codec_->codec->name + " encoder",
                        status);
        stream_->time_base = codec_->time_base;
        status = avcodec_parameters_from_context(stream_->codecpar, codec_);
        return status >= 0 || fail(error, "cannot describe the stream", status);
    }

    // Encodes the frame (null: drains the encoder) and writes what comes out.
    bool encode(const AVFrame* frame, std::string* error) {
        int status = avcodec_send_frame(codec_, frame);
        if (status < 0 && !(frame == nullptr && status == AVERROR_EOF))
            return fail(error, "the encoder refused a frame", status);
        for (;;) {
            status = avcodec_receive_packet(codec_, packet_);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return fail(error, "the encoder failed", status);
            // Encoders that give no duration leave the container to guess
            // the last picture's, and MP4 then cuts it off; a video time
            // base is one frame.
            if (packet_->duration == 0 && codec_->codec_type == AVMEDIA_TYPE_VIDEO)
                packet_->duration = 1;
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            status = av_interleaved_write_frame(format_, packet_);
            if (status < 0) return fail(error, "cannot write to the file", status);
        }
    }

    virtual bool drain(std::string* error) { return encode(nullptr, error); }

protected:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
};

class MediaFileWriter::VideoStream final : public Stream {
public:
    ~VideoStream() override {
        sws_freeContext(scaler_);
        av_frame_free(&picture_);
    }

    bool setUp(const FrameLayout& layout, int64_t frameTime, std::string* error) {
        layout_ = layout;
        frameTime_ = frameTime > 0 ? frameTime : kUnitsPerSecond / 25;
        codec_->width = layout.width;
        codec_->height = layout.height;
        codec_->time_base = frameDuration(frameTime);
        codec_->framerate = av_inv_q(codec_->time_base);
        codec_->sample_aspect_ratio = {1, 1};
        const std::string name = codec_->codec->name;
        // 4:2:0 needs even sizes; odd ones keep full-resolution colour.
        const bool even = layout.width % 2 == 0 && layout.height % 2 == 0;
        AVPixelFormat converted = even ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
        bool fullRange = false;
        if (name == "ffv1") {
            converted = AV_PIX_FMT_BGR0; // the picture's own samples: lossless
            codec_->level = 3;           // slices, so that several threads can share a frame
            codec_->slices = 4;
            // Golomb-Rice coding: about twice as fast as the range coder,
            // which keeps 1280x720 in real time on one core.
            av_opt_set(codec_->priv_data, "coder", "rice", 0);
            codec_->pix_fmt = converted;
        } else if (name == "mjpeg") {
            fullRange = true;
            codec_->pix_fmt = even ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ444P;
            codec_->color_range = AVCOL_RANGE_JPEG;
            codec_->flags |= AV_CODEC_FLAG_QSCALE;
            codec_->global_quality = 3 * FF_QP2LAMBDA;
        } else {
            codec_->pix_fmt = converted;
            codec_->color_range = AVCOL_RANGE_MPEG;
            av_opt_set(codec_->priv_data, "preset", "veryfast", 0);
            av_opt_set(codec_->priv_data, "crf", "18", 0);
        }
        const AVPixelFormat source = layout.bytesPerPixel == 4 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
        // The output range is set before the scaler is initialised: FFmpeg 5.1
        // builds its RGB-to-YUV tables then and ignores a later change.
        scaler_ = sws_alloc_context();
        picture_ = av_frame_alloc();
        if (!scaler_ || !picture_) {
            *error = "cannot set up the picture conversion";
            return false;
        }
        av_opt_set_int(scaler_, "srcw", layout.width, 0);
        av_opt_set_int(scaler_, "srch", layout.height, 0);
        av_opt_set_int(scaler_, "src_format", source, 0);
        av_opt_set_int(scaler_, "dstw", layout.width, 0);
        av_opt_set_int(scaler_, "dsth", layout.height, 0);
        av_opt_set_int(scaler_, "dst_format", converted, 0);
        av_opt_set_int(scaler_, "dst_range", fullRange ? 1 : 0, 0);
        av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
        int status = sws_init_context(scaler_, nullptr, nullptr);
        if (status < 0) return fail(error, "cannot set up the picture conversion", status);
        picture_->format = codec_->pix_fmt;
        picture_->width = layout.width;
        picture_->height = layout.height;
        status = av_frame_get_buffer(picture_, 0);
        return status >= 0 || fail(error, "cannot allocate a picture", status);
    }

    bool write(const uint8_t* frame, int64_t start, std::string* error) {
        const int status = av_frame_make_writable(picture_);
        if (status < 0) return fail(error, "cannot allocate a picture", status);
        // Bottom-up rows: start at the last row in memory and step backwards.
        const int stride = layout_.stride();
        const uint8_t* rows = frame;
        int step = stride;
        if (layout_.bottomUp) {
            rows = frame + static_cast<ptrdiff_t>(stride) * (layout_.height - 1);
            step = -stride;
        }
        sws_scale(scaler_, &rows, &step, 0, layout_.height, picture_->data, picture_->linesize);
        // Time stamps in frames; a repeated or missing stamp takes the next free one.
        int64_t pts = start >= 0 ? (start + frameTime_ / 2) / frameTime_ : nextPts_;
        pts = std::max(pts, nextPts_);
        picture_->pts = pts;
        nextPts_ = pts + 1;
        return encode(picture_, error);
    }

private:
    FrameLayout layout_;
    int64_t frameTime_ = 0;
    int64_t nextPts_ = 0;
    SwsContext* scaler_ = nullptr;
    AVFrame* picture_ = nullptr;
};

// The encoder's sample format and frame size rarely match what arrives, so
// samples are converted into a queue and taken out a whole encoder frame at
// a time.
class MediaFileWriter::AudioStream final : public Stream {
public:
    ~AudioStream() override {
        swr_free(&converter_);
        av_audio_fifo_free(queue_);
        av_frame_free(&chunk_);
        av_frame_free(&incoming_);
    }

    void setUp(const PcmFormat& pcm) {
        bytesPerFrame_ = static_cast<size_t>(pcm.bytesPerFrame());
        codec_->sample_rate = pcm.sampleRate;
        codec_->time_base = {1, pcm.sampleRate};
        av_channel_layout_default(&codec_->ch_layout, pcm.channels);
        const AVSampleFormat* formats = codec_->codec->sample_fmts;
        codec_->sample_fmt = formats ? formats[0] : AV_SAMPLE_FMT_S16;
        if (std::string(codec_->codec->name) == "aac") codec_->bit_rate = 160000;
    }

    // After start(): the encoder's frame size is known only then.
    bool prepare(std::string* error) {
        chunkSamples_ = codec_->frame_size > 0 ? codec_->frame_size : 1024;
        int status = swr_alloc_set_opts2(&converter_, &codec_->ch_layout, codec_->sample_fmt,
                                         codec_->sample_rate, &codec_->ch_layout, AV_SAMPLE_FMT_S16,
                                         codec_->sample_rate, 0, nullptr);
        if (status >= 0) status = swr_init(converter_);
        queue_ =
            av_audio_fifo_alloc(codec_->sample_fmt, codec_->ch_layout.nb_channels, chunkSamples_);
        chunk_ = av_frame_alloc();
        incoming_ = av_frame_alloc();
        if (status < 0 || !queue_ || !chunk_ || !incoming_)
            return fail(error, "cannot set up the sound conversion", status < 0 ? status : -ENOMEM);
        return true;
    }

    bool write(const uint8_t* pcm, size_t bytes, std::string* error) {
        const int samples = static_cast<int>(bytes / bytesPerFrame_);
        if (samples == 0) return true;
        if (!makeFrame(incoming_, samples, error)) return false;
        const int converted = swr_convert(converter_, incoming_->data, samples, &pcm, samples);
        if (converted < 0) return fail(error, "cannot convert the sound", converted);
        if (av_audio_fifo_write(queue_, reinterpret_cast<void**>(incoming_->data), converted) <
            converted)
            return fail(error, "cannot queue the sound", AVERROR(ENOMEM));
        while (av_audio_fifo_size(queue_) >= chunkSamples_)
            if (!sendChunk(chunkSamples_, error)) return false;
        return true;
    }

    // The last, short frame; encoders with a fixed frame size get it padded
    // with silence unless they take a short one.
    bool drain(std::string* error) override {
        const int left = av_audio_fifo_size(queue_);
        if (left > 0) {
            const bool takesShort = codec_->frame_size == 0 ||
                                    (codec_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
            if (!sendChunk(takesShort ? left : chunkSamples_, error)) return false;
        }
        return encode(nullptr, error);
    }

private:
    bool makeFrame(AVFrame* frame, int samples, std::string* error) {
        av_frame_unref(frame);
        frame->format = codec_->sample_fmt;
        frame->nb_samples = samples;
        frame->sample_rate = codec_->sample_rate;
        int status = av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout);
        if (status >= 0) status = av_frame_get_buffer(frame, 0);
        return status >= 0 || fail(error, "cannot allocate sound", status);
    }

    bool sendChunk(int samples, std::string* error) {
        if (!makeFrame(chunk_, samples, error)) return false;
        av_samples_set_silence(chunk_->data, 0, samples, codec_->ch_layout.nb_channels,
                               codec_->sample_fmt);
        av_audio_fifo_read(queue_, reinterpret_cast<void**>(chunk_->data), samples);
        chunk_->pts = samplesSent_;
        samplesSent_ += samples;
        return encode(chunk_, error);
    }

    size_t bytesPerFrame_ = 0;
    int chunkSamples_ = 0;
    int64_t samplesSent_ = 0;
    SwrContext* converter_ = nullptr;
    AVAudioFifo* queue_ = nullptr;
    AVFrame* chunk_ = nullptr;
    AVFrame* incoming_ = nullptr;
};

std::unique_ptr<MediaFileWriter> MediaFileWriter::open(const std::string& path,
                                                       const FrameLayout& video, int64_t frameTime,
                                                       const PcmFormat* audio, int* status,
                                                       std::string* error) {
    quietenFfmpeg();
    std::unique_ptr<MediaFileWriter> writer(new MediaFileWriter);
    *status = AVERROR(EINVAL);
    if (!planRecording(path, &writer->plan_, error)) return nullptr;
    *status = avformat_alloc_output_context2(&writer->format_, nullptr,
                                             writer->plan_.container.c_str(), path.c_str());
    if (*status < 0) {
        fail(error, "cannot make a " + writer->plan_.container + " file", *status);
        return nullptr;
    }
    writer->finished_ = true; // nothing to finish until the header is out
    writer->video_ = std::make_unique<VideoStream>();
    bool ok = writer->video_->create(writer->format_, writer->plan_.video, error) &&
              writer->video_->setUp(video, frameTime, error) && writer->video_->start(error);
    if (ok && audio) {
        writer->audio_ = std::make_unique<AudioStream>();
        ok = writer->audio_->create(writer->format_, writer->plan_.audio, error);
        if (ok) writer->audio_->setUp(*audio);
        ok = ok && writer->audio_->start(error) && writer->audio_->prepare(error);
    }
    *status = AVERROR(EINVAL);
    if (!ok) return nullptr;
    *status = avio_open(&writer->format_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (*status < 0) {
        fail(error, "cannot write " + path, *status);
        return nullptr;
    }
    *status = avformat_write_header(writer->format_, nullptr);
    if (*status < 0) {
        fail(error, "cannot write the header of " + path, *status);
        return nullptr;
    }
    writer->finished_ = false;
    return writer;
}

MediaFileWriter::~MediaFileWriter() {
    std::string ignored;
    finish(&ignored);
    // Streams refer to the format context: they go first.
    video_.reset();
    audio_.reset();
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
    }
}

bool MediaFileWriter::writeVideo(const uint8_t* frame, int64_t start, std::string* error) {
    if (finished_) return true;
    if (!video_->write(frame, start, error)) return false;
    ++frames_;
    return true;
}

bool MediaFileWriter::writeAudio(const uint8_t* pcm, size_t bytes, std::string* error) {
    return finished_ || !audio_ || audio_->write(pcm, bytes, error);
}

bool MediaFileWriter::finish(std::string* error) {
    if (finished_) return true;
    finished_ = true;
    // Every step runs even after a failure: a file with a trailer and a
    // missing last frame is better than one without.
    bool ok = video_->drain(error);
    if (audio_) ok = audio_->drain(error) && ok;
    const int trailer = av_write_trailer(format_);
    if (trailer < 0) ok = fail(error, "cannot finish the file", trailer);
    const int closed = avio_closep(&format_->pb);
    if (closed < 0) ok = fail(error, "cannot close the file", closed);
    return ok;
}

} // namespace kv::media
