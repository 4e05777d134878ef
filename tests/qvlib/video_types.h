// Video media types for the tests: packed RGB with a VIDEOINFOHEADER.
#pragma once
#include <streams.h>

CMediaType videoType(LONG width, LONG height, WORD bits = 24,
                     const GUID& subtype = MEDIASUBTYPE_RGB24);
// Bytes of one frame: rows padded to 4 bytes.
LONG frameBytes(LONG width, LONG height, WORD bits = 24);
