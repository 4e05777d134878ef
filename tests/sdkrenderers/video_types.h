// Video media types with a full VIDEOINFO block, for the display and
// drawing tests.
#pragma once
#include "streams.h"
#include "baseclasses/winutil.h"
#include "bitmap_header.h"
#include <cstring>

namespace sdkrender {

// A VIDEOINFO-sized media type of the given depth and compression.
inline CMediaType videoType(const GUID& subtype, WORD bits, DWORD compression, LONG width = 8,
                            LONG height = 4) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vi = (VIDEOINFO*)mt.AllocFormatBuffer(sizeof(VIDEOINFO));
    std::memset(vi, 0, sizeof(VIDEOINFO));
    vi->bmiHeader = bitmapHeader(width, height, bits, compression);
    vi->bmiHeader.biSizeImage = DIBSIZE(vi->bmiHeader);
    return mt;
}

inline VIDEOINFO* info(CMediaType& mt) {
    return (VIDEOINFO*)mt.Format();
}

} // namespace sdkrender
