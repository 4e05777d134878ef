// Bitmaps and surfaces: layout of device-independent bitmaps, refusal of
// headers we cannot draw on, selection rules and handle validation.
#include "gdi_canvas.h"

#include <climits>
#include <vector>

namespace {

// The stride is width times bytes per pixel, rounded up to a multiple of four: 322 * 3 = 966
// becomes 968, 1 * 3 = 3 becomes 4, 5 * 4 = 20 stays. A negative height asks for top-down rows.
TEST(GdiBitmap, RowsArePaddedToFourBytesAndStartZeroed) {
    struct Case {
        LONG width, height;
        WORD bits;
        LONG stride;
    } cases[] = {{322, 4, 24, 968}, {320, -4, 24, 960}, {1, 3, 24, 4}, {5, 2, 32, 20}};
    for (const Case& c : cases) {
        BITMAPINFO info = dibHeader(c.width, c.height, c.bits);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr) << c.width;
        ASSERT_NE(bits, nullptr);
        // The row count is the absolute height, so the 320 by -4 case spans 4 rows of 960 bytes.
        const LONG rows = c.height < 0 ? -c.height : c.height;
        const std::vector<BYTE> zero(size_t(c.stride) * rows, 0);
        EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0);

        DIBSECTION section{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), int(sizeof section));
        EXPECT_EQ(section.dsBm.bmWidthBytes, c.stride);
        EXPECT_EQ(section.dsBm.bmWidth, c.width);
        // bmHeight reports the row count without its sign, while biHeight below keeps the sign.
        EXPECT_EQ(section.dsBm.bmHeight, rows);
        EXPECT_EQ(section.dsBm.bmBits, bits);
        EXPECT_EQ(section.dsBmih.biHeight, c.height) << "the header keeps the row order";
        // For the first case: 968 * 4 = 3872.
        EXPECT_EQ(section.dsBmih.biSizeImage, DWORD(c.stride * rows));
        BITMAP plain{};
        EXPECT_EQ(GetObjectW(bitmap, sizeof plain, &plain), int(sizeof plain));
        EXPECT_EQ(plain.bmBitsPixel, c.bits);
        EXPECT_EQ(DeleteObject(bitmap), TRUE);
    }
}

