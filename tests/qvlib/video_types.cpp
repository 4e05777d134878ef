/*
 * Builds video media types for the tests and sizes their frames with padded rows.
 */
#include "video_types.h"

#include "bitmap_header.h"

CMediaType videoType(LONG width, LONG height, WORD bits, const GUID& subtype) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih{};
    vih.bmiHeader = bitmapHeader(width, height, bits);
    vih.bmiHeader.biSizeImage = DWORD(frameBytes(width, height, bits));
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
    mt.SetSampleSize(vih.bmiHeader.biSizeImage);
    return mt;
}

LONG frameBytes(LONG width, LONG height, WORD bits) {
    // Rows pad to four bytes: at 24 bits, width 10 gives 30 bytes, padded to 32, times 6 rows is
    // 192.
    return ((width * bits / 8 + 3) & ~3) * (height < 0 ? -height : height);
}
