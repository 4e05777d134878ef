/*
 * Encodes one BGR or BGRX frame into a PNG file through FFmpeg's PNG encoder. writePng allocates
 * an encoder context, a frame and a packet, and their deleters free each one on every return. It
 * opens the encoder for RGB24 and copies the pixels into the encoder's frame top row first, with
 * red and blue swapped. It then encodes that frame into one packet and writes the packet's bytes
 * to the file; a failure at any step leaves a one-line reason in *error.
 */
#include "png_writer.h"

#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace graphrun {

namespace {

struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

} // namespace

bool writePng(const FrameView& frame, const std::string& path, std::string* error) {
    const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!png) {
        *error = "this FFmpeg has no PNG encoder";
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(png));
    std::unique_ptr<AVFrame, FrameDeleter> picture(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!context || !picture || !packet) {
        *error = "out of memory";
        return false;
    }
    context->width = frame.width;
    context->height = frame.height;
    context->pix_fmt = AV_PIX_FMT_RGB24;
    // A video encoder will not open without a time base.
    context->time_base = {1, 25};
    if (avcodec_open2(context.get(), png, nullptr) < 0) {
        *error = "cannot open the PNG encoder";
        return false;
    }
    picture->format = AV_PIX_FMT_RGB24;
    picture->width = frame.width;
    picture->height = frame.height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        *error = "out of memory";
        return false;
    }
    // PNG rows run top-down in R,G,B order.
    for (int y = 0; y < frame.height; ++y) {
        // Flips rows when memory is bottom-up: with height 480, picture row 0 reads memory row
        // 479.
        const int memoryRow = frame.bottomUp ? frame.height - 1 - y : y;
        // The 64-bit product keeps row times stride from overflowing int on large frames.
        const uint8_t* in = frame.bits + static_cast<int64_t>(memoryRow) * frame.stride;
        uint8_t* out = picture->data[0] + static_cast<int64_t>(y) * picture->linesize[0];
        // The source steps by bytesPerPixel, so a fourth X byte is skipped, while three bytes are
        // written per pixel.
        for (int x = 0; x < frame.width; ++x, in += frame.bytesPerPixel, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    // One frame goes in and the single packet received back is taken as the whole PNG.
    if (avcodec_send_frame(context.get(), picture.get()) < 0 ||
        avcodec_receive_packet(context.get(), packet.get()) < 0) {
        *error = "PNG encoding failed";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot write \"" + path + "\"";
        return false;
    }
    const bool written = std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), file) ==
                         static_cast<size_t>(packet->size);
    // The file is closed even when the write fell short, and either failure gives the same
    // message.
    if (std::fclose(file) != 0 || !written) {
        *error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

} // namespace graphrun
