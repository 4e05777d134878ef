// The helper functions filter sources call: bitmap formats, audio types,
// numbers as text, task memory and object identity.
#include <gtest/gtest.h>
#include <streams.h>

#include <mmreg.h>
#include "bitmap_header.h"

#include <climits>
#include <cwchar>
#include <string>

namespace {

// A VIDEOINFO whose header says what the case says; masks after it.
VIDEOINFO videoInfo(WORD bits, DWORD compression, const DWORD* masks, DWORD clrUsed, LONG width,
                    LONG height) {
    // Zero-initialised, so the masks and palette that a case leaves unset read as zero.
    VIDEOINFO vi{};
    vi.bmiHeader = bitmapHeader(width, height, bits, compression);
    vi.bmiHeader.biClrUsed = clrUsed;
    // The masks are copied only when a case supplies them; iMASK_COLORS entries are copied.
    if (masks)
        for (int i = 0; i < iMASK_COLORS; i++)
            vi.dwBitMasks[i] = masks[i];
    return vi;
}

TEST(VideoHelpers, SubtypeFormatSizeAndImageSizeFromTheHeader) {
    const DWORD odd[3] = {0xF000, 0x0F00, 0x00F0};
    const LONG header = (LONG)(SIZE_PREHEADER + sizeof(BITMAPINFOHEADER)); // 88 bytes
    struct Case {
        const char* what;
        WORD bits;
        DWORD compression;
        const DWORD* masks;
        DWORD clrUsed;
        LONG width, height;
        GUID subtype;
        LONG formatSize;
        DWORD imageSize;
    };
    // Rows are padded to four bytes and palette entries are four bytes each. For 8 bits, 16 wide
    // and 4 high: 16 bytes per row, 64 in all; a full palette adds 256 * 4 = 1024 bytes and 16
    // colours add 64. The out-of-range count 100000 falls back to the full 1024. For 4 bits, 3
    // wide: 12 bits are 2 bytes, padded to 4, times 2 rows = 8. For 24 bits, 3 wide: 9 bytes
    // padded to 12, times 2 = 24, also when the height is negative.
    const Case cases[] = {
        {"8-bit, full palette", 8, BI_RGB, NULL, 0, 16, 4, MEDIASUBTYPE_RGB8, header + 1024, 64},
        {"8-bit, 16 colours", 8, BI_RGB, NULL, 16, 16, 4, MEDIASUBTYPE_RGB8, header + 64, 64},
        {"8-bit, bogus count", 8, BI_RGB, NULL, 100000, 16, 4, MEDIASUBTYPE_RGB8, header + 1024,
         64},
        {"4-bit rows pad to words", 4, BI_RGB, NULL, 0, 3, 2, MEDIASUBTYPE_RGB4, header + 64, 8},
        {"16-bit plain is 555", 16, BI_RGB, NULL, 0, 10, 2, MEDIASUBTYPE_RGB555, header, 40},
        {"565 masks", 16, BI_BITFIELDS, bits565, 0, 10, 2, MEDIASUBTYPE_RGB565, header + 12, 40},
        {"555 masks", 16, BI_BITFIELDS, bits555, 0, 10, 2, MEDIASUBTYPE_RGB555, header + 12, 40},
        {"unknown masks", 16, BI_BITFIELDS, odd, 0, 10, 2, GUID_NULL, header + 12, 40},
        {"24-bit", 24, BI_RGB, NULL, 0, 3, 2, MEDIASUBTYPE_RGB24, header, 24},
        {"24-bit top-down", 24, BI_RGB, NULL, 0, 3, -2, MEDIASUBTYPE_RGB24, header, 24},
        {"888 masks", 32, BI_BITFIELDS, bits888, 0, 2, 2, MEDIASUBTYPE_RGB32, header + 12, 16},
        {"true colour with a palette", 32, BI_RGB, NULL, 2, 2, 2, MEDIASUBTYPE_RGB32, header + 8,
         16},
        {"compressed", 16, MAKEFOURCC('Y', 'U', 'Y', '2'), NULL, 0, 4, 2, MEDIASUBTYPE_YUY2, header,
         16},
    };
    // Bitfield cases add three DWORD masks (12 bytes) after the header. The 32-bit case with two
    // palette entries adds 2 * 4 = 8. YUY2 at 16 bits and 4 wide gives 8 bytes per row, so 16 in
    // all.
    for (const Case& c : cases) {
        VIDEOINFO vi = videoInfo(c.bits, c.compression, c.masks, c.clrUsed, c.width, c.height);
        // Masks that match neither 555 nor 565 give GUID_NULL rather than a guess.
        EXPECT_EQ(c.subtype, GetBitmapSubtype(&vi.bmiHeader)) << c.what;
        EXPECT_EQ(c.formatSize, GetBitmapFormatSize(&vi.bmiHeader)) << c.what;
        EXPECT_EQ(c.imageSize, GetBitmapSize(&vi.bmiHeader)) << c.what;
    }
}

TEST(VideoHelpers, ColourTableViewsOfVideoInfo) {
    VIDEOINFO vi = videoInfo(16, BI_BITFIELDS, bits565, 0, 4, 4);
    // These views are expected to land on the VIDEOINFO fields themselves, so they add no offset
    // of their own.
    EXPECT_EQ((void*)vi.dwBitMasks, (void*)BITMASKS(&vi));
    EXPECT_EQ((void*)vi.bmiColors, (void*)COLORS(&vi));
    EXPECT_EQ(&vi.TrueColorInfo, TRUECOLOR(&vi));
    EXPECT_EQ(bits565[iGREEN], vi.TrueColorInfo.dwBitMasks[iGREEN]);
    // A true-colour palette comes after the masks; a palettised one at once.
    EXPECT_EQ((const BYTE*)vi.dwBitMasks + SIZE_MASKS,
              (const BYTE*)GetBitmapPalette((VIDEOINFOHEADER*)&vi));
    // Same masks with a different size still match: only the masks are compared.
    VIDEOINFO same = videoInfo(16, BI_BITFIELDS, bits565, 0, 8, 8);
    VIDEOINFO other = videoInfo(16, BI_BITFIELDS, bits555, 0, 4, 4);
    EXPECT_TRUE(BIT_MASKS_MATCH(&vi, &same));
    EXPECT_FALSE(BIT_MASKS_MATCH(&vi, &other));

    VIDEOINFO palettised = videoInfo(8, BI_RGB, NULL, 0, 4, 4);
    // An 8-bit type has no masks, so its palette starts at bmiColors.
    EXPECT_EQ(palettised.bmiColors, GetBitmapPalette((VIDEOINFOHEADER*)&palettised));
    EXPECT_TRUE(ContainsPalette((VIDEOINFOHEADER*)&palettised));
    // A 16-bit bitfields type with no colours in use carries no palette.
    EXPECT_FALSE(ContainsPalette((VIDEOINFOHEADER*)&vi));

    struct Case {
        GUID subtype;
        WORD bits;
        const char* name;
    };
    // YUY2 is not an RGB subtype, so GetBitCount gives USHRT_MAX and both name functions give
    // UNKNOWN.
    for (Case c : {Case{MEDIASUBTYPE_RGB565, 16, "RGB565"},
                   {MEDIASUBTYPE_ARGB32, 32, "ARGB32"},
                   {MEDIASUBTYPE_RGB1, 1, "RGB1"},
                   {MEDIASUBTYPE_YUY2, USHRT_MAX, "UNKNOWN"}}) {
        EXPECT_EQ(c.bits, GetBitCount(&c.subtype)) << c.name;
        EXPECT_STREQ(c.name, GetSubtypeNameA(&c.subtype));
        // The names are ASCII, so each char is widened one to one for the wide comparison.
        std::wstring wide(c.name, c.name + std::strlen(c.name));
        EXPECT_EQ(wide, GetSubtypeNameW(&c.subtype));
    }
}

TEST(AudioHelpers, MediaTypeFromAWaveFormat) {
    // Zeroed, and Format is its first member. wfx therefore begins the extensible structure, and
    // the extensible case can reach SubFormat behind it.
    WAVEFORMATEXTENSIBLE wave{};
    WAVEFORMATEX& wfx = wave.Format;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 48000;
    wfx.wBitsPerSample = 16;
    // 2 channels of 2-byte samples give a block of 4; 48000 * 4 = 192000 bytes a second. The block
    // size is also the expected lSampleSize.
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = 192000;
    // Any sub-format: the extensible type must carry it, not its tag.
    const GUID subFormat = {
        0x6d1c44a0, 0x2b7e, 0x4f0c, {0x8e, 0x51, 0x0a, 0x9b, 0x3c, 0x7d, 0x2e, 0x09}};
    struct Case {
        const char* what;
        WORD tag;
        WORD cbSize;
        GUID subtype;
        ULONG cbFormat;
    };
    // PCM and tag 3 (float) copy only the 18-byte WAVEFORMATEX, whatever cbSize says. The
    // extensible tag with cbSize 22 copies 18 + 22 = 40 bytes, the size of WAVEFORMATEXTENSIBLE,
    // and its subtype comes from SubFormat.
    const Case cases[] = {
        {"PCM ignores cbSize", WAVE_FORMAT_PCM, 99, MEDIASUBTYPE_PCM, sizeof(WAVEFORMATEX)},
        {"float", 3, 0, MEDIASUBTYPE_IEEE_FLOAT, sizeof(WAVEFORMATEX)},
        {"extensible", WAVE_FORMAT_EXTENSIBLE, 22, subFormat, sizeof(WAVEFORMATEXTENSIBLE)},
    };
    wave.SubFormat = subFormat;
    for (const Case& c : cases) {
        wfx.wFormatTag = c.tag;
        wfx.cbSize = c.cbSize;
        AM_MEDIA_TYPE mt;
        ASSERT_EQ(S_OK, CreateAudioMediaType(&wfx, &mt, TRUE)) << c.what;
        EXPECT_EQ(MEDIATYPE_Audio, mt.majortype) << c.what;
        EXPECT_EQ(c.subtype, mt.subtype) << c.what;
        EXPECT_EQ(FORMAT_WaveFormatEx, mt.formattype) << c.what;
        EXPECT_EQ(4u, mt.lSampleSize) << c.what;
        EXPECT_TRUE(mt.bFixedSizeSamples) << c.what;
        ASSERT_EQ(c.cbFormat, mt.cbFormat) << c.what;
        const WAVEFORMATEX* copy = (const WAVEFORMATEX*)mt.pbFormat;
        EXPECT_EQ(48000u, copy->nSamplesPerSec) << c.what;
        // The copy's cbSize is set from the bytes actually copied: 0 for PCM and float, so the 99
        // given is not kept, and 22 for the extensible case.
        EXPECT_EQ(c.cbFormat - sizeof(WAVEFORMATEX), copy->cbSize) << c.what;
        FreeMediaType(mt);
    }
    AM_MEDIA_TYPE bare;
    // With FALSE, no format block is made, so there is nothing to free.
    ASSERT_EQ(S_OK, CreateAudioMediaType(&wfx, &bare, FALSE));
    EXPECT_EQ(nullptr, bare.pbFormat);
    EXPECT_EQ(0u, bare.cbFormat);
}

TEST(TextHelpers, IntsToWideTextAndBack) {
    struct Case {
        int value;
        const WCHAR* text;
    };
    for (Case c :
         {Case{0, L"0"}, {-17, L"-17"}, {INT_MAX, L"2147483647"}, {INT_MIN, L"-2147483648"}}) {
        // Eleven characters for INT_MIN plus a terminator fit in twelve.
        WCHAR text[12];
        IntToWstr(c.value, text);
        EXPECT_STREQ(c.text, text);
        EXPECT_EQ(c.value, WstrToInt(text));
    }
    struct Parse {
        const WCHAR* text;
        int value;
    };
    // Parsing stops at the first non-digit ("12ab" gives 12), gives 0 when no digit comes first,
    // and clamps to INT_MAX or INT_MIN when the value overflows.
    for (Parse p : {Parse{L"12ab", 12},
                    {L"", 0},
                    {L"-", 0},
                    {L"x5", 0},
                    {L"99999999999999999999", INT_MAX},
                    {L"-99999999999", INT_MIN}})
        EXPECT_EQ(p.value, WstrToInt(p.text));
}

TEST(ObjectHelpers, IdentityInfoReleaseAndAllocators) {
    IMemAllocator* allocator = NULL;
    ASSERT_EQ(S_OK, CreateMemoryAllocator(&allocator));
    // Two buffers of 100 bytes with alignment 1 and no prefix. The allocator may change them, so
    // the values it grants come back in got.
    ALLOCATOR_PROPERTIES asked{2, 100, 1, 0}, got{};
    ASSERT_EQ(S_OK, allocator->SetProperties(&asked, &got));
    EXPECT_EQ(2, got.cBuffers);
    // GetBuffer only hands out samples after Commit. With two buffers, one is free, so this
    // GetBuffer does not wait.
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample* sample = NULL;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, NULL, NULL, 0));
    EXPECT_EQ(100, sample->GetSize());

    // The sample and the allocator are different objects; two interfaces
    // of one object are the same.
    IUnknown* asUnknown = NULL;
    ASSERT_EQ(S_OK, allocator->QueryInterface(IID_IUnknown, (void**)&asUnknown));
    // IsEqualObject compares object identity, not interface pointers. Two NULLs count as equal;
    // NULL and an object do not.
    EXPECT_TRUE(IsEqualObject(allocator, asUnknown));
    EXPECT_FALSE(IsEqualObject(allocator, sample));
    EXPECT_FALSE(IsEqualObject(allocator, NULL));
    EXPECT_TRUE(IsEqualObject(NULL, NULL));
    asUnknown->Release();
    // The sample holds its allocator, so it is released before the decommit and the final release,
    // which must reach zero.
    sample->Release();
    allocator->Decommit();
    EXPECT_EQ(0u, allocator->Release());

    // The block comes from QzTaskMemAlloc and is given back with QzTaskMemFree, the matching call.
    void* block = QzTaskMemAlloc(64);
    ASSERT_NE(nullptr, block);
    QzTaskMemFree(block);
}

