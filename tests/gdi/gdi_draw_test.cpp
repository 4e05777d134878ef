// Drawing calls on memory surfaces, checked pixel by pixel: every case says
// which rectangles take which colour, and everything else must stay white.
#include "gdi_canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The colours the cases paint with; white is also what expectPicture assumes outside every
// expected area.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(220, 20, 30),
               kBlue = RGB(10, 40, 200);

// A half-open rectangle and the colour each pixel in it should end up with.
struct Paint {
    RECT area;
    COLORREF colour;
};

// One drawing case: a name for failure messages, the calls made on a white canvas, and the pixels
// they should set.
struct DrawCase {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<Paint> expected; // later entries paint over earlier ones
};

// Puts a fresh object into the DC for the duration of a case.
struct Using {
    // Selects the object on construction and remembers what it replaced.
    Using(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Using() {
        // The old object goes back in before deletion, so the new one is no longer selected when
        // destroyed; several Using objects unwind in reverse order.
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    HDC dc_;
    HGDIOBJ object_, old_;
};

void expectPicture(const Canvas& canvas, const std::vector<Paint>& paints, const char* name) {
    int wrong = 0;
    for (long y = 0; y < canvas.rows(); ++y)
        for (long x = 0; x < canvas.width(); ++x) {
            // Starts from white and lets the last paint covering the pixel decide; e.g. in the
            // Rectangle case the black frame wins over the red fill on the edges.
            COLORREF want = kWhite;
            for (const Paint& p : paints)
                if (x >= p.area.left && x < p.area.right && y >= p.area.top && y < p.area.bottom)
                    want = p.colour;
            // Only the first three wrong pixels are reported.
            if (!canvas.is(x, y, want) && ++wrong <= 3)
                ADD_FAILURE() << name << ": pixel " << x << "," << y << " is not " << std::hex
                              << want;
        }
}

std::vector<Paint> frame(RECT r, COLORREF c) {
    // The four one-pixel strips along the inside of half-open r: for box {2, 3, 9, 8} these are
    // rows 3 and 7 and columns 2 and 8.
    return {{{r.left, r.top, r.right, r.top + 1}, c},
            {{r.left, r.bottom - 1, r.right, r.bottom}, c},
            {{r.left, r.top, r.left + 1, r.bottom}, c},
            {{r.right - 1, r.top, r.right, r.bottom}, c}};
}

// a is taken by value, so b is appended to a copy that is returned.
std::vector<Paint> plus(std::vector<Paint> a, const std::vector<Paint>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<DrawCase> drawCases() {
    // box is used only by the expectations; the lambdas spell out the same rectangle themselves.
    const RECT box{2, 3, 9, 8};
    return {
        {"FillRect",
         [](HDC dc) {
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{2, 3, 9, 8};
             FillRect(dc, &r, red);
             DeleteObject(red);
         },
         {{box, kRed}}},
        {"FrameRect",
         [](HDC dc) {
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{2, 3, 9, 8};
             FrameRect(dc, &r, red);
             DeleteObject(red);
         },
         frame(box, kRed)},
        {"Rectangle: pen outline, brush inside",
         [](HDC dc) {
             Using brush(dc, CreateSolidBrush(kRed));
             // The DC's default pen, which GdiObjects expects to be BLACK_PEN, draws the black
             // frame.
             Rectangle(dc, 2, 3, 9, 8);
         },
         plus({{box, kRed}}, frame(box, kBlack))},
        {"Rectangle without a pen is short of the right and bottom edges",
         [](HDC dc) {
             Using brush(dc, CreateSolidBrush(kRed));
             SelectObject(dc, GetStockObject(NULL_PEN));
             // With NULL_PEN the fill covers columns 2..7 and rows 3..6, one short of the right
             // and bottom edges a pen would draw.
             Rectangle(dc, 2, 3, 9, 8);
         },
         {{{2, 3, 8, 7}, kRed}}},
        {"Rectangle with the hollow brush",
         [](HDC dc) {
             Using pen(dc, CreatePen(PS_SOLID, 1, kBlue));
             // NULL_BRUSH leaves the inside white, so only the blue pen outline is expected.
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             Rectangle(dc, 9, 8, 2, 3); // corners in any order
         },
         frame(box, kBlue)},
        {"LineTo leaves out the last point",
         [](HDC dc) {
             Using pen(dc, CreatePen(PS_SOLID, 1, kRed));
             MoveToEx(dc, 1, 2, nullptr);
             // Each LineTo paints from its start up to but not including its end: columns 1..6 of
             // row 2, then rows 2..5 of column 7, leaving (7, 6) white.
             LineTo(dc, 7, 2);
             LineTo(dc, 7, 6);
         },
         {{{1, 2, 7, 3}, kRed}, {{7, 2, 8, 6}, kRed}}},
        {"Polyline",
         [](HDC dc) {
             Using pen(dc, CreatePen(PS_SOLID, 1, kBlue));
             const POINT points[] = {{0, 0}, {0, 4}, {5, 4}};
             // Same rule per segment: column 0 rows 0..3, then row 4 columns 0..4; the final point
             // (5, 4) is left out.
             Polyline(dc, points, 3);
         },
         {{{0, 0, 1, 4}, kBlue}, {{0, 4, 5, 5}, kBlue}}},
        {"A wide pen is a square of its width along the line",
         [](HDC dc) {
             Using pen(dc, CreatePen(PS_SOLID, 3, kRed));
             MoveToEx(dc, 2, 5, nullptr);
             // A 3-pixel square is centred on each point from x 2 to 7, the end point 8 excluded,
             // which gives columns 1..8 and rows 4..6.
             LineTo(dc, 8, 5);
         },
         {{{1, 4, 9, 7}, kRed}}},
        {"The null pen draws no line",
         [](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             MoveToEx(dc, 0, 0, nullptr);
             LineTo(dc, 10, 0);
             SelectObject(dc, GetStockObject(BLACK_PEN));
         },
         {}},
        {"PatBlt copies the brush, inverts, blackens",
         [](HDC dc) {
             Using brush(dc, CreateSolidBrush(kRed));
             PatBlt(dc, 0, 0, 4, 4, PATCOPY);
             PatBlt(dc, 6, 0, 3, 2, BLACKNESS);
             // DSTINVERT turns the black top row white again, which the last expected paint
             // records.
             PatBlt(dc, 6, 0, 3, 1, DSTINVERT);
         },
         {{{0, 0, 4, 4}, kRed}, {{6, 0, 9, 2}, kBlack}, {{6, 0, 9, 1}, kWhite}}},
        {"IntersectClipRect limits every call",
         [](HDC dc) {
             // The two intersections narrow the clip to {3, 2, 6, 5}, so the 100 by 100 FillRect
             // paints only that.
             IntersectClipRect(dc, 3, 2, 7, 9);
             IntersectClipRect(dc, 0, 0, 6, 5);
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT all{0, 0, 100, 100};
             FillRect(dc, &all, red);
             DeleteObject(red);
             SetPixel(dc, 0, 0, kBlue); // outside: refused
             // A null region removes the clip, so the bottom-right pixel (15, 11) of the 16 by 12
             // canvas takes the blue.
             SelectClipRgn(dc, nullptr);
             SetPixel(dc, 15, 11, kBlue);
         },
         {{{3, 2, 6, 5}, kRed}, {{15, 11, 16, 12}, kBlue}}},
        {"A selected clip region is a copy",
         [](HDC dc) {
             HRGN region = CreateRectRgn(4, 4, 8, 6);
             SelectClipRgn(dc, region);
             // The region is deleted right after selection, yet the PatBlt over the whole canvas
             // must stay inside {4, 4, 8, 6}.
             DeleteObject(region);
             Using brush(dc, CreateSolidBrush(kBlue));
             PatBlt(dc, 0, 0, 16, 12, PATCOPY);
         },
         {{{4, 4, 8, 6}, kBlue}}},
        {"Drawing off the picture is clipped, not refused",
         [](HDC dc) {
             Using brush(dc, CreateSolidBrush(kRed));
             SelectObject(dc, GetStockObject(NULL_PEN));
             // The fill from -5 to 3 across and -5 to 2 down keeps only its visible part, columns
             // 0..2 and rows 0..1.
             Rectangle(dc, -5, -5, 4, 3);
             Using pen(dc, CreatePen(PS_SOLID, 1, kBlue));
             MoveToEx(dc, 12, 11, nullptr);
             // Only columns 12..15 of row 11 lie on the canvas.
             LineTo(dc, 40, 11);
         },
         {{{0, 0, 3, 2}, kRed}, {{12, 11, 16, 12}, kBlue}}},
    };
}

TEST(GdiDraw, ShapesLinesFillsAndClipsSetExactlyTheirPixels) {
    // Thirteen cases at two depths and two row orders make 52 canvases.
    for (WORD bits : {WORD(24), WORD(32)})
        for (LONG height : {12L, -12L}) // bottom-up and top-down
            for (const DrawCase& c : drawCases()) {
                // A fresh canvas per case keeps the selections and clips of one case out of the
                // next.
                Canvas canvas(16, height, bits);
                HBRUSH white = CreateSolidBrush(kWhite);
                const RECT all{0, 0, 16, 12};
                // The picture is filled white first, since expectPicture takes white as the colour
                // of every unpainted pixel.
                FillRect(canvas.dc, &all, white);
                DeleteObject(white);
                c.draw(canvas.dc);
                const std::string name = std::string(c.name) + " (" + std::to_string(bits) +
                                         "-bit, " + (height > 0 ? "bottom-up)" : "top-down)");
                expectPicture(canvas, c.expected, name.c_str());
            }
}

TEST(GdiDraw, EllipseStaysInItsBoxAndFillsItsMiddle) {
    Canvas canvas(20, 20, 32);
    Using brush(canvas.dc, CreateSolidBrush(kRed));
    Using pen(canvas.dc, CreatePen(PS_SOLID, 1, kBlue));
    // The outline's bounding box is expected at columns 2..17 and rows 4..13: as with Rectangle,
    // the right and bottom coordinates are excluded.
    ASSERT_TRUE(Ellipse(canvas.dc, 2, 4, 18, 14));
    const Box outline = canvas.find(kBlue);
    EXPECT_EQ(outline.left, 2);
    EXPECT_EQ(outline.top, 4);
    EXPECT_EQ(outline.right, 17);
    EXPECT_EQ(outline.bottom, 13);
    EXPECT_TRUE(canvas.is(10, 9, kRed));
    // The box corners lie outside the ellipse; the canvas is not painted first, so they are
    // expected to keep the black of the fresh bitmap.
    for (POINT corner : {POINT{2, 4}, POINT{17, 4}, POINT{2, 13}, POINT{17, 13}})
        EXPECT_TRUE(canvas.is(corner.x, corner.y, kBlack)) << corner.x << "," << corner.y;
}

TEST(GdiObjects, SelectionReturnsWhatWasThereAndDeletionWaitsForTheSurface) {
    Canvas canvas(8, 8);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
    ASSERT_TRUE(red && blue && font);
    // SelectObject returns what it replaced: a fresh DC holds the stock black pen and white brush.
    EXPECT_EQ(SelectObject(canvas.dc, red), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(canvas.dc, blue), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(SelectObject(canvas.dc, font)), DWORD(OBJ_FONT));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), red);
    EXPECT_EQ(GetObjectType(red), DWORD(OBJ_PEN));
    EXPECT_EQ(GetObjectType(canvas.dc), DWORD(OBJ_MEMDC));

    // Deleted while selected: the handle is dead at once, the pen draws on.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(GetObjectType(red), 0u);
    // Selecting the dead handle fails with null, yet the line drawn next must still be red.
    EXPECT_EQ(SelectObject(canvas.dc, red), nullptr);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 4, 0);
    EXPECT_TRUE(canvas.is(3, 0, kRed));
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN)); // frees the pen

    // Stock objects survive DeleteObject and stay usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));
    // The two stock font handles are expected to be one object, and an unknown index gives null.
    EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetStockObject(999), nullptr);
    EXPECT_FALSE(DeleteObject(canvas.dc)); // surfaces go with DeleteDC
    // Stock objects are reselected before blue and font are deleted, so neither is in the DC at
    // that point.
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiObjects, RefusesBadArguments) {
    Canvas canvas(8, 8);
    // A cosmetic pen wider than 1 is refused with or without a brush, while the geometric one of
    // width 3 is accepted.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, nullptr, 0, nullptr), nullptr);
    LOGBRUSH solid{BS_SOLID, kRed, 0};
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr), nullptr);
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, &solid, 0, nullptr);
    EXPECT_NE(wide, nullptr);
    DeleteObject(wide);
    // A brush style of 99 is expected to be rejected.
    LOGBRUSH pattern{99, kRed, 0};
    EXPECT_EQ(CreateBrushIndirect(&pattern), nullptr);
    EXPECT_FALSE(Polyline(canvas.dc, nullptr, 3));
    EXPECT_EQ(FillRect(canvas.dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(FillRect(canvas.dc, nullptr, nullptr), 0);
    const RECT r{0, 0, 2, 2};
    // The address of the Canvas object is passed where a DC handle belongs.
    EXPECT_EQ(FillRect(reinterpret_cast<HDC>(&canvas), &r, nullptr), 0); // not a DC
    EXPECT_EQ(GetClipBox(nullptr, nullptr), ERROR);
    // 42 is no stretch mode, so 0 comes back and the mode stays; a valid mode returns the previous
    // one, BLACKONWHITE on a fresh DC.
    EXPECT_EQ(SetStretchBltMode(canvas.dc, 42), 0);
    EXPECT_EQ(SetStretchBltMode(canvas.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(canvas.dc), HALFTONE);
}

TEST(GdiObjects, ClipBoxFollowsTheClip) {
    Canvas canvas(30, 20);
    RECT box{};
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    // Clipping to {5, 6, 50, 8} on a 30 by 20 surface leaves {5, 6, 30, 8}.
    EXPECT_EQ(IntersectClipRect(canvas.dc, 5, 6, 50, 8), SIMPLEREGION);
    GetClipBox(canvas.dc, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 6);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 8);
    // Rows 10..19 do not meet rows 6..7, so the clip becomes empty.
    EXPECT_EQ(IntersectClipRect(canvas.dc, 0, 10, 30, 20), NULLREGION);
    HRGN region = CreateRectRgn(1, 2, 3, 4);
    // Selecting a region replaces the empty clip.
    EXPECT_EQ(SelectClipRgn(canvas.dc, region), SIMPLEREGION);
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    DeleteObject(region);
    // After deletion the handle no longer answers as a region.
    EXPECT_EQ(GetRgnBox(region, &box), ERROR);
}

TEST(GdiDevice, ReportsADisplayThatStretchesDibs) {
    Canvas canvas(4, 4);
    // A memory DC is expected to report a 32-bit display that stretches DIBs and copies them to
    // the device, with a nonzero size; a null DC gives 0.
    EXPECT_EQ(GetDeviceCaps(canvas.dc, BITSPIXEL), 32);
    EXPECT_TRUE(GetDeviceCaps(canvas.dc, RASTERCAPS) & RC_STRETCHDIB);
    EXPECT_TRUE(GetDeviceCaps(canvas.dc, RASTERCAPS) & RC_DIBTODEV);
    EXPECT_GT(GetDeviceCaps(canvas.dc, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(canvas.dc, VERTRES), 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
    EXPECT_TRUE(GdiFlush());
}

} // namespace
