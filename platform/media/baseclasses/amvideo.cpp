// The bitmap helpers of the video format blocks: subtypes from headers,
// bit counts, names and sizes.
#include "streams.h"

#include <climits>

// These are the masks that GetBitmapSubtype compares with the three DWORDs after a BI_BITFIELDS
// header: 555 and 565 for 16-bit, 888 for 32-bit.
extern "C" const DWORD bits555[iMASK_COLORS] = {0x007C00, 0x0003E0, 0x00001F};
extern "C" const DWORD bits565[iMASK_COLORS] = {0x00F800, 0x0007E0, 0x00001F};
extern "C" const DWORD bits888[iMASK_COLORS] = {0xFF0000, 0x00FF00, 0x0000FF};

namespace {

// The RGB subtypes: one table for the bit counts and the names.
const struct {
    const GUID* subtype;
    WORD bits;
    const char* name;
    const WCHAR* wideName;
} kRgbSubtypes[] = {
    {&MEDIASUBTYPE_RGB1, 1, "RGB1", L"RGB1"},
    {&MEDIASUBTYPE_RGB4, 4, "RGB4", L"RGB4"},
    {&MEDIASUBTYPE_RGB8, 8, "RGB8", L"RGB8"},
    {&MEDIASUBTYPE_RGB565, 16, "RGB565", L"RGB565"},
    {&MEDIASUBTYPE_RGB555, 16, "RGB555", L"RGB555"},
    {&MEDIASUBTYPE_RGB24, 24, "RGB24", L"RGB24"},
    {&MEDIASUBTYPE_RGB32, 32, "RGB32", L"RGB32"},
    {&MEDIASUBTYPE_ARGB32, 32, "ARGB32", L"ARGB32"},
};

// Returns the field of the first entry whose GUID equals *pSubtype, and none when pSubtype is null
// or nothing matches. The type of none comes from the field, so a string literal fits a name
// field. For example, RGB565 gives 16 bits, and an unknown GUID gives USHRT_MAX.
template <class Field>
auto lookup(const GUID* pSubtype, Field field, decltype(field(kRgbSubtypes[0])) none) {
    if (pSubtype)
        for (const auto& entry : kRgbSubtypes)
            if (*entry.subtype == *pSubtype) return field(entry);
    return none;
}

// Only the red, green and blue entries are compared.
bool masksAre(const DWORD* masks, const DWORD* expected) {
    return masks[iRED] == expected[iRED] && masks[iGREEN] == expected[iGREEN] &&
           masks[iBLUE] == expected[iBLUE];
}

// The subtype of a compressed format: its code in the FOURCC GUID pattern.
GUID fourccSubtype(DWORD fourcc) {
    // The code goes in the first 32-bit field; the rest of the GUID is fixed.
    return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

} // namespace

STDAPI_(const GUID) GetBitmapSubtype(const BITMAPINFOHEADER* pbmiHeader) {
    if (!pbmiHeader) return GUID_NULL;
    // The masks start right after the biSize bytes of the header and are read only in the
    // BI_BITFIELDS case.
    const DWORD* masks = (const DWORD*)((const BYTE*)pbmiHeader + pbmiHeader->biSize);
    switch (pbmiHeader->biCompression) {
    case BI_RGB:
        switch (pbmiHeader->biBitCount) {
        case 1:
            return MEDIASUBTYPE_RGB1;
        case 4:
            return MEDIASUBTYPE_RGB4;
        case 8:
            return MEDIASUBTYPE_RGB8;
        // Uncompressed 16-bit is taken as 555.
        case 16:
            return MEDIASUBTYPE_RGB555;
        case 24:
            return MEDIASUBTYPE_RGB24;
        case 32:
            return MEDIASUBTYPE_RGB32;
        }
        return GUID_NULL;
    case BI_BITFIELDS:
        // A 16-bit or 32-bit header whose masks match none of the known sets gives GUID_NULL.
        if (pbmiHeader->biBitCount == 16 && masksAre(masks, bits565)) return MEDIASUBTYPE_RGB565;
        if (pbmiHeader->biBitCount == 16 && masksAre(masks, bits555)) return MEDIASUBTYPE_RGB555;
        if (pbmiHeader->biBitCount == 32 && masksAre(masks, bits888)) return MEDIASUBTYPE_RGB32;
        return GUID_NULL;
    default:
        // Any other compression value, such as a FOURCC code, is turned into the GUID that carries
        // it as Data1.
        return fourccSubtype(pbmiHeader->biCompression);
    }
}

// A null or unknown subtype gives USHRT_MAX.
STDAPI_(WORD) GetBitCount(const GUID* pSubtype) {
    return lookup(
        pSubtype, [](const auto& e) { return e.bits; }, (WORD)USHRT_MAX);
}

STDAPI_(const CHAR*) GetSubtypeNameA(const GUID* pSubtype) {
    return lookup(
        pSubtype, [](const auto& e) { return e.name; }, "UNKNOWN");
}

STDAPI_(const WCHAR*) GetSubtypeNameW(const GUID* pSubtype) {
    return lookup(
        pSubtype, [](const auto& e) { return e.wideName; }, L"UNKNOWN");
}

STDAPI_(BOOL) ContainsPalette(const VIDEOINFOHEADER* pVideoInfo) {
    // A format counts as having a palette when it is palettised or when it states any biClrUsed
    // count.
    return PALETTISED(pVideoInfo) || pVideoInfo->bmiHeader.biClrUsed != 0;
}

STDAPI_(const RGBQUAD*) GetBitmapPalette(const VIDEOINFOHEADER* pVideoInfo) {
    // With bit-field masks the colour entries follow the three masks, so they are read through the
    // TRUECOLOR layout rather than through COLORS.
    if (pVideoInfo->bmiHeader.biCompression == BI_BITFIELDS)
        return TRUECOLOR(pVideoInfo)->bmiColors;
    return COLORS(pVideoInfo);
}

STDAPI_(LONG) GetBitmapFormatSize(const BITMAPINFOHEADER* pHeader) {
    // The size counts the VIDEOINFOHEADER fields before the bitmap header, plus the header's own
    // biSize.
    LONG size = (LONG)(SIZE_PREHEADER + pHeader->biSize);
    if (pHeader->biCompression == BI_BITFIELDS) size += SIZE_MASKS;
    // Palettised formats use every entry unless biClrUsed says fewer; true
    // colour may carry a palette of biClrUsed entries. A header never gets
    // room for more than a VIDEOINFO holds.
    DWORD entries = pHeader->biClrUsed;
    // For example, biBitCount 4 with biClrUsed 20 gives full = 16, so 16 entries; biBitCount 8
    // with biClrUsed 0 gives 256. True colour keeps biClrUsed as it is until the cap below.
    if (pHeader->biBitCount >= 1 && pHeader->biBitCount <= iPALETTE) {
        DWORD full = (DWORD)1 << pHeader->biBitCount;
        if (entries == 0 || entries > full) entries = full;
    }
    if (entries > iPALETTE_COLORS) entries = iPALETTE_COLORS;
    return size + (LONG)(entries * sizeof(RGBQUAD));
}

STDAPI_(DWORD) GetBitmapSize(const BITMAPINFOHEADER* pHeader) {
    // DIBSIZE gives the image bytes from the width, the height and the bit count, with each row
    // rounded up to a DWORD.
    return DIBSIZE(*pHeader);
}