// bits starts out pointing at cases, so a refusal that leaves it untouched is caught by the null
// check.
TEST(GdiBitmap, RefusesHeadersItCannotDrawOn) {
    struct Case {
        const char* what;
        BITMAPINFO info;
    };
    // INT_MAX by INT_MAX overflows any size computation, and an INT_MIN height has no positive row
    // count.
    std::vector<Case> cases = {
        {"8-bit palette", dibHeader(4, 4, 8)},
        {"16-bit", dibHeader(4, 4, 16)},
        {"zero width", dibHeader(0, 4, 24)},
        {"negative width", dibHeader(-4, 4, 24)},
        {"zero height", dibHeader(4, 0, 24)},
        {"overflowing size", dibHeader(INT_MAX, INT_MAX, 24)},
        {"most negative height", dibHeader(65536, INT_MIN, 32)},
    };
    // Each of these starts from a valid 24-bit header and damages one field, so only that field
    // can cause the refusal.
    cases.push_back({"compressed", dibHeader(4, 4, 24)});
    cases.back().info.bmiHeader.biCompression = BI_BITFIELDS;
    cases.push_back({"two planes", dibHeader(4, 4, 24)});
    cases.back().info.bmiHeader.biPlanes = 2;
    cases.push_back({"short header", dibHeader(4, 4, 24)});
    cases.back().info.bmiHeader.biSize = 12;
    for (const Case& c : cases) {
        void* bits = &cases;
        EXPECT_EQ(CreateDIBSection(nullptr, &c.info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    BITMAPINFO fine = dibHeader(4, 4, 24);
    void* bits = nullptr;
    // Any non-null section handle must be refused, even with a valid header.
    EXPECT_EQ(CreateDIBSection(nullptr, &fine, DIB_RGB_COLORS, &bits, HANDLE(&fine), 0), nullptr)
        << "file-mapping sections are not offered";
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiSurface, ABitmapLivesInOneSurfaceAtATime) {
    Canvas canvas(8, 8);
    ASSERT_NE(canvas.dc, nullptr);
    HDC other = CreateCompatibleDC(canvas.dc);
    ASSERT_NE(other, nullptr);
    // canvas.dc already holds canvas.bitmap, so a second surface cannot take it.
    EXPECT_EQ(SelectObject(other, canvas.bitmap), nullptr);

    // A fresh surface holds the stock bitmap; selecting hands back the previous one.
    BITMAPINFO info = dibHeader(4, 4, 24);
    HBITMAP second = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    // SelectObject hands back the bitmap selected before, here the stock bitmap the new surface
    // started with.
    HGDIOBJ stock = SelectObject(other, second);
    ASSERT_NE(stock, nullptr);
    // Putting the stock bitmap into canvas.dc releases canvas.bitmap, which other can then take in
    // place of second.
    EXPECT_EQ(SelectObject(canvas.dc, stock), canvas.bitmap);
    EXPECT_EQ(SelectObject(other, canvas.bitmap), second) << "free again after deselection";
    EXPECT_EQ(DeleteDC(other), TRUE);
    // Once other is deleted, second is held by no surface, so canvas.dc can select it, handing
    // back stock.
    EXPECT_EQ(SelectObject(canvas.dc, second), stock) << "DeleteDC let go of its bitmap";
    EXPECT_EQ(DeleteObject(second), TRUE);

    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(SelectObject(screen, canvas.bitmap), nullptr) << "the screen takes no bitmap";
    // GetDC surfaces are given back with ReleaseDC, which answers 1 for this one and 0 for
    // canvas.dc, which GetDC did not hand out.
    EXPECT_EQ(DeleteDC(screen), FALSE) << "screen surfaces are released, not deleted";
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, canvas.dc), 0);
}

TEST(GdiSurface, DeletingASelectedBitmapWaitsForItsSurface) {
    BITMAPINFO info = dibHeader(16, 16, 24);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(SelectObject(dc, bitmap), nullptr);
    // DeleteObject on a selected bitmap succeeds and invalidates the handle, but the surface keeps
    // drawing into its memory.
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), 0) << "gone for callers at once";
    // Still drawable (and its pixels still valid) until the surface lets go.
    SetTextColor(dc, RGB(255, 0, 0));
    EXPECT_EQ(TextOutA(dc, 0, 0, "X", 1), TRUE);
    // 16 pixels * 3 bytes = 48 bytes per row, over 16 rows, and the red X must have changed at
    // least one byte from zero.
    EXPECT_NE(std::memcmp(bits, std::vector<BYTE>(48 * 16).data(), 48 * 16), 0);
    EXPECT_EQ(DeleteDC(dc), TRUE);
}

TEST(GdiSurface, StaleAndForeignHandlesAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_EQ(DeleteDC(dc), TRUE);
    int notAnObject = 0;
    HDC foreign = reinterpret_cast<HDC>(&notAnObject);
    // The three handles are null, a DC already deleted, and the address of an int. Each must fail
    // every call.
    for (HDC bad : {HDC(nullptr), dc, foreign}) {
        EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetBkMode(bad, TRANSPARENT), 0);
        EXPECT_EQ(SetTextAlign(bad, TA_CENTER), GDI_ERROR);
        EXPECT_EQ(TextOutA(bad, 0, 0, "x", 1), FALSE);
        EXPECT_EQ(DeleteDC(bad), FALSE);
        EXPECT_EQ(DeleteObject(bad), FALSE);
        // Null is swapped for foreign because CreateCompatibleDC(nullptr) is the usual way to make
        // a memory DC.
        EXPECT_EQ(CreateCompatibleDC(bad == HDC(nullptr) ? foreign : bad), nullptr);
    }
    // An address that is no GDI or window handle gets 0 from GetObjectA and null from GetDC.
    EXPECT_EQ(GetObjectA(&notAnObject, sizeof(BITMAP), &notAnObject), 0);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(&notAnObject)), nullptr);
}

} // namespace
