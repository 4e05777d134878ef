#include "skeleton_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
const CLSID CLSID_Skeleton = {
    0x3b0c1a51, 0x7d2e, 0x4c61, {0x9a, 0x10, 0x5e, 0x7f, 0x11, 0x2c, 0x40, 0x04}};
}

CSkeleton::CSkeleton(LPCTSTR tszName, LPUNKNOWN punk, HRESULT*)
    : CqvFilter(tszName, punk, CLSID_Skeleton), m_DibSection(NULL), m_DC(NULL), m_pDibBits(NULL) {}

CSkeleton::~CSkeleton() {
    ReleaseOverlay();
}

// Available from the base: xImage (columns), yImage (rows), nPixel (bytes per
// pixel), nRow (bytes per row), gSrcSize (bytes per frame). CopyFrame true
// starts each output frame as a copy of the input.
HRESULT CSkeleton::InitVars() {
    CopyFrame = false;
    ReleaseOverlay();
    FrameCnt = 0;
    return NOERROR;
}

HRESULT CSkeleton::TransformFrame(BYTE* pInData, BYTE* pOutData) {
    for (int x = 0; x < xImage; x++)
        for (int y = 0; y < yImage; y++)
            SetPix(pOutData, x, y, GetR(pInData, x, y), GetG(pInData, x, y), GetB(pInData, x, y));
    Overlay(pOutData, "Overlay text here");
    return NOERROR;
}

// The caption goes through a bitmap of the frame's own format, so GDI places
// it in picture coordinates whatever the row order.
HRESULT CSkeleton::Overlay(BYTE* pDestData, const char* Str) {
    if (FrameCnt <= 1 || m_DibSection == NULL) {
        ReleaseOverlay();
        VIDEOINFOHEADER* pvi = (VIDEOINFOHEADER*)m_pInput->CurrentMediaType().Format();
        m_DibSection = CreateDIBSection(NULL, (BITMAPINFO*)&pvi->bmiHeader, DIB_RGB_COLORS,
                                        (void**)&m_pDibBits, NULL, 0);
        if (m_DibSection == NULL) return E_FAIL;
        m_DC = CreateCompatibleDC(NULL);
        if (m_DC == NULL) return E_FAIL;
        SelectObject(m_DC, m_DibSection);
        SetTextColor(m_DC, RGB(255, 0, 0));
        SetBkMode(m_DC, TRANSPARENT);
        SetTextAlign(m_DC, TA_CENTER | TA_TOP);
    }
    DIBSECTION ds;
    GetObjectA(m_DibSection, sizeof ds, &ds);
    const size_t bytes = std::min<size_t>(size_t(std::max(gSrcSize, 0)), ds.dsBmih.biSizeImage);
    memcpy(m_pDibBits, pDestData, bytes);
    char text[256];
    snprintf(text, sizeof text, "%i %s", FrameCnt, Str);
    TextOutA(m_DC, 100, 10, text, int(strlen(text)));
    memcpy(pDestData, m_pDibBits, bytes);
    return NOERROR;
}

void CSkeleton::ReleaseOverlay() {
    if (m_DC) DeleteDC(m_DC);
    if (m_DibSection) DeleteObject(m_DibSection);
    m_DC = NULL;
    m_DibSection = NULL;
    m_pDibBits = NULL;
}

void CSkeleton::SetPix(BYTE* pDestData, int x, int y, int r, int g, int b) {
    BYTE* p = pDestData + y * nRow + x * nPixel;
    p[0] = (BYTE)b;
    p[1] = (BYTE)g;
    p[2] = (BYTE)r;
}

short CSkeleton::GetB(BYTE* pSrc, int x, int y) {
    return pSrc[y * nRow + x * nPixel];
}
short CSkeleton::GetG(BYTE* pSrc, int x, int y) {
    return pSrc[y * nRow + x * nPixel + 1];
}
short CSkeleton::GetR(BYTE* pSrc, int x, int y) {
    return pSrc[y * nRow + x * nPixel + 2];
}
