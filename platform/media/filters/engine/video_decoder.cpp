/*
 * Wraps one libavcodec decoding context and a reusable output frame. open() finds the decoder for
 * the stream's codec, copies the stream parameters in, sets the thread count and opens it. send()
 * and receive() then follow libavcodec's send/receive cycle, and the destructor frees both
 * objects.
 */
#include "video_decoder.h"

#include "av_status.h"

namespace kv::media {

std::unique_ptr<VideoDecoder> VideoDecoder::open(const AVCodecParameters& codec, int threads,
                                                 std::string* error) {
    const AVCodec* decoder = avcodec_find_decoder(codec.codec_id);
    if (!decoder) {
        *error = std::string("no decoder for video codec ") + avcodec_get_name(codec.codec_id);
        return nullptr;
    }
    std::unique_ptr<VideoDecoder> self(new VideoDecoder);
    self->context_ = avcodec_alloc_context3(decoder);
    self->picture_ = av_frame_alloc();
    if (!self->context_ || !self->picture_) {
        *error = "out of memory";
        return nullptr;
    }
    // The thread count is set after the parameters are copied and before avcodec_open2, since it
    // only takes effect when the codec is opened.
    int status = avcodec_parameters_to_context(self->context_, &codec);
    if (status >= 0) {
        self->context_->thread_count = threads;
        status = avcodec_open2(self->context_, decoder, nullptr);
    }
    if (status < 0) {
        *error = std::string("cannot open the ") + decoder->name + " decoder (" +
                 avErrorText(status) + ")";
        return nullptr;
    }
    return self;
}

VideoDecoder::~VideoDecoder() {
    av_frame_free(&picture_);
    avcodec_free_context(&context_);
}

bool VideoDecoder::send(const AVPacket* packet) {
    // Every caller drains receive() after each send, so EAGAIN cannot happen.
    return avcodec_send_packet(context_, packet) >= 0;
}

AVFrame* VideoDecoder::receive() {
    // A picture the decoder could not rebuild is simply not delivered.
    return avcodec_receive_frame(context_, picture_) >= 0 ? picture_ : nullptr;
}

void VideoDecoder::reset() {
    avcodec_flush_buffers(context_);
}

} // namespace kv::media
