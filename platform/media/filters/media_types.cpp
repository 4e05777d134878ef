/*
 * Builds and reads the media types the platform filters exchange. RGB video and PCM audio types
 * are built from sizes and formats. Compressed types are built from FFmpeg codec parameters, with
 * the codec's private data appended after the format header. FOURCC-based subtypes are mapped
 * through FFmpeg's RIFF tag tables in both directions. Each reader checks the major type, the
 * format type and the block size before it casts pbFormat.
 */
#include "media_types.h"

#include <mmreg.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kv::filters {

namespace {

// The FOURCC subtypes share one base GUID: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
constexpr GUID kFourccBase = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Zeroing Data1 leaves only the shared base to compare, so any FOURCC subtype matches; any other
// GUID yields 0, which no caller's FOURCC comparison accepts.
uint32_t fourccOf(const GUID& subtype) {
    GUID base = subtype;
    base.Data1 = 0;
    return IsEqualGUID(base, kFourccBase) ? subtype.Data1 : 0;
}

// Packs the characters little-endian, with the first character in the lowest byte, the order
// FOURCC values have in Data1 and in biCompression.
constexpr uint32_t makeFourcc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// FFmpeg searches a null-terminated array of tag tables, so the single table is wrapped with a
// terminator; the result is 0 when the codec has no tag in it.
uint32_t riffTag(const AVCodecTag* table, AVCodecID id) {
    const AVCodecTag* tables[] = {table, nullptr};
    return av_codec_get_tag(tables, id);
}

// Same wrapping as riffTag; the result is AV_CODEC_ID_NONE when the tag is not in the table.
AVCodecID riffCodec(const AVCodecTag* table, uint32_t tag) {
    const AVCodecTag* tables[] = {table, nullptr};
    return av_codec_get_id(tables, tag);
}

} // namespace

// Inverse of fourccOf: the FOURCC, or an audio format tag, goes into Data1 of the shared base.
GUID fourccSubtype(uint32_t fourcc) {
    GUID subtype = kFourccBase;
    subtype.Data1 = fourcc;
    return subtype;
}

bool isWindowsMediaVideo(const GUID& subtype) {
    const uint32_t fourcc = fourccOf(subtype);
    return fourcc == makeFourcc('W', 'M', 'V', '1') || fourcc == makeFourcc('W', 'M', 'V', '2') ||
           fourcc == makeFourcc('W', 'M', 'V', '3');
}

// The layout is always bottom-up, matching the positive biHeight written below.
CMediaType rgbVideoType(int width, int height, int bytesPerPixel, REFERENCE_TIME frameTime) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(bytesPerPixel == 4 ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    const media::FrameLayout layout{width, height, bytesPerPixel, true};
    VIDEOINFOHEADER info{};
    info.rcSource = {0, 0, width, height};
    info.rcTarget = info.rcSource;
    info.AvgTimePerFrame = frameTime;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bytesPerPixel * 8);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(layout.imageSize());
    // Bits per second from the image size and the frame time in 100 ns units (UNITS is
    // 10,000,000). An image of 921600 bytes at 400000 units per frame (25 fps) gives 921600 * 8 *
    // 10,000,000 / 400000 = 184,320,000. The result is capped at the DWORD maximum, and a zero or
    // negative frame time leaves the rate at 0.
    if (frameTime > 0)
        info.dwBitRate = static_cast<DWORD>(
            std::min<int64_t>(layout.imageSize() * 8 * UNITS / frameTime, 0xFFFFFFFF));
    type.SetFormat(reinterpret_cast<BYTE*>(&info), sizeof info);
    type.SetSampleSize(static_cast<ULONG>(layout.imageSize()));
    type.SetTemporalCompression(FALSE);
    return type;
}

bool videoSizeOf(const AM_MEDIA_TYPE& type, LONG* width, LONG* height) {
    // The size check comes before the cast so that a short block is never read past its end.
    if (!IsEqualGUID(type.majortype, MEDIATYPE_Video) ||
        !IsEqualGUID(type.formattype, FORMAT_VideoInfo) || !type.pbFormat ||
        type.cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    *width = info->bmiHeader.biWidth;
    *height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // Width is written even when false is returned; callers go only by the result, and a zero size
    // counts as no size.
    return *width > 0 && *height > 0;
}

bool rgbLayoutOf(const AM_MEDIA_TYPE& type, media::FrameLayout* layout) {
    const bool rgb24 = IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB24);
    const bool rgb32 = IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB32);
    LONG width = 0, height = 0;
    if ((!rgb24 && !rgb32) || !videoSizeOf(type, &width, &height)) return false;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // The bit count must agree with the subtype, and sizes above 16384 are refused, so a malformed
    // header cannot ask for a huge frame.
    if (info->bmiHeader.biBitCount != (rgb24 ? 24 : 32) ||
        info->bmiHeader.biCompression != BI_RGB || width > 16384 || height > 16384)
        return false;
    *layout = media::FrameLayout{width, height, rgb24 ? 3 : 4, info->bmiHeader.biHeight > 0};
    return true;
}

// Always 16-bit samples; one block (one sample per channel) is the fixed sample size.
CMediaType pcmAudioType(const media::PcmFormat& format) {
    CMediaType type(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = static_cast<WORD>(format.bytesPerFrame());
    // With 48000 Hz and a 4-byte block this is 192000 bytes per second.
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    type.SetFormat(reinterpret_cast<BYTE*>(&wave), sizeof wave);
    type.SetSampleSize(wave.nBlockAlign);
    return type;
}

bool isPcmAudio(const AM_MEDIA_TYPE& type) {
    return IsEqualGUID(type.majortype, MEDIATYPE_Audio) &&
           IsEqualGUID(type.subtype, MEDIASUBTYPE_PCM) &&
           IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) && type.pbFormat &&
           type.cbFormat >= sizeof(WAVEFORMATEX);
}

