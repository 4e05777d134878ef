// CDrawImage: a sample's picture into a window, stretched as needed.
#include "streams.h"
#include "baseclasses/winutil.h"

// m_hdc stays null until SetDrawContext runs, and until then DrawImage returns FALSE.
CDrawImage::CDrawImage(CBaseWindow* pBaseWindow)
    : m_pBaseWindow(pBaseWindow), m_hdc(NULL), m_MemoryDC(NULL), m_bStretch(FALSE),
      m_bUsingImageAllocator(FALSE), m_pMediaType(NULL), m_PaletteVersion(0) {
    SetRectEmpty(&m_TargetRect);
    SetRectEmpty(&m_SourceRect);
}

// Takes both DCs from the window. It must run after the window has them and before any drawing.
void CDrawImage::SetDrawContext() {
    m_MemoryDC = m_pBaseWindow->GetMemoryHDC();
    m_hdc = m_pBaseWindow->GetWindowHDC();
}

// Stretching is only needed when the two rectangles differ in size.
void CDrawImage::SetStretchMode() {
    // A 320×240 source drawn into a 640×480 target is stretched; equal sizes are blitted straight.
    m_bStretch = WIDTH(&m_SourceRect) != WIDTH(&m_TargetRect) ||
                 HEIGHT(&m_SourceRect) != HEIGHT(&m_TargetRect);
}

void CDrawImage::SetTargetRect(RECT* pTargetRect) {
    m_TargetRect = *pTargetRect;
    SetStretchMode();
}

void CDrawImage::GetTargetRect(RECT* pTargetRect) {
    *pTargetRect = m_TargetRect;
}

void CDrawImage::SetSourceRect(RECT* pSourceRect) {
    m_SourceRect = *pSourceRect;
    SetStretchMode();
}

void CDrawImage::GetSourceRect(RECT* pSourceRect) {
    *pSourceRect = m_SourceRect;
}

void CDrawImage::NotifyMediaType(CMediaType* pMediaType) {
    m_pMediaType = pMediaType;
}

void CDrawImage::NotifyAllocator(BOOL bUsingImageAllocator) {
    m_bUsingImageAllocator = bUsingImageAllocator;
}

BITMAPINFOHEADER* CDrawImage::Header() {
    // Null when there is no type or its format is shorter than VIDEOINFOHEADER, so both drawing
    // paths fail instead of reading past the format.
    if (!m_pMediaType || m_pMediaType->FormatLength() < sizeof(VIDEOINFOHEADER)) return NULL;
    return HEADER(m_pMediaType->Format());
}

// StretchDIBits counts source rows from the bottom of a bottom-up bitmap.
RECT CDrawImage::ScaleSourceRect(const RECT* pSource) {
    RECT rc = *pSource;
    BITMAPINFOHEADER* bih = Header();
    // Example: with a height of 240, source rows 0–120 become 120–240. A negative height
    // (top-down) is left as given.
    if (bih && bih->biHeight > 0) {
        rc.top = bih->biHeight - pSource->bottom;
        rc.bottom = bih->biHeight - pSource->top;
    }
    return rc;
}

// A DIB-section sample: its bitmap goes into the memory DC and is blitted.
BOOL CDrawImage::FastRender(IMediaSample* pMediaSample) {
    // Only a sample with DIB data from the image allocator takes this path; any other sample falls
    // back to SlowRender.
    auto* sample = dynamic_cast<CImageSample*>(pMediaSample);
    DIBDATA* dib = sample ? sample->GetDIBData() : NULL;
    if (!dib || !m_MemoryDC) return SlowRender(pMediaSample);
    HGDIOBJ old = SelectObject(m_MemoryDC, dib->hBitmap);
    BOOL ok;
    if (m_bStretch)
        ok = StretchBlt(m_hdc, m_TargetRect.left, m_TargetRect.top, WIDTH(&m_TargetRect),
                        HEIGHT(&m_TargetRect), m_MemoryDC, m_SourceRect.left, m_SourceRect.top,
                        WIDTH(&m_SourceRect), HEIGHT(&m_SourceRect), SRCCOPY);
    else
        ok =
            BitBlt(m_hdc, m_TargetRect.left, m_TargetRect.top, WIDTH(&m_TargetRect),
                   HEIGHT(&m_TargetRect), m_MemoryDC, m_SourceRect.left, m_SourceRect.top, SRCCOPY);
    // Putting the old object back releases the sample's bitmap from the memory DC.
    SelectObject(m_MemoryDC, old);
    return ok;
}

// Any other sample: its bytes are a DIB of the connected type.
BOOL CDrawImage::SlowRender(IMediaSample* pMediaSample) {
    // Draws into the window DC with the stored rectangles.
    return DrawVideoImageHere(m_hdc, pMediaSample, &m_SourceRect, &m_TargetRect);
}

BOOL CDrawImage::DrawVideoImageHere(HDC hdc, IMediaSample* pMediaSample, LPRECT lprcSrc,
                                    LPRECT lprcDst) {
    BITMAPINFOHEADER* bih = Header();
    BYTE* bits = NULL;
    // Fails when the DC, header, rectangles or buffer is missing.
    if (!hdc || !bih || !lprcSrc || !lprcDst || FAILED(pMediaSample->GetPointer(&bits)))
        return FALSE;
    // A short sample would have the drawing read past its end.
    if (pMediaSample->GetActualDataLength() < (LONG)DIBSIZE(*bih)) return FALSE;
    const RECT src = ScaleSourceRect(lprcSrc);
    // COLORONCOLOR drops the pixels it removes instead of blending them.
    SetStretchBltMode(hdc, COLORONCOLOR);
    const int lines = StretchDIBits(hdc, lprcDst->left, lprcDst->top, WIDTH(lprcDst),
                                    HEIGHT(lprcDst), src.left, src.top, WIDTH(&src), HEIGHT(&src),
                                    bits, (const BITMAPINFO*)bih, DIB_RGB_COLORS, SRCCOPY);
    // TRUE only if StretchDIBits copied at least one line.
    return lines != 0 && lines != (int)GDI_ERROR;
}

BOOL CDrawImage::DrawImage(IMediaSample* pMediaSample) {
    CheckPointer(pMediaSample, FALSE);
    if (!m_hdc) return FALSE;
    NotifyStartDraw();
    const BOOL ok = m_bUsingImageAllocator ? FastRender(pMediaSample) : SlowRender(pMediaSample);
    // Makes batched GDI calls finish before NotifyEndDraw.
    GdiFlush();
    NotifyEndDraw();
    return ok;
}
