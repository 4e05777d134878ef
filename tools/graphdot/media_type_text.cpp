/*
 * Turns media type GUIDs and format blocks into short text for graph labels: guidName looks a GUID
 * up in a fixed table of well-known major types, subtypes and format types, formatSummary reads
 * the frame size or the audio rate and channels from a format block whose type and length check
 * out, and mediaTypeLabel joins the two.
 */
#include "media_type_text.h"

#include <dvdmedia.h>
#include <mmreg.h>
#include <win32/text_std.h>

#include <cstdlib>

namespace kv::graphdot {

namespace {

struct Named {
    const GUID* guid;
    const char* name;
};

// KV_NAMED(MEDIATYPE_, Video) expands to { &MEDIATYPE_Video, "Video" }, so each entry's text is
// the constant's name without its prefix.
#define KV_NAMED(prefix, name)                                                                     \
    { &prefix##name, #name }
const Named kNames[] = {
    KV_NAMED(MEDIATYPE_, Video),
    KV_NAMED(MEDIATYPE_, Audio),
    KV_NAMED(MEDIATYPE_, Text),
    KV_NAMED(MEDIATYPE_, Midi),
    KV_NAMED(MEDIATYPE_, Stream),
    KV_NAMED(MEDIATYPE_, Interleaved),
    KV_NAMED(MEDIATYPE_, File),
    KV_NAMED(MEDIATYPE_, AnalogVideo),
    KV_NAMED(MEDIASUBTYPE_, None),
    KV_NAMED(MEDIASUBTYPE_, RGB1),
    KV_NAMED(MEDIASUBTYPE_, RGB4),
    KV_NAMED(MEDIASUBTYPE_, RGB8),
    KV_NAMED(MEDIASUBTYPE_, RGB565),
    KV_NAMED(MEDIASUBTYPE_, RGB555),
    KV_NAMED(MEDIASUBTYPE_, RGB24),
    KV_NAMED(MEDIASUBTYPE_, RGB32),
    KV_NAMED(MEDIASUBTYPE_, ARGB32),
    KV_NAMED(MEDIASUBTYPE_, YUY2),
    KV_NAMED(MEDIASUBTYPE_, UYVY),
    KV_NAMED(MEDIASUBTYPE_, YV12),
    KV_NAMED(MEDIASUBTYPE_, I420),
    KV_NAMED(MEDIASUBTYPE_, IYUV),
    KV_NAMED(MEDIASUBTYPE_, NV12),
    KV_NAMED(MEDIASUBTYPE_, MJPG),
    KV_NAMED(MEDIASUBTYPE_, H264),
    KV_NAMED(MEDIASUBTYPE_, MP4V),
    KV_NAMED(MEDIASUBTYPE_, WMV1),
    KV_NAMED(MEDIASUBTYPE_, WMV2),
    KV_NAMED(MEDIASUBTYPE_, WMV3),
    KV_NAMED(MEDIASUBTYPE_, MPEG1Packet),
    KV_NAMED(MEDIASUBTYPE_, MPEG1Payload),
    KV_NAMED(MEDIASUBTYPE_, MPEG1System),
    KV_NAMED(MEDIASUBTYPE_, MPEG1VideoCD),
    KV_NAMED(MEDIASUBTYPE_, MPEG1Video),
    KV_NAMED(MEDIASUBTYPE_, MPEG1Audio),
    KV_NAMED(MEDIASUBTYPE_, Avi),
    KV_NAMED(MEDIASUBTYPE_, QTMovie),
    KV_NAMED(MEDIASUBTYPE_, WAVE),
    KV_NAMED(MEDIASUBTYPE_, AU),
    KV_NAMED(MEDIASUBTYPE_, AIFF),
    KV_NAMED(MEDIASUBTYPE_, Asf),
    KV_NAMED(MEDIASUBTYPE_, PCM),
    KV_NAMED(MEDIASUBTYPE_, IEEE_FLOAT),
    KV_NAMED(MEDIASUBTYPE_, MPEG1AudioPayload),
    KV_NAMED(MEDIASUBTYPE_, WMAudioV8),
    KV_NAMED(FORMAT_, None),
    KV_NAMED(FORMAT_, VideoInfo),
    KV_NAMED(FORMAT_, VideoInfo2),
    KV_NAMED(FORMAT_, WaveFormatEx),
    KV_NAMED(FORMAT_, MPEGVideo),
    KV_NAMED(FORMAT_, MPEGStreams),
    KV_NAMED(FORMAT_, DvInfo),
};
#undef KV_NAMED

// The format block as a T when the type says it is one and it is long enough.
template <class T> const T* formatAs(const AM_MEDIA_TYPE& type, REFGUID formatType) {
    // A format type naming another structure, a missing block or one shorter than T all give null,
    // so callers never read past cbFormat.
    if (!IsEqualGUID(type.formattype, formatType) || !type.pbFormat || type.cbFormat < sizeof(T))
        return nullptr;
    return reinterpret_cast<const T*>(type.pbFormat);
}

std::string frameSize(const BITMAPINFOHEADER& header) {
    // A negative biHeight marks a top-down bitmap, so the absolute value is shown: width 640,
    // height -480 gives "640x480". Widening first keeps std::abs defined for the most negative
    // LONG.
    return std::to_string(header.biWidth) + "x" +
           std::to_string(std::abs(static_cast<long long>(header.biHeight)));
}

} // namespace

std::string guidText(REFGUID guid) {
    // CHARS_IN_GUID counts the braces and the terminating null, so the buffer fits what
    // StringFromGUID2 writes.
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(guid, text, CHARS_IN_GUID);
    return kv::toNarrow(text);
}

std::string guidName(REFGUID guid) {
    // GUID_NULL is checked before the table, and entries are tried in order, the first equal one
    // naming the GUID.
    if (IsEqualGUID(guid, GUID_NULL)) return "any";
    for (const Named& named : kNames)
        if (IsEqualGUID(guid, *named.guid)) return named.name;
    return guidText(guid);
}

std::string formatSummary(const AM_MEDIA_TYPE& type) {
    if (const auto* info = formatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo))
        return frameSize(info->bmiHeader);
    if (const auto* info = formatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2))
        return frameSize(info->bmiHeader);
    if (const auto* wave = formatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx))
        return std::to_string(wave->nSamplesPerSec) + " Hz " + std::to_string(wave->nChannels) +
               " ch";
    return {};
}

std::string mediaTypeLabel(const AM_MEDIA_TYPE& type, const std::string& separator) {
    const std::string summary = formatSummary(type);
    // Without a summary the separator is left out too, giving just "Stream/MPEG1System".
    return guidName(type.majortype) + "/" + guidName(type.subtype) +
           (summary.empty() ? "" : separator + summary);
}

} // namespace kv::graphdot
