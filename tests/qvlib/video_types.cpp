#include "video_types.h"

CMediaType videoType(LONG width, LONG height, WORD bits, const GUID& subtype) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih{};
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = bits;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = DWORD(frameBytes(width, height, bits));
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
    mt.SetSampleSize(vih.bmiHeader.biSizeImage);
    return mt;
}

LONG frameBytes(LONG width, LONG height, WORD bits) {
    return ((width * bits / 8 + 3) & ~3) * (height < 0 ? -height : height);
}
