// Device-independent bitmaps, memory drawing surfaces and text output: the
// part of GDI that filters use to stamp captions on frames (library kvgdi).
//
// BITMAPINFOHEADER lives here and nowhere else. The media headers
// (VIDEOINFOHEADER and friends) take it from here through windows.h; do not
// define a second copy next to them.
#pragma once
#include "win32/types.h"

// Bitmap header of a device-independent bitmap. A positive biHeight is a
// bottom-up bitmap (the first row in memory is the bottom of the picture), a
// negative one a top-down bitmap. Rows are padded to a multiple of 4 bytes.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// What GetObjectA/W reports about a bitmap.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

// Compression of a bitmap header: only uncompressed RGB is drawn on.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

// Colour table usage of CreateDIBSection.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment: one horizontal and one vertical choice, or-ed together.
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

extern "C" {
// Bitmaps. CreateDIBSection makes 24- and 32-bit BI_RGB bitmaps, zero-filled;
// hSection must be null. The pixels stay valid until the bitmap is deleted.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, VOID** bits,
                                HANDLE section, DWORD offset);
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer);
// Deleting a bitmap that is still selected into a surface is allowed: it goes
// away when the surface lets go of it (another selection or DeleteDC).
BOOL WINAPI DeleteObject(HGDIOBJ object);

// Drawing surfaces. GetDC(NULL) gives the screen, which has no pixels here;
// memory surfaces compatible with it draw into the bitmap selected into them.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);

// Text attributes and output. Coordinates are logical: x to the right and y
// down from the top of the picture as displayed, whatever the row order of
// the bitmap in memory. Text is drawn in the surface's own font.
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
int WINAPI SetBkMode(HDC dc, int mode);
UINT WINAPI SetTextAlign(HDC dc, UINT align);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size);
}

// No GetObject macro: that name is also a method of IRunningObjectTable.
#ifdef UNICODE
#define TextOut TextOutW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#else
#define TextOut TextOutA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#endif
