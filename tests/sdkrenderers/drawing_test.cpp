// Palettes and the drawing of a sample into a DC.
#include "video_types.h"

#include <gtest/gtest.h>

namespace {

using namespace sdkrender;

TEST(ImagePalette, PalettisedTypesHaveNoPaletteHereButTheirColoursCopy) {
    CImagePalette palette(NULL, NULL, NULL);
    CMediaType rgb8 = videoType(MEDIASUBTYPE_RGB8, 8, BI_RGB);
    CMediaType rgb32 = videoType(MEDIASUBTYPE_RGB32, 32, BI_RGB);
    EXPECT_EQ(VFW_E_NO_PALETTE_AVAILABLE, palette.PreparePalette(&rgb8, NULL, NULL));
    EXPECT_EQ(S_OK, palette.PreparePalette(&rgb32, &rgb8, NULL));

    info(rgb8)->bmiHeader.biClrUsed = 3;
    for (int i = 0; i < 3; i++)
        info(rgb8)->bmiColors[i] = RGBQUAD{BYTE(10 * i), BYTE(20 * i), BYTE(30 * i), 0};
    CMediaType copy = videoType(MEDIASUBTYPE_RGB8, 8, BI_RGB);
    ASSERT_EQ(S_OK, palette.CopyPalette(&rgb8, &copy));
    EXPECT_EQ(3u, info(copy)->bmiHeader.biClrUsed);
    EXPECT_EQ(0, std::memcmp(info(rgb8)->bmiColors, info(copy)->bmiColors, 3 * sizeof(RGBQUAD)));
    EXPECT_EQ(S_FALSE, palette.CopyPalette(&rgb32, &copy));
    // A colour count beyond the palette is refused, not read.
    info(rgb8)->bmiHeader.biClrUsed = 1000;
    EXPECT_EQ(E_INVALIDARG, palette.CopyPalette(&rgb8, &copy));
}

// A top-down 32-bit DIB selected into a memory DC, to draw into and read.
struct Canvas {
    Canvas(int width, int height) : width(width) {
        BITMAPINFO target = {};
        target.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(NULL);
        bitmap = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &pixels, NULL, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    DWORD at(int x, int y) const { return ((const DWORD*)pixels)[y * width + x] & 0xFFFFFF; }
    int width;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    void* pixels = nullptr;
};

// Draws a 4x2 bottom-up RGB24 picture (red on top, blue below) as it is,
// stretched, and in part.
TEST(DrawImage, DrawsASampleIntoADcRightWayUpAndStretched) {
    CMediaType mt = videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 4, 2);
    HRESULT hr = S_OK;
    auto* allocator = new CMemAllocator(NAME("Memory"), NULL, &hr);
    allocator->AddRef();
    ALLOCATOR_PROPERTIES request = {1, (LONG)DIBSIZE(info(mt)->bmiHeader), 1, 0}, actual;
    ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample* sample = NULL;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, NULL, NULL, 0));
    BYTE* bits = NULL;
    sample->GetPointer(&bits);
    // Memory row 0 is the bottom of the picture.
    for (int x = 0; x < 4; x++) {
        BYTE* bottom = bits + 3 * x;
        BYTE* top = bits + 12 + 3 * x;
        bottom[0] = 255, bottom[1] = 0, bottom[2] = 0;
        top[0] = 0, top[1] = 0, top[2] = 255;
    }
    sample->SetActualDataLength(24);

    Canvas canvas(8, 4);
    ASSERT_TRUE(canvas.dc && canvas.bitmap && canvas.pixels);
    CDrawImage draw(NULL);
    draw.NotifyMediaType(&mt);
    RECT src = {0, 0, 4, 2}, same = {0, 0, 4, 2}, twice = {0, 0, 8, 4};
    ASSERT_TRUE(draw.DrawVideoImageHere(canvas.dc, sample, &src, &same));
    EXPECT_EQ(0xFF0000u, canvas.at(0, 0));
    EXPECT_EQ(0x0000FFu, canvas.at(3, 1));
    EXPECT_EQ(0u, canvas.at(4, 0)); // nothing outside the target
    ASSERT_TRUE(draw.DrawVideoImageHere(canvas.dc, sample, &src, &twice));
    EXPECT_EQ(0xFF0000u, canvas.at(7, 1));
    EXPECT_EQ(0x0000FFu, canvas.at(7, 2));
    // The lower row of the source alone, stretched over the whole target.
    RECT lower = {0, 1, 4, 2};
    ASSERT_TRUE(draw.DrawVideoImageHere(canvas.dc, sample, &lower, &twice));
    EXPECT_EQ(0x0000FFu, canvas.at(0, 0));
    // A sample shorter than the type's image is not drawn.
    sample->SetActualDataLength(10);
    EXPECT_FALSE(draw.DrawVideoImageHere(canvas.dc, sample, &src, &same));

    sample->Release();
    allocator->Decommit();
    allocator->Release();
}

} // namespace
