root=Sieve
APP_CLSID={11111111-2222-3333-4444-555555555555}
APP_IID={66666666-2222-3333-4444-555555555555}

//------------------------------------------------------------------------------
// File: $$root$$.cpp
//
// The frame routines of the $$root$$ filter. Replace the body of
// TransformFrame with the filter's own processing.
//------------------------------------------------------------------------------

#include "stdafx.h"
#include "$$root$$.h"

//
// InitVars: called each time the output pin connects, after the base class
// has set the frame geometry. Values a filter may use:
//   xImage    columns (pixels per row)
//   yImage    rows
//   nPixel    bytes per pixel
//   nRow      bytes per row
//   gSrcSize  bytes per frame
// Setting CopyFrame to true makes each output frame start as a copy of the
// input frame; false starts it zero-filled.
//
HRESULT C$$root$$::InitVars()
{
    CopyFrame = false;
    FreeOverlay();
    m_DibSection = NULL;
    FrameCnt = 0;
    return NOERROR;
}

//
// TransformFrame: called for every frame with the input and output buffers.
//
HRESULT C$$root$$::TransformFrame(BYTE *pInData, BYTE *pOutData)
{
    for (int x = 0; x < xImage; x++) {
        for (int y = 0; y < yImage; y++) {
            SetPix(pOutData, x, y, GetR(pInData, x, y), GetG(pInData, x, y), GetB(pInData, x, y));
        }
    }
    Overlay(pOutData, "Overlay text here");
    return NOERROR;
}

//
// Pixel accessors for 24-bit frames, blue first. No bounds checks: keep
// 0 <= x < xImage and 0 <= y < yImage.
//
void C$$root$$::SetPix(BYTE *pDestData, int x, int y, int r, int g, int b)
{
    BYTE *p = pDestData + y * nRow + x * nPixel;
    p[0] = (BYTE)b;
    p[1] = (BYTE)g;
    p[2] = (BYTE)r;
}

short C$$root$$::GetB(BYTE *pSrc, int x, int y)
{
    return pSrc[y * nRow + x * nPixel];
}

short C$$root$$::GetG(BYTE *pSrc, int x, int y)
{
    return pSrc[y * nRow + x * nPixel + 1];
}

short C$$root$$::GetR(BYTE *pSrc, int x, int y)
{
    return pSrc[y * nRow + x * nPixel + 2];
}

//
// Constructor and destructor.
//
C$$root$$::C$$root$$(LPCTSTR tszName, LPUNKNOWN punk, HRESULT *phr)
    : CqvFilter(tszName, punk, CLSID_$$root$$),
      m_DibSection(NULL), m_DC(NULL), m_pDibBits(NULL)
{
    UNREFERENCED_PARAMETER(phr);
}

C$$root$$::~C$$root$$()
{
    FreeOverlay();
}