// A filter with one pin, to see that the info helpers give back what the
// queries took.
class OnePin : public CBaseFilter {
public:
    OnePin() : CBaseFilter(TEXT("one pin"), NULL, &m_lock, GUID_NULL), m_pin(this, &m_lock) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : NULL; }
    class In : public CBaseInputPin {
    public:
        In(OnePin* filter, CCritSec* lock) : CBaseInputPin(TEXT("in"), filter, lock, &hr, L"In") {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        HRESULT hr = S_OK;
    };
    CCritSec m_lock;
    In m_pin;
};

TEST(ObjectHelpers, InfoReleaseGivesBackTheReferenceOnce) {
    OnePin* filter = new OnePin;
    // A new filter starts at zero; this reference keeps it alive until the last check.
    filter->NonDelegatingAddRef();
    PIN_INFO pi;
    // QueryPinInfo hands back the filter with a reference added. QueryPinInfoReleaseFilter returns
    // it and clears pFilter, so the second call finds nothing to release.
    ASSERT_EQ(S_OK, filter->m_pin.QueryPinInfo(&pi));
    EXPECT_EQ((IBaseFilter*)filter, pi.pFilter);
    QueryPinInfoReleaseFilter(pi);
    QueryPinInfoReleaseFilter(pi); // a second call does nothing
    EXPECT_EQ(nullptr, pi.pFilter);
    FILTER_INFO fi;
    ASSERT_EQ(S_OK, filter->QueryFilterInfo(&fi));
    QueryFilterInfoReleaseGraph(fi);               // no graph: nothing to release
    // A result of zero shows that each query's reference was given back exactly once, and the
    // filter frees itself here.
    EXPECT_EQ(0u, filter->NonDelegatingRelease()); // every reference came back
}

} // namespace
