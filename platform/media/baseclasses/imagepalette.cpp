// CImagePalette: palettised types on a true-colour display.
#include "streams.h"
#include "baseclasses/winutil.h"

CImagePalette::CImagePalette(CBaseFilter* pBaseFilter, CBaseWindow* pBaseWindow,
                             CDrawImage* pDrawImage)
    : m_pBaseWindow(pBaseWindow), m_pFilter(pBaseFilter), m_pDrawImage(pDrawImage) {}

// The header is read only once the block holds at least a VIDEOINFOHEADER; a null or short type
// counts as not palettised.
static BOOL Palettised(const CMediaType* pmt) {
    if (!pmt || pmt->FormatLength() < sizeof(VIDEOINFOHEADER)) return FALSE;
    return PALETTISED((const VIDEOINFOHEADER*)pmt->Format());
}

// There is no hardware palette to build: true-colour types need none, and
// palettised ones cannot be shown.
HRESULT CImagePalette::PreparePalette(const CMediaType* pmtNew, const CMediaType*, LPSTR) {
    if (Palettised(pmtNew)) return VFW_E_NO_PALETTE_AVAILABLE;
    // A true-colour type still clears any palette left on the window and the drawing object.
    return RemovePalette();
}

HRESULT CImagePalette::RemovePalette() {
    if (m_pBaseWindow) m_pBaseWindow->UnsetPalette();
    if (m_pDrawImage) m_pDrawImage->ResetPaletteVersion();
    return NOERROR;
}

HRESULT CImagePalette::CopyPalette(const CMediaType* pSrc, CMediaType* pDest) {
    CheckPointer(pSrc, E_POINTER);
    CheckPointer(pDest, E_POINTER);
    // S_FALSE means nothing was copied: the source has no palette or the destination cannot hold a
    // header.
    if (!Palettised(pSrc) || pDest->FormatLength() < sizeof(VIDEOINFOHEADER)) return S_FALSE;
    const auto* src = (const VIDEOINFO*)pSrc->Format();
    const BITMAPINFOHEADER& bih = src->bmiHeader;
    // A biClrUsed of zero means the full table: 8 bits gives 256 entries.
    DWORD colours = bih.biClrUsed ? bih.biClrUsed : 1u << bih.biBitCount;
    if (colours > iPALETTE_COLORS) return E_INVALIDARG;
    // Only what the source block really holds is copied.
    const ULONG table = SIZE_PREHEADER + bih.biSize;
    if (pSrc->FormatLength() < table + colours * sizeof(RGBQUAD)) return E_INVALIDARG;
    // Growing keeps the destination's existing bytes, so its header survives and only the colours
    // are written.
    auto* dest = (VIDEOINFO*)pDest->ReallocFormatBuffer(sizeof(VIDEOINFO));
    if (!dest) return E_OUTOFMEMORY;
    CopyMemory(COLORS(dest), (const BYTE*)src + table, colours * sizeof(RGBQUAD));
    dest->bmiHeader.biClrUsed = colours;
    dest->bmiHeader.biClrImportant = 0;
    return NOERROR;
}
