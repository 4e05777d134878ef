/*
 * Builds and drives one audio decoder. open checks the rate, opens the libavcodec decoder for the
 * stream's parameters and sets up a resampler to interleaved signed 16-bit PCM at the stream's own
 * rate. Callers feed packets with send and drain blocks with receive until it returns false; reset
 * flushes both stages.
 */
#include "audio_decoder.h"

#include "av_status.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace kv::media {

namespace {
// Well above any real recording; a header claiming more is damaged, and the
// sizes and times derived from the rate would overflow.
constexpr int kMaxSampleRate = 768000;
} // namespace

// Every failure returns null; the partly built decoder is released by its destructor through the
// unique_ptr.
std::unique_ptr<AudioDecoder> AudioDecoder::open(const AVCodecParameters& codec,
                                                 std::string* error) {
    if (codec.sample_rate > kMaxSampleRate) {
        *error =
            "the audio sample rate of " + std::to_string(codec.sample_rate) + " Hz is out of range";
        return nullptr;
    }
    const AVCodec* decoder = avcodec_find_decoder(codec.codec_id);
    if (!decoder) {
        *error = std::string("no decoder for audio codec ") + avcodec_get_name(codec.codec_id);
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> self(new AudioDecoder);
    self->context_ = avcodec_alloc_context3(decoder);
    self->block_ = av_frame_alloc();
    if (!self->context_ || !self->block_) {
        *error = "out of memory";
        return nullptr;
    }
    int status = avcodec_parameters_to_context(self->context_, &codec);
    if (status >= 0) status = avcodec_open2(self->context_, decoder, nullptr);
    if (status < 0) {
        *error = std::string("cannot open the ") + decoder->name + " decoder (" +
                 avErrorText(status) + ")";
        return nullptr;
    }
    // A decoder that reports a channel count without an order gets the default layout for that
    // count, because this layout is the resampler's input layout.
    if (self->context_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&self->context_->ch_layout,
                                  self->context_->ch_layout.nb_channels);
    self->format_.sampleRate = self->context_->sample_rate;
    // Three or more channels become stereo: a 48000 Hz 5.1 stream comes out as 48000 Hz stereo at
    // 4 bytes per frame.
    self->format_.channels = self->context_->ch_layout.nb_channels >= 2 ? 2 : 1;
    AVChannelLayout target;
    av_channel_layout_default(&target, self->format_.channels);
    status =
        swr_alloc_set_opts2(&self->resampler_, &target, AV_SAMPLE_FMT_S16, self->format_.sampleRate,
                            &self->context_->ch_layout, self->context_->sample_fmt,
                            self->context_->sample_rate, 0, nullptr);
    if (status >= 0) status = swr_init(self->resampler_);
    // A rate of 0 or less also fails here, so format() never reports a non-positive rate.
    if (status < 0 || self->format_.sampleRate <= 0) {
        *error = "cannot convert the audio to PCM (" + avErrorText(status) + ")";
        return nullptr;
    }
    return self;
}

AudioDecoder::~AudioDecoder() {
    swr_free(&resampler_);
    av_frame_free(&block_);
    avcodec_free_context(&context_);
}

bool AudioDecoder::send(const AVPacket* packet) {
    return avcodec_send_packet(context_, packet) >= 0;
}

bool AudioDecoder::receive(std::vector<uint8_t>* pcm, int64_t* timestamp) {
    if (avcodec_receive_frame(context_, block_) < 0) return false;
    // A block whose layout changed mid-stream would need a new resampler;
    // such blocks are dropped rather than played as noise.
    if (block_->ch_layout.nb_channels != context_->ch_layout.nb_channels ||
        block_->sample_rate != format_.sampleRate) {
        pcm->clear();
        *timestamp = block_->best_effort_timestamp;
        return true;
    }
    // Makes room for the block plus samples the resampler still holds; for example, 1024 stereo
    // samples need about 4096 bytes. The vector is then shrunk to what swr_convert wrote, or
    // emptied if it failed.
    const int capacity = swr_get_out_samples(resampler_, block_->nb_samples);
    pcm->resize(static_cast<size_t>(std::max(capacity, 0)) * format_.bytesPerFrame());
    uint8_t* out[1] = {pcm->data()};
    const int converted =
        swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(block_->extended_data),
                    block_->nb_samples);
    pcm->resize(static_cast<size_t>(std::max(converted, 0)) * format_.bytesPerFrame());
    *timestamp = block_->best_effort_timestamp;
    return true;
}

// Drops the decoder's buffered frames and initialises the resampler again, so converted output
// starts fresh after the reset.
void AudioDecoder::reset() {
    avcodec_flush_buffers(context_);
    swr_init(resampler_);
}

} // namespace kv::media
