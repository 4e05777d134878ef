// CImageDisplay: the display's format and which video types suit it.
#include "streams.h"
#include "baseclasses/winutil.h"

namespace {

// The depths the drawing layer draws (the display itself is 32-bit).
bool Drawable(WORD bits) {
    // Only 24 and 32 pass, so CheckVideoType turns away the palettised and 16-bit types that
    // CheckHeaderValidity accepts.
    return bits == 24 || bits == 32;
}

} // namespace

// Fills m_Display at construction, so the display format is set before any type is checked against
// it.
CImageDisplay::CImageDisplay() {
    RefreshDisplayType(NULL);
}

// Every window shows 32-bit true colour here, whatever the device: there is
// no palettised or 16-bit mode to switch to.
HRESULT CImageDisplay::RefreshDisplayType(LPSTR) {
    CAutoLock lock(this);
    // Zeroing first leaves every field not set below, such as biClrUsed, at zero.
    ZeroMemory(&m_Display, sizeof(m_Display));
    BITMAPINFOHEADER& bih = m_Display.bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    bih.biCompression = BI_BITFIELDS;
    HDC screen = GetDC(NULL);
    // If the screen DC cannot be had, width and height stay zero and DIBSIZE then gives a zero
    // image size.
    bih.biWidth = screen ? GetDeviceCaps(screen, HORZRES) : 0;
    bih.biHeight = screen ? GetDeviceCaps(screen, VERTRES) : 0;
    if (screen) ReleaseDC(NULL, screen);
    bih.biSizeImage = DIBSIZE(bih);
    CopyMemory(m_Display.dwBitMasks, bits888, sizeof(bits888));
    return NOERROR;
}

DWORD CImageDisplay::CountSetBits(DWORD Field) {
    DWORD count = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0xB (binary 1011)
    // takes three passes.
    for (; Field; Field &= Field - 1)
        count++;
    return count;
}

DWORD CImageDisplay::CountPrefixBits(DWORD Field) {
    // Zero has no set bit to stop at, so without this return the loop below would never end.
    if (!Field) return 0;
    DWORD count = 0;
    // Counts trailing zero bits: 0xF800 gives 11.
    while (!(Field & 1)) {
        Field >>= 1;
        count++;
    }
    return count;
}

const DWORD* CImageDisplay::GetBitMasks(const VIDEOINFO* pVideoInfo) {
    const BITMAPINFOHEADER& bih = pVideoInfo->bmiHeader;
    // Explicit masks win; otherwise the default layout for the depth is used, and depths with no
    // default (1, 4 and 8 bits) give NULL.
    if (bih.biCompression == BI_BITFIELDS) return pVideoInfo->dwBitMasks;
    switch (bih.biBitCount) {
    case 16:
        return bits555;
    case 24:
    case 32:
        return bits888;
    default:
        return NULL;
    }
}

BOOL CImageDisplay::CheckBitFields(const VIDEOINFO* pInput) {
    const DWORD* masks = GetBitMasks(pInput);
    if (!masks) return FALSE;
    DWORD seen = 0;
    for (int i = 0; i < iMASK_COLORS; i++) {
        const DWORD m = masks[i];
        // A mask is one run of set bits, within the pixel, apart from the others.
        if (!m || (m & seen)) return FALSE;
        // Shifting out the trailing zeros leaves the run at bit 0: 0xF800 becomes 0x1F, and 0x1F &
        // 0x20 is zero, so it passes; 0xF0F0 becomes 0xF0F, and 0xF0F & 0xF10 is 0xF00, so it
        // fails.
        const DWORD run = m >> CountPrefixBits(m);
        if ((run & (run + 1)) != 0) return FALSE;
        // At 16 bits a mask of 0x10000 is rejected; at 32 bits every mask fits, and the guard
        // keeps the DWORD from being shifted by 32.
        if (pInput->bmiHeader.biBitCount < 32 && (m >> pInput->bmiHeader.biBitCount)) return FALSE;
        seen |= m;
    }
    return TRUE;
}

