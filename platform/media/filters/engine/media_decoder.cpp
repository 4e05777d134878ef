/*
 * Opens a demuxer over a byte source and builds one Track per stream whose decoder opens. Each
 * step() then reads one packet and sends it to that stream's decoder. Each picture or PCM block
 * that comes out goes to a DecodeSink with start and stop times in 100-ns units. A missing time
 * stamp is filled from the track's nextStart, which advances by each block's duration. At the end
 * of input every decoder is flushed; rewind() resets decoders and times and seeks back to the
 * start.
 */
#include "media_decoder.h"

#include "av_status.h"

namespace kv::media {

std::unique_ptr<MediaDecoder> MediaDecoder::open(ByteSource& source, int videoThreads,
                                                 std::string* error) {
    std::unique_ptr<MediaDecoder> self(new MediaDecoder);
    self->demuxer_ = Demuxer::open(source, error);
    if (!self->demuxer_) return nullptr;
    std::string firstProblem;
    for (const StreamInfo& stream : self->demuxer_->streams()) {
        // Both decoders start null: one is set below, or the stream gets no track.
        Track track{&stream, nullptr, nullptr, 0};
        std::string problem;
        if (stream.type == AVMEDIA_TYPE_VIDEO)
            track.video = VideoDecoder::open(*stream.codec, videoThreads, &problem);
        else if (stream.type == AVMEDIA_TYPE_AUDIO)
            track.audio = AudioDecoder::open(*stream.codec, &problem);
        if (track.video || track.audio) {
            // trackOfStream_ gets one entry per demuxer stream in streams() order, so a packet's
            // stream index finds its track.
            self->trackOfStream_.push_back(static_cast<int>(self->tracks_.size()));
            self->tracks_.push_back(std::move(track));
        } else {
            self->trackOfStream_.push_back(-1);
            // Only the first failure is kept, so that a file with nothing decodable still reports
            // a reason.
            if (firstProblem.empty()) firstProblem = problem;
        }
    }
    if (self->tracks_.empty()) {
        *error = firstProblem.empty() ? "no stream can be decoded" : firstProblem;
        return nullptr;
    }
    self->packet_ = av_packet_alloc();
    if (!self->packet_) {
        *error = "out of memory";
        return nullptr;
    }
    return self;
}

MediaDecoder::~MediaDecoder() {
    av_packet_free(&packet_);
}

bool MediaDecoder::deliver(Track& track, DecodeSink& sink) {
    const int index = static_cast<int>(&track - tracks_.data());
    if (track.video) {
        while (AVFrame* picture = track.video->receive()) {
            int64_t start =
                demuxer_->hasTimestamps()
                    ? demuxer_->toUnits(track.stream->index, picture->best_effort_timestamp)
                    : AV_NOPTS_VALUE;
            // With a frame time of 400000 and no stamps, pictures start at 0, 400000, 800000.
            if (start == AV_NOPTS_VALUE) start = track.nextStart;
            int64_t duration = track.stream->frameTime;
            // A duration of at least 1 keeps stop after start.
            if (duration <= 0) duration = 1;
            track.nextStart = start + duration;
            if (!sink.onPicture(index, *picture, start, start + duration)) return false;
        }
        return true;
    }
    int64_t timestamp = 0;
    while (track.audio->receive(&pcm_, &timestamp)) {
        int64_t start = demuxer_->toUnits(track.stream->index, timestamp);
        if (start == AV_NOPTS_VALUE) start = track.nextStart;
        const PcmFormat& format = track.audio->format();
        const int64_t samples = static_cast<int64_t>(pcm_.size()) / format.bytesPerFrame();
        // 4410 samples at 44100 Hz span 4410 × 10000000 / 44100 = 1000000 units, which is 0.1 s.
        const int64_t stop = start + samples * kUnitsPerSecond / format.sampleRate;
        track.nextStart = stop;
        if (!pcm_.empty() && !sink.onAudio(index, pcm_.data(), pcm_.size(), start, stop))
            return false;
    }
    return true;
}

bool MediaDecoder::drainAll(DecodeSink& sink) {
    for (Track& track : tracks_) {
        if (track.video)
            track.video->send(nullptr);
        else
            track.audio->send(nullptr);
        if (!deliver(track, sink)) return false;
    }
    return true;
}

MediaDecoder::Step MediaDecoder::step(DecodeSink& sink) {
    const int status = demuxer_->read(packet_);
    if (status == AVERROR_EXIT) return Step::Stopped;
    // EOF, or an error that keeps repeating: the file ends here.
    if (status < 0) return drainAll(sink) ? Step::End : Step::Stopped;
    const int index = packet_->stream_index;
    bool more = true;
    if (index >= 0 && index < static_cast<int>(trackOfStream_.size()) &&
        trackOfStream_[index] >= 0) {
        Track& track = tracks_[static_cast<size_t>(trackOfStream_[index])];
        // Decoding output is only collected when the decoder accepted the packet; the packet is
        // unreferenced either way.
        if (track.video ? track.video->send(packet_) : track.audio->send(packet_))
            more = deliver(track, sink);
    }
    av_packet_unref(packet_);
    return more ? Step::More : Step::Stopped;
}

bool MediaDecoder::rewind() {
    for (Track& track : tracks_) {
        if (track.video)
            track.video->reset();
        else
            track.audio->reset();
        // Times restart at 0, so a looped file counts again from its first frame.
        track.nextStart = 0;
    }
    return demuxer_->seek(0);
}

} // namespace kv::media
