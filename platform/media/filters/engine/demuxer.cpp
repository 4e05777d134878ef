/*
 * Connects libavformat to a ByteSource through a custom AVIOContext and exposes streams, packets
 * and seeking. open installs readPacket and seekTo as I/O callbacks, both working on position_ and
 * the source, then probes the container and fills streams_ with classified entries. readPacket,
 * the interrupt callback libavformat polls during blocking work, and read's retry loop all check
 * aborted_, so abort() from another thread ends reads. Time stamps and durations are rescaled to
 * 100-ns units, measured from the container's start time where it has one.
 */
#include "demuxer.h"

#include "av_status.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mathematics.h>
}

namespace kv::media {

namespace {
constexpr int kIoBufferSize = 64 * 1024;
// A stream this damaged is not worth reading on: after this many failed
// reads in a row it ends, instead of spinning over garbage.
constexpr int kMaxFailedReads = 64;
constexpr AVRational kUnits = {1, static_cast<int>(kUnitsPerSecond)};
} // namespace

// Copies at most what lies between pos and the end; a position at or past the end gives 0, which
// readPacket reports as end of file. Example: with 100 bytes, pos 90 and size 64, it copies 10.
int MemoryByteSource::readAt(int64_t pos, uint8_t* dst, int size) {
    if (pos < 0 || size < 0) return -1;
    if (pos >= size_) return 0;
    const int64_t count = std::min<int64_t>(size, size_ - pos);
    std::memcpy(dst, data_ + pos, static_cast<size_t>(count));
    return static_cast<int>(count);
}

std::string avErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

// Reads at the demuxer's own position_ and advances it by the bytes actually read, so readPacket
// and seekTo share one cursor.
int Demuxer::readPacket(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<Demuxer*>(opaque);
    if (self->aborted_) return AVERROR_EXIT;
    const int got = self->source_->readAt(self->position_, buf, size);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    self->position_ += got;
    return got;
}

// AVSEEK_FORCE is ignored, and AVSEEK_SIZE reports the length without moving. Seeks relative to
// the end need a known length. A resulting negative offset is refused and the position stays
// unchanged.
int64_t Demuxer::seekTo(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Demuxer*>(opaque);
    const int64_t length = self->source_->length();
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return length >= 0 ? length : AVERROR(ENOSYS);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += self->position_;
        break;
    case SEEK_END:
        if (length < 0) return AVERROR(ENOSYS);
        offset += length;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    self->position_ = offset;
    return offset;
}

int Demuxer::interrupted(void* opaque) {
    return static_cast<Demuxer*>(opaque)->aborted_ ? 1 : 0;
}

// The static initializer runs once per process, so the environment is read only on the first call;
// only a value starting with '1' keeps messages at info level.
void quietenFfmpeg() {
    static const bool once = [] {
        const char* wanted = std::getenv("KELVANE_FFMPEG_LOG");
        av_log_set_level(wanted && *wanted == '1' ? AV_LOG_INFO : AV_LOG_QUIET);
        return true;
    }();
    (void)once;
}

std::unique_ptr<Demuxer> Demuxer::open(ByteSource& source, std::string* error) {
    quietenFfmpeg();
    std::unique_ptr<Demuxer> self(new Demuxer);
    self->source_ = &source;
    // A known length of 0 fails at once; an unknown length (-1) goes on to the probe.
    if (source.length() == 0) {
        *error = "the file is empty";
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    self->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, self.get(), &Demuxer::readPacket,
                                   nullptr, &Demuxer::seekTo);
    self->format_ = avformat_alloc_context();
    if (!buffer || !self->io_ || !self->format_) {
        // Once avio_alloc_context has succeeded, the buffer belongs to io_ and the destructor
        // frees it; only otherwise is it freed here.
        if (!self->io_) av_free(buffer);
        *error = "out of memory";
        return nullptr;
    }
    self->format_->pb = self->io_;
    self->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    self->format_->interrupt_callback = {&Demuxer::interrupted, self.get()};
    // The file name is null: all bytes come through pb, the custom I/O context.
    int status = avformat_open_input(&self->format_, nullptr, nullptr, nullptr);
    if (status < 0) {
        // avformat_open_input frees the context on failure.
        self->format_ = nullptr;
        *error = "not a media file FFmpeg can read (" + avErrorText(status) + ")";
        return nullptr;
    }
    status = avformat_find_stream_info(self->format_, nullptr);
    if (status < 0) {
        *error = "cannot read the stream information (" + avErrorText(status) + ")";
        return nullptr;
    }
    // For ASF the container's own stream id becomes the stream number when it is positive; for
    // other formats the number is index + 1.
    const bool numberedStreams = std::strcmp(self->format_->iformat->name, "asf") == 0;
    for (unsigned i = 0; i < self->format_->nb_streams; ++i) {
        const AVStream* stream = self->format_->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        // Video needs a positive size and must not be an attached cover picture; audio needs a
        // positive rate and channel count. Any other stream is still listed as unknown, which
        // keeps streams_ positions equal to FFmpeg's indexes.
        const bool video = codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->width > 0 &&
                           codec->height > 0 &&
                           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        const bool audio = codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->sample_rate > 0 &&
                           codec->ch_layout.nb_channels > 0;
        StreamInfo info{};
        info.index = static_cast<int>(i);
        info.number = numberedStreams && stream->id > 0 ? stream->id : info.index + 1;
        info.type = video ? AVMEDIA_TYPE_VIDEO : audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_UNKNOWN;
        info.codec = codec;
        AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        // The frame time is one frame at the average rate, falling back to r_frame_rate: 25/1 fps
        // gives 1/25 s, which is 400,000 units.
        if (video && rate.num > 0 && rate.den > 0)
            info.frameTime = av_rescale_q(1, av_inv_q(rate), kUnits);
        self->streams_.push_back(info);
    }
    if (!self->firstOf(AVMEDIA_TYPE_VIDEO) && !self->firstOf(AVMEDIA_TYPE_AUDIO)) {
        *error = "the file holds no audio or video stream that can be decoded";
        return nullptr;
    }
    return self;
}

// The format context is closed before its I/O context and buffer are freed, so closing never
// touches freed I/O.
Demuxer::~Demuxer() {
    avformat_close_input(&format_);
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
}

const StreamInfo* Demuxer::firstOf(AVMediaType type) const {
    for (const StreamInfo& info : streams_)
        if (info.type == type) return &info;
    return nullptr;
}

const char* Demuxer::formatName() const {
    return format_->iformat->name;
}

bool Demuxer::hasTimestamps() const {
    // Elementary streams only get time stamps guessed from a parser, which
    // skips and repeats around reordered pictures.
    return !(format_->iformat->flags & AVFMT_NOTIMESTAMPS) &&
           !av_match_name(format_->iformat->name,
                          "mpegvideo,m4v,h261,h263,h264,hevc,cavsvideo,mjpeg,vc1");
}

int64_t Demuxer::duration() const {
    if (format_->duration <= 0) return 0;
    // The container duration is in microseconds, so 2,500,000 becomes 25,000,000 units.
    return av_rescale_q(format_->duration, AV_TIME_BASE_Q, kUnits);
}

int Demuxer::read(AVPacket* packet) {
    int status = 0;
    // Up to kMaxFailedReads failed reads in a row are retried. Success, end of file or an abort
    // leave the loop at once; after the last failure, that failure's error is returned.
    for (int failures = 0; failures < kMaxFailedReads; ++failures) {
        if (aborted_) return AVERROR_EXIT;
        status = av_read_frame(format_, packet);
        if (status >= 0 || status == AVERROR_EOF || status == AVERROR_EXIT) break;
    }
    return status;
}

int64_t Demuxer::toUnits(int streamIndex, int64_t timestamp) const {
    if (timestamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    const AVStream* stream = format_->streams[streamIndex];
    int64_t start = format_->start_time != AV_NOPTS_VALUE
                        ? av_rescale_q(format_->start_time, AV_TIME_BASE_Q, stream->time_base)
                        : 0;
    // The container start time, in microseconds, is rescaled to the stream's base and subtracted
    // first. Example: with a base of 1/90000, a start of 1 s (90000 ticks) and a stamp of 180000,
    // the result is 10,000,000 units, one second.
    return av_rescale_q(timestamp - start, stream->time_base, kUnits);
}

bool Demuxer::seek(int64_t units) {
    // Converts to microseconds, adds the start time, then seeks across all streams backward to a
    // key frame.
    int64_t target = av_rescale_q(units, kUnits, AV_TIME_BASE_Q);
    if (format_->start_time != AV_NOPTS_VALUE) target += format_->start_time;
    if (av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0) return true;
    // Raw streams without an index can still start over from the first byte.
    return units == 0 && avio_seek(format_->pb, 0, SEEK_SET) == 0 && avformat_flush(format_) >= 0;
}

} // namespace kv::media