BOOL CImageDisplay::CheckPaletteHeader(const VIDEOINFO* pInput) {
    const BITMAPINFOHEADER& bih = pInput->bmiHeader;
    if (bih.biBitCount > iPALETTE) return FALSE;
    // biBitCount is at most iPALETTE here, so the shift stays in range; 4 bits gives 16 colours.
    const DWORD colours = 1u << bih.biBitCount;
    // A biClrUsed of zero stands for the full table, so biClrImportant then needs only the colour
    // bound.
    return bih.biClrUsed <= colours && bih.biClrImportant <= colours &&
           (bih.biClrImportant <= bih.biClrUsed || bih.biClrUsed == 0);
}

BOOL CImageDisplay::CheckHeaderValidity(const VIDEOINFO* pInput) {
    const BITMAPINFOHEADER& bih = pInput->bmiHeader;
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biWidth <= 0 || bih.biHeight == 0 ||
        bih.biPlanes != 1)
        return FALSE;
    // Width times height must fit the 32-bit sizes the headers carry.
    const LONGLONG height = bih.biHeight < 0 ? -(LONGLONG)bih.biHeight : bih.biHeight;
    // Rows are padded to 32 bits: 3 pixels at 24 bits are 72 bits, rounded up to 96, so 12 bytes a
    // row.
    const LONGLONG stride = (((LONGLONG)bih.biWidth * bih.biBitCount + 31) & ~31) / 8;
    if (stride * height > 0x7FFFFFFF) return FALSE;
    switch (bih.biBitCount) {
    case 1:
    case 4:
    case 8:
        return bih.biCompression == BI_RGB && CheckPaletteHeader(pInput);
    case 16:
    case 32:
        if (bih.biCompression == BI_BITFIELDS) return CheckBitFields(pInput);
        return bih.biCompression == BI_RGB;
    case 24:
        return bih.biCompression == BI_RGB;
    default:
        return FALSE;
    }
}

HRESULT CImageDisplay::CheckVideoType(const VIDEOINFO* pInput) {
    CheckPointer(pInput, E_POINTER);
    if (!CheckHeaderValidity(pInput)) return E_INVALIDARG;
    if (!Drawable(pInput->bmiHeader.biBitCount)) return VFW_E_TYPE_NOT_ACCEPTED;
    // 32-bit pixels must be laid out as the display's.
    const DWORD* masks = GetBitMasks(pInput);
    // GetBitMasks cannot return NULL here because only 24 and 32 bits get this far; at 24 bits the
    // defaults always match.
    for (int i = 0; i < iMASK_COLORS; i++)
        if (masks[i] != bits888[i]) return VFW_E_TYPE_NOT_ACCEPTED;
    return NOERROR;
}

HRESULT CImageDisplay::CheckMediaType(const CMediaType* pmtIn) {
    CheckPointer(pmtIn, E_POINTER);
    if (*pmtIn->Type() != MEDIATYPE_Video || *pmtIn->FormatType() != FORMAT_VideoInfo ||
        pmtIn->FormatLength() < sizeof(VIDEOINFOHEADER) || !pmtIn->Format())
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* pInput = (const VIDEOINFO*)pmtIn->Format();
    // Masks follow the header: the block must hold them.
    if (pInput->bmiHeader.biCompression == BI_BITFIELDS &&
        pmtIn->FormatLength() < SIZE_PREHEADER + sizeof(BITMAPINFOHEADER) + sizeof(DWORD) * 3)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (*pmtIn->Subtype() != GetBitmapSubtype(&pInput->bmiHeader)) return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = CheckVideoType(pInput);
    // Every refusal, bad headers included, is reported as VFW_E_TYPE_NOT_ACCEPTED.
    return hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
}

HRESULT CImageDisplay::UpdateFormat(VIDEOINFO* pVideoInfo) {
    CheckPointer(pVideoInfo, E_POINTER);
    BITMAPINFOHEADER& bih = pVideoInfo->bmiHeader;
    // Fills only what the caller left empty; a nonzero biSizeImage is kept.
    if (bih.biSizeImage == 0) bih.biSizeImage = DIBSIZE(bih);
    if (bih.biBitCount > iPALETTE) bih.biClrUsed = 0;
    // Top-down images carry negative heights, so the rectangles use the absolute value.
    const LONG height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    if (IsRectEmpty(&pVideoInfo->rcSource))
        SetRect(&pVideoInfo->rcSource, 0, 0, bih.biWidth, height);
    if (IsRectEmpty(&pVideoInfo->rcTarget))
        SetRect(&pVideoInfo->rcTarget, 0, 0, bih.biWidth, height);
    return NOERROR;
}