bool compressedType(const AVCodecParameters& codec, REFERENCE_TIME frameTime, CMediaType* type) {
    // A negative extradata_size is treated as no private data.
    const auto extraSize = static_cast<size_t>(std::max(codec.extradata_size, 0));
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        // A tag the container gives is preferred; otherwise it comes from FFmpeg's RIFF table for
        // the codec id, and a codec with neither is refused.
        uint32_t fourcc = codec.codec_tag;
        if (!fourcc) fourcc = riffTag(avformat_get_riff_video_tags(), codec.codec_id);
        if (!fourcc) return false;
        std::vector<BYTE> block(sizeof(VIDEOINFOHEADER) + extraSize);
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
        info->rcSource = {0, 0, codec.width, codec.height};
        info->rcTarget = info->rcSource;
        info->AvgTimePerFrame = frameTime;
        info->dwBitRate = static_cast<DWORD>(std::max<int64_t>(codec.bit_rate, 0));
        // biSize counts the private data, which is how codecOfVideoType finds its end again.
        info->bmiHeader.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + extraSize);
        info->bmiHeader.biWidth = codec.width;
        info->bmiHeader.biHeight = codec.height;
        info->bmiHeader.biPlanes = 1;
        // Codecs without a coded bit depth are given 24.
        info->bmiHeader.biBitCount =
            static_cast<WORD>(codec.bits_per_coded_sample ? codec.bits_per_coded_sample : 24);
        info->bmiHeader.biCompression = fourcc;
        if (extraSize)
            std::memcpy(block.data() + sizeof(VIDEOINFOHEADER), codec.extradata, extraSize);
        *type = CMediaType(&MEDIATYPE_Video);
        const GUID subtype = fourccSubtype(fourcc);
        type->SetSubtype(&subtype);
        type->SetFormatType(&FORMAT_VideoInfo);
        type->SetTemporalCompression(TRUE);
        type->SetVariableSize();
        return type->SetFormat(block.data(), static_cast<ULONG>(block.size())) != FALSE;
    }
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        uint32_t tag = codec.codec_tag;
        if (!tag) tag = riffTag(avformat_get_riff_audio_tags(), codec.codec_id);
        // wFormatTag has 16 bits, so a larger tag cannot be written and is refused.
        if (!tag || tag > 0xFFFF) return false;
        std::vector<BYTE> block(sizeof(WAVEFORMATEX) + extraSize);
        auto* wave = reinterpret_cast<WAVEFORMATEX*>(block.data());
        wave->wFormatTag = static_cast<WORD>(tag);
        wave->nChannels = static_cast<WORD>(codec.ch_layout.nb_channels);
        wave->nSamplesPerSec = static_cast<DWORD>(codec.sample_rate);
        wave->nAvgBytesPerSec = static_cast<DWORD>(std::max<int64_t>(codec.bit_rate, 0) / 8);
        wave->nBlockAlign = static_cast<WORD>(codec.block_align);
        wave->wBitsPerSample = static_cast<WORD>(codec.bits_per_coded_sample);
        // cbSize is 16 bits and is clamped; the block itself still holds all the private data.
        wave->cbSize = static_cast<WORD>(std::min<size_t>(extraSize, 0xFFFF));
        if (extraSize) std::memcpy(block.data() + sizeof(WAVEFORMATEX), codec.extradata, extraSize);
        *type = CMediaType(&MEDIATYPE_Audio);
        const GUID subtype = fourccSubtype(tag);
        type->SetSubtype(&subtype);
        type->SetFormatType(&FORMAT_WaveFormatEx);
        type->SetVariableSize();
        return type->SetFormat(block.data(), static_cast<ULONG>(block.size())) != FALSE;
    }
    // Streams other than video and audio (subtitles, data) have no type here.
    return false;
}

AVCodecParameters* codecOfVideoType(const AM_MEDIA_TYPE& type) {
    LONG width = 0, height = 0;
    // Also rejects non-video types and blocks shorter than a VIDEOINFOHEADER.
    if (!videoSizeOf(type, &width, &height)) return nullptr;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const uint32_t fourcc = info->bmiHeader.biCompression;
    const AVCodecID id = riffCodec(avformat_get_riff_video_tags(), fourcc);
    if (id == AV_CODEC_ID_NONE) return nullptr;
    AVCodecParameters* codec = avcodec_parameters_alloc();
    if (!codec) return nullptr;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->codec_id = id;
    codec->codec_tag = fourcc;
    codec->width = width;
    codec->height = height;
    // Private data follows the bitmap header inside the format block.
    const size_t headerEnd = offsetof(VIDEOINFOHEADER, bmiHeader) + sizeof(BITMAPINFOHEADER);
    const size_t declared = offsetof(VIDEOINFOHEADER, bmiHeader) + info->bmiHeader.biSize;
    // The end is the lesser of what biSize declares and what the block holds. With a 10-byte tail
    // and biSize of 50 (the 40-byte header plus 10), size is 10; a biSize of 40 or less gives no
    // private data.
    const size_t end = std::min<size_t>(declared, type.cbFormat);
    if (end > headerEnd) {
        const size_t size = end - headerEnd;
        // FFmpeg requires zeroed padding after extradata; if the allocation fails, the parameters
        // are returned without private data.
        codec->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (codec->extradata) {
            std::memcpy(codec->extradata, type.pbFormat + headerEnd, size);
            codec->extradata_size = static_cast<int>(size);
        }
    }
    return codec;
}

} // namespace kv::filters
