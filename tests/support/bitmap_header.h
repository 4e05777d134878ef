// The header of a picture as the tests describe one: size, bits per pixel
// and compression, one plane, everything else zero. A negative height puts
// the top row first.
#pragma once
#include <windows.h>

inline BITMAPINFOHEADER bitmapHeader(LONG width, LONG height, WORD bits,
                                     DWORD compression = BI_RGB) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = compression;
    return header;
}
