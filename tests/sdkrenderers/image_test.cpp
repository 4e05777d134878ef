// The display checks, DIB-section samples, palettes and drawing of a sample
// into a DC, without windows.
#include "sdk_filters.h"
#include "baseclasses/winutil.h"
#include "video_types.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

using namespace sdkrender;

// Only subtype, depth, compression, size and format block decide each case, because every case is
// given valid masks before it is checked.
TEST(ImageDisplay, AcceptsTheRgbDepthsItDrawsAndRefusesTheRestClearly) {
    struct Case {
        const char* what;
        CMediaType mt;
        HRESULT expected;
    };
    Case cases[] = {
        {"RGB24", videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB), S_OK},
        {"RGB32", videoType(MEDIASUBTYPE_RGB32, 32, BI_RGB), S_OK},
        {"RGB32 top-down", videoType(MEDIASUBTYPE_RGB32, 32, BI_RGB, 8, -4), S_OK},
        {"RGB32 with the display's masks", videoType(MEDIASUBTYPE_RGB32, 32, BI_BITFIELDS), S_OK},
        {"8-bit palettised", videoType(MEDIASUBTYPE_RGB8, 8, BI_RGB), VFW_E_TYPE_NOT_ACCEPTED},
        {"RGB555", videoType(MEDIASUBTYPE_RGB555, 16, BI_RGB), VFW_E_TYPE_NOT_ACCEPTED},
        {"RGB565", videoType(MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS), VFW_E_TYPE_NOT_ACCEPTED},
        {"subtype says 32, header 24", videoType(MEDIASUBTYPE_RGB32, 24, BI_RGB),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"zero width", videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 0, 4), VFW_E_TYPE_NOT_ACCEPTED},
        {"zero height", videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 8, 0), VFW_E_TYPE_NOT_ACCEPTED},
        {"overflowing size", videoType(MEDIASUBTYPE_RGB32, 32, BI_RGB, 0x10000, 0x10000),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"compressed", videoType(MEDIASUBTYPE_RGB24, 24, BI_RLE8), VFW_E_TYPE_NOT_ACCEPTED},
    };
    // Masks of the same depth but another order, overlapping, or not one run.
    const DWORD badMasks[][3] = {{0x0000FF, 0x00FF00, 0xFF0000},
                                 {0xFF0000, 0xFFFF00, 0x0000FF},
                                 {0xF0F000, 0x00FF00, 0x0000FF}};
    CImageDisplay display;
    // The expectations assume a 32-bit, non-palettised display, so the test stops here on any
    // other.
    ASSERT_EQ(32, display.GetDisplayDepth());
    EXPECT_FALSE(display.IsPalettised());
    for (Case& c : cases) {
        // Every case gets masks in the 0xFF0000, 0x00FF00, 0x0000FF order; they matter only for
        // BI_BITFIELDS types. RGB565 instead gets 0xF800, 0x07E0 and 0x001F, so its refusal turns
        // on its 16-bit depth and not on its masks.
        info(c.mt)->dwBitMasks[0] = 0xFF0000;
        info(c.mt)->dwBitMasks[1] = c.mt.Subtype()[0] == MEDIASUBTYPE_RGB565 ? 0x07E0 : 0x00FF00;
        info(c.mt)->dwBitMasks[2] = c.mt.Subtype()[0] == MEDIASUBTYPE_RGB565 ? 0x001F : 0x0000FF;
        if (c.mt.Subtype()[0] == MEDIASUBTYPE_RGB565) info(c.mt)->dwBitMasks[0] = 0xF800;
        EXPECT_EQ(c.expected, display.CheckMediaType(&c.mt)) << c.what;
    }
    // Each set keeps the 32-bit depth and BI_BITFIELDS, so the masks alone are why it is refused.
    // The failure message names the set by its green mask.
    for (const auto& masks : badMasks) {
        CMediaType mt = videoType(MEDIASUBTYPE_RGB32, 32, BI_BITFIELDS);
        std::memcpy(info(mt)->dwBitMasks, masks, sizeof(masks));
        EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, display.CheckMediaType(&mt)) << std::hex << masks[1];
    }
    // A format block too short for the header it claims.
    CMediaType shortBlock = videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB);
    // Shrinking the block to 4 bytes under a VIDEOINFOHEADER leaves the header's end outside the
    // buffer.
    shortBlock.ReallocFormatBuffer(sizeof(VIDEOINFOHEADER) - 4);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, display.CheckMediaType(&shortBlock));
    CMediaType audio = videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB);
    // Everything except the major type is a valid RGB24 type, so MEDIATYPE_Audio alone must cause
    // the refusal.
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, display.CheckMediaType(&audio));
}

