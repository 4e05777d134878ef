// The media types the platform filters offer and accept, built and read in
// one place so that every filter agrees on them: uncompressed RGB video in a
// VIDEOINFOHEADER, PCM audio in a WAVEFORMATEX, and compressed streams as a
// container describes them.
#pragma once
#include "engine/audio_decoder.h"
#include "engine/frame_layout.h"

#include <streams.h>
#include <amvideo.h>
#include <mmreg.h>

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace kv::filters {

// RGB24 or RGB32 (bytesPerPixel 3 or 4), bottom-up (positive height).
CMediaType rgbVideoType(int width, int height, int bytesPerPixel, REFERENCE_TIME frameTime);
// The frame layout of an uncompressed RGB24/RGB32 video type in a
// FORMAT_VideoInfo block; false for anything else or a malformed block.
// A negative bitmap height means top-down rows.
bool rgbLayoutOf(const AM_MEDIA_TYPE& type, media::FrameLayout* layout);
// Width and height of any FORMAT_VideoInfo type; false when there is none.
bool videoSizeOf(const AM_MEDIA_TYPE& type, LONG* width, LONG* height);

CMediaType pcmAudioType(const media::PcmFormat& format);
bool isPcmAudio(const AM_MEDIA_TYPE& type);

// A compressed stream as the container holds it: video with the codec's
// FOURCC subtype and its private data after the bitmap header; audio with
// the format tag subtype and its private data after the WAVEFORMATEX.
// False when the stream has neither a FOURCC nor a format tag.
bool compressedType(const AVCodecParameters& codec, REFERENCE_TIME frameTime, CMediaType* type);
// Codec parameters for a compressed video type (FOURCC and private data),
// the inverse of compressedType; the caller frees them.
AVCodecParameters* codecOfVideoType(const AM_MEDIA_TYPE& type);

// True for the Windows Media Video subtypes (WMV1, WMV2, WMV3).
bool isWindowsMediaVideo(const GUID& subtype);
GUID fourccSubtype(uint32_t fourcc);

} // namespace kv::filters
