// Video format blocks: the bitmap header and VIDEOINFOHEADER (the format
// block of FORMAT_VideoInfo media types), with the helpers filters use to
// size frames.
#pragma once
#include "windows.h"
#include "strmif.h"

// BITMAPINFOHEADER and RGBQUAD come from wingdi.h (through windows.h).
typedef struct tagVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame; // 100 ns units
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

#define iPALETTE_COLORS 256
#define iMASK_COLORS 3

// VIDEOINFO: a VIDEOINFOHEADER followed by room for a palette or bit masks.
typedef struct tagVIDEOINFO {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    union {
        RGBQUAD bmiColors[iPALETTE_COLORS];
        DWORD dwBitMasks[iMASK_COLORS];
    };
} VIDEOINFO;

// Bytes per row: whole 32-bit words, as bitmaps lay rows out.
#define WIDTHBYTES(bits) ((DWORD)(((bits) + 31) & (~31)) / 8)
#define DIBWIDTHBYTES(bi) (DWORD) WIDTHBYTES((DWORD)(bi).biWidth*(DWORD)(bi).biBitCount)
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * (DWORD)(bi).biHeight)
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))
#define HEADER(pVideoInfo) (&(((VIDEOINFOHEADER*)(pVideoInfo))->bmiHeader))
#define SIZE_PREHEADER (offsetof(VIDEOINFOHEADER, bmiHeader))
#define BIT_MASKS_MATCH(pbmi1, pbmi2) TRUE