TEST(ImageDisplay, UpdateFormatFillsWhatASenderMayLeaveOut) {
    CMediaType mt = videoType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 6, -3);
    info(mt)->bmiHeader.biSizeImage = 0;
    CImageDisplay display;
    // UpdateFormat works from the height's magnitude. Each row of 6 pixels at 3 bytes rounds up to
    // a multiple of 4. The rectangles cover the whole picture, with right 6 and bottom 3, not -3.
    ASSERT_EQ(S_OK, display.UpdateFormat(info(mt)));
    EXPECT_EQ(3u * 20, info(mt)->bmiHeader.biSizeImage); // 18 bytes padded to 20, 3 rows
    EXPECT_EQ(6, info(mt)->rcSource.right);
    EXPECT_EQ(3, info(mt)->rcTarget.bottom);
}

// Each test gets a fresh renderer to hand to the allocator, and TearDown releases it.
class ImageAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { filter_ = sdktest::RecordingRenderer::create(); }
    void TearDown() override { filter_->Release(); }
    sdktest::RecordingRenderer* filter_ = nullptr;
};

TEST_F(ImageAllocatorTest, SamplesAreDibSectionsOfTheConnectedType) {
    HRESULT hr = S_OK;
    CMediaType mt = videoType(MEDIASUBTYPE_RGB32, 32, BI_RGB, 16, 8);
    {
        // The allocator lives in an inner block, so it is destroyed before TearDown releases the
        // filter it was given.
        CImageAllocator allocator(filter_, NAME("Images"), &hr);
        // In order these are 2 buffers, 10 bytes each, alignment 16 and prefix 8.
        ALLOCATOR_PROPERTIES request = {2, 10, 16, 8}, actual;
        // No type yet: nothing to size the bitmaps from.
        EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, allocator.SetProperties(&request, &actual));
        allocator.NotifyMediaType(&mt);
        // Once the type is known, the 10-byte request is raised to 16 x 8 x 4 = 512 bytes, and the
        // 8-byte prefix is dropped to 0.
        ASSERT_EQ(S_OK, allocator.SetProperties(&request, &actual));
        EXPECT_EQ(16 * 8 * 4, actual.cbBuffer); // raised to a whole image
        EXPECT_EQ(0, actual.cbPrefix);
        ASSERT_EQ(S_OK, allocator.Commit());

        IMediaSample *a = NULL, *b = NULL;
        // Both committed buffers are held at once, so each must be its own bitmap.
        ASSERT_EQ(S_OK, allocator.GetBuffer(&a, NULL, NULL, 0));
        ASSERT_EQ(S_OK, allocator.GetBuffer(&b, NULL, NULL, 0));
        for (IMediaSample* s : {a, b}) {
            auto* image = dynamic_cast<CImageSample*>(s);
            ASSERT_TRUE(image);
            DIBDATA* dib = image->GetDIBData();
            ASSERT_TRUE(dib && dib->hBitmap);
            BYTE* bits = NULL;
            s->GetPointer(&bits);
            // The sample's data pointer must be the DIB section's own bits, so anything written
            // through the sample is in the bitmap.
            EXPECT_EQ(dib->pBase, bits);
            EXPECT_EQ(16, dib->DibSection.dsBm.bmWidth);
            EXPECT_EQ(32, dib->DibSection.dsBm.bmBitsPixel);
        }
        EXPECT_NE(a, b);
        a->Release();
        b->Release();
        // A larger type after sizing: the bitmaps would not hold the buffers.
        allocator.Decommit();
        // The buffers were sized for width 16 and would be too small for width 64.
        info(mt)->bmiHeader.biWidth = 64;
        EXPECT_EQ(VFW_E_SIZENOTSET, allocator.Commit());
    }
}

} // namespace
