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
#define iEGA_COLORS 16
#define iPALETTE 8 // the most bits per pixel that still use a palette
#define iTRUECOLOR 16
#define iRED 0
#define iGREEN 1
#define iBLUE 2
#define iMAXBITS 8

// A true-colour format's masks, then the palette it may carry along.
typedef struct tagTRUECOLORINFO {
    DWORD dwBitMasks[iMASK_COLORS];
    RGBQUAD bmiColors[iPALETTE_COLORS];
} TRUECOLORINFO;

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
        TRUECOLORINFO TrueColorInfo;
    };
} VIDEOINFO;

// Bytes per row: whole 32-bit words, as bitmaps lay rows out.
#define WIDTHBYTES(bits) ((DWORD)(((bits) + 31) & (~31)) / 8)
#define DIBWIDTHBYTES(bi) (DWORD) WIDTHBYTES((DWORD)(bi).biWidth*(DWORD)(bi).biBitCount)
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * (DWORD)(bi).biHeight)
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))
#define HEADER(pVideoInfo) (&(((VIDEOINFOHEADER*)(pVideoInfo))->bmiHeader))
#define SIZE_PREHEADER (offsetof(VIDEOINFOHEADER, bmiHeader))
#define SIZE_VIDEOHEADER (sizeof(BITMAPINFOHEADER) + SIZE_PREHEADER)
#define SIZE_EGA_PALETTE (iEGA_COLORS * sizeof(RGBQUAD))
#define SIZE_PALETTE (iPALETTE_COLORS * sizeof(RGBQUAD))
#define SIZE_MASKS (iMASK_COLORS * sizeof(DWORD))

// What follows the bitmap header of a VIDEOINFO (which may be longer than a
// BITMAPINFOHEADER: biSize says).
#define TRUECOLOR(pbmi)                                                                            \
    ((TRUECOLORINFO*)(((LPBYTE) & ((pbmi)->bmiHeader)) + (pbmi)->bmiHeader.biSize))
#define COLORS(pbmi) ((RGBQUAD*)(((LPBYTE) & ((pbmi)->bmiHeader)) + (pbmi)->bmiHeader.biSize))
#define BITMASKS(pbmi) ((DWORD*)(((LPBYTE) & ((pbmi)->bmiHeader)) + (pbmi)->bmiHeader.biSize))

#define PALETTISED(pbmi) ((pbmi)->bmiHeader.biBitCount <= iPALETTE)
#define PALETTE_ENTRIES(pbmi) ((DWORD)1 << (pbmi)->bmiHeader.biBitCount)
#define RESET_MASKS(pbmi) (ZeroMemory((PVOID)(pbmi)->dwBitMasks, SIZE_MASKS))
#define RESET_HEADER(pbmi) (ZeroMemory((PVOID)(pbmi), SIZE_VIDEOHEADER))
#define RESET_PALETTE(pbmi) (ZeroMemory((PVOID)(pbmi)->bmiColors, SIZE_PALETTE))
#define BIT_MASKS_MATCH(pbmi1, pbmi2)                                                              \
    ((pbmi1)->dwBitMasks[iRED] == (pbmi2)->dwBitMasks[iRED] &&                                     \
     (pbmi1)->dwBitMasks[iGREEN] == (pbmi2)->dwBitMasks[iGREEN] &&                                 \
     (pbmi1)->dwBitMasks[iBLUE] == (pbmi2)->dwBitMasks[iBLUE])

// Red, green and blue masks of the 16-bit and 32-bit RGB layouts.
extern "C" const DWORD bits555[iMASK_COLORS];
extern "C" const DWORD bits565[iMASK_COLORS];
extern "C" const DWORD bits888[iMASK_COLORS];

// The RGB subtype a bitmap header describes (bit fields decide between 555
// and 565 and must follow the header), the FOURCC subtype of a compressed
// format, or GUID_NULL.
STDAPI_(const GUID) GetBitmapSubtype(const BITMAPINFOHEADER* pbmiHeader);
// Bits per pixel of an RGB subtype; USHRT_MAX for any other.
STDAPI_(WORD) GetBitCount(const GUID* pSubtype);
// A short name of an RGB subtype ("RGB24", "RGB565" ...), "UNKNOWN" for others.
STDAPI_(const CHAR*) GetSubtypeNameA(const GUID* pSubtype);
STDAPI_(const WCHAR*) GetSubtypeNameW(const GUID* pSubtype);
#ifdef UNICODE
#define GetSubtypeName GetSubtypeNameW
#else
#define GetSubtypeName GetSubtypeNameA
#endif
// Bytes a VIDEOINFO needs for this header: the header, bit masks for
// BI_BITFIELDS and the palette entries in use (at most 256).
STDAPI_(LONG) GetBitmapFormatSize(const BITMAPINFOHEADER* pHeader);
// Bytes of the image (DIBSIZE).
STDAPI_(DWORD) GetBitmapSize(const BITMAPINFOHEADER* pHeader);
STDAPI_(BOOL) ContainsPalette(const VIDEOINFOHEADER* pVideoInfo);
STDAPI_(const RGBQUAD*) GetBitmapPalette(const VIDEOINFOHEADER* pVideoInfo);
