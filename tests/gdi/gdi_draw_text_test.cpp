// Font objects and DrawText: heights honoured, and text placed in its
// rectangle as the format asks.
#include "gdi_canvas.h"

#include <cstdlib>
#include <string>

namespace {

// Blue ink, the only colour find looks for, so the box found is what the text drew.
const COLORREF kInk = RGB(0, 0, 255);

// A negative height asks for the em size and a positive one for the whole cell; HeightsAreHonoured
// checks both.
HFONT fontOfHeight(int height) {
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
}

SIZE extentIn(HFONT font, const char* text) {
    // A throwaway 4 by 4 canvas that serves only for measuring.
    Canvas canvas(4, 4);
    SelectObject(canvas.dc, font);
    SIZE size{};
    GetTextExtentPoint32A(canvas.dc, text, int(std::strlen(text)), &size);
    // The stock font goes back in before the canvas is destroyed, so the caller's font is no
    // longer selected when it is deleted.
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    return size;
}

TEST(GdiFont, HeightsAreHonoured) {
    // With the font forced through the variable the requested heights need not apply, so the test
    // is skipped.
    if (const char* choice = std::getenv("KELVANE_GDI_FONT"); choice && *choice)
        GTEST_SKIP() << "the font is forced by KELVANE_GDI_FONT";
    HFONT small = fontOfHeight(-12), large = fontOfHeight(-36), cell = fontOfHeight(30);
    ASSERT_TRUE(small && large && cell);
    const SIZE a = extentIn(small, "Kelvane"), b = extentIn(large, "Kelvane");
    // Three times the em size: about three times the cell and the advance.
    EXPECT_NEAR(double(b.cy) / a.cy, 3.0, 0.35);
    EXPECT_NEAR(double(b.cx) / a.cx, 3.0, 0.35);
    // A positive height is the cell (ascent plus descent), met from below.
    EXPECT_LE(extentIn(cell, "Kelvane").cy, 30);
    // A 30-pixel cell may measure from 28 to 30.
    EXPECT_GE(extentIn(cell, "Kelvane").cy, 28);
    for (HFONT f : {small, large, cell})
        EXPECT_TRUE(DeleteObject(f));
}

struct Placement {
    UINT format;
    const char* where; // which edges of the rectangle the ink keeps to
};

TEST(GdiDrawText, PlacesTextInItsRectangleAsAsked) {
    const RECT box{20, 10, 180, 70};
    const Placement cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, "left top"},
        {DT_CENTER | DT_TOP | DT_SINGLELINE, "centre top"},
        {DT_RIGHT | DT_TOP | DT_SINGLELINE, "right top"},
        {DT_LEFT | DT_VCENTER | DT_SINGLELINE, "left middle"},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, "right bottom"},
    };
    for (const Placement& c : cases) {
        Canvas canvas(200, 80, 32);
        SetTextColor(canvas.dc, kInk);
        SetBkMode(canvas.dc, TRANSPARENT);
        RECT measure = box;
        // DT_CALCRECT returns the line height and fits measure to the text without drawing; its
        // width sets where the cell is expected below.
        const int height = DrawTextA(canvas.dc, "Mx", -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        ASSERT_GT(height, 0);
        EXPECT_EQ(canvas.find(kInk).empty(), true) << "DT_CALCRECT draws nothing";
        const long width = measure.right - measure.left;
        RECT r = box;
        ASSERT_GT(DrawTextA(canvas.dc, "Mx", -1, &r, c.format), 0);
        const Box ink = canvas.find(kInk);
        ASSERT_FALSE(ink.empty()) << c.where;
        const std::string where = c.where;
        // Ink lies inside the text's cell, which sits where the format says.
        long cellLeft = box.left, cellTop = box.top;
        if (where.find("centre") != std::string::npos)
            cellLeft = box.left + (box.right - box.left - width) / 2;
        if (where.find("right") != std::string::npos) cellLeft = box.right - width;
        if (where.find("middle") != std::string::npos)
            cellTop = box.top + (box.bottom - box.top - height) / 2;
        if (where.find("bottom") != std::string::npos) cellTop = box.bottom - height;
        EXPECT_GE(ink.left, cellLeft) << c.where;
        EXPECT_LE(ink.right, cellLeft + width) << c.where;
        EXPECT_GE(ink.top, cellTop) << c.where;
        EXPECT_LE(ink.bottom, cellTop + height) << c.where;
        EXPECT_LE(ink.left - cellLeft, 3) << c.where; // and starts at its edge
    }
}

TEST(GdiDrawText, ClipsToTheRectangleUnlessTold) {
    for (UINT noClip : {0u, UINT(DT_NOCLIP)}) {
        Canvas canvas(120, 40, 24);
        SetTextColor(canvas.dc, kInk);
        SetBkMode(canvas.dc, TRANSPARENT);
        RECT r{10, 5, 30, 35};
        // Eight W glyphs are expected to be wider than the 20-pixel rectangle, so clipping shows
        // in ink.right.
        DrawTextA(canvas.dc, "WWWWWWWW", -1, &r, DT_LEFT | DT_SINGLELINE | noClip);
        const Box ink = canvas.find(kInk);
        ASSERT_FALSE(ink.empty());
        if (noClip)
            EXPECT_GT(ink.right, 30);
        else
            EXPECT_LT(ink.right, 30);
    }
}

TEST(GdiDrawText, BreaksLinesAndMeasuresThem) {
    Canvas canvas(100, 100, 24);
    RECT one{0, 0, 100, 0}, two{0, 0, 100, 0}, wrapped{0, 0, 40, 0};
    const int h1 = DrawTextA(canvas.dc, "ab", -1, &one, DT_CALCRECT);
    const int h2 = DrawTextA(canvas.dc, "ab\ncd", -1, &two, DT_CALCRECT);
    // A newline doubles the measured height exactly, and DT_CALCRECT grows bottom from 0 to it.
    EXPECT_EQ(h2, 2 * h1);
    EXPECT_EQ(two.bottom, 2 * h1);
    const int h3 = DrawTextA(canvas.dc, "ab cd ef gh ij", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    // Breaking words at 40 pixels needs more than two lines and keeps the right edge within 40.
    EXPECT_GT(h3, 2 * h1);
    EXPECT_LE(wrapped.right, 40);
    // "&&" is one ampersand, "&x" an x, unless DT_NOPREFIX.
    RECT prefixed{0, 0, 100, 0}, plain{0, 0, 100, 0};
    DrawTextA(canvas.dc, "a&&b", -1, &prefixed, DT_CALCRECT);
    DrawTextA(canvas.dc, "a&b", -1, &plain, DT_CALCRECT | DT_NOPREFIX);
    // With prefix processing "a&&b" shows as "a&b", so it must measure the same as "a&b" under
    // DT_NOPREFIX.
    EXPECT_EQ(prefixed.right, plain.right);
    // A null string with a nonzero count and a null rectangle are each refused with 0.
    EXPECT_EQ(DrawTextA(canvas.dc, nullptr, 3, &one, 0), 0);
    EXPECT_EQ(DrawTextA(canvas.dc, "x", 1, nullptr, 0), 0);
}

} // namespace
