// Text output: where the ink lands for each alignment and row order, what a
// transparent or opaque background does to the rest of the picture, the
// font fallback, and clipping at the bitmap's edges.
#include "gdi_canvas.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pure red; in memory its bytes are 0, 0, 255.
const COLORREF kRed = RGB(255, 0, 0);

// Fills every byte (padding included) with a pattern that never forms red.
void paintPattern(Canvas& c) {
    // Each byte gets 16 + (i * 7) % 200, between 16 and 215, so no byte is 0 or 255 and no pixel
    // can read as the red ink or a pure blue background.
    for (size_t i = 0; i < c.size(); ++i)
        c.pixels[i] = BYTE(16 + (i * 7) % 200);
}

// Red text on a transparent background, with the reference point at the top centre of the text.
void useCaptionStyle(HDC dc) {
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
}

class ScopedFontChoice {
public:
    explicit ScopedFontChoice(const char* value) {
        // The old value is copied into a string before setenv, which may overwrite the memory
        // getenv returned.
        if (const char* old = std::getenv("KELVANE_GDI_FONT")) saved_ = old, had_ = true;
        setenv("KELVANE_GDI_FONT", value, 1);
    }
    // Puts the variable back as it was, or removes it, so later tests see the environment
    // unchanged.
    ~ScopedFontChoice() {
        if (had_)
            setenv("KELVANE_GDI_FONT", saved_.c_str(), 1);
        else
            unsetenv("KELVANE_GDI_FONT");
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(GdiText, CaptionHangsBelowTheReferencePointCentredOnIt) {
    // Same picture position for both row orders; bottom-up puts it at the end of memory.
    for (LONG height : {120, -120}) {
        Canvas canvas(200, height);
        useCaptionStyle(canvas.dc);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "1 Overlay text here", 19, &extent));
        ASSERT_TRUE(canvas.text(100, 10, "1 Overlay text here"));
        const Box ink = canvas.find(kRed);
        ASSERT_FALSE(ink.empty()) << height;
        EXPECT_GE(ink.top, 10) << height;
        // The ink starts at or below y 10, but within the upper half of the text height.
        EXPECT_LE(ink.top, 10 + extent.cy / 2) << height;
        EXPECT_LT(ink.bottom, 10 + extent.cy) << height;
        EXPECT_NEAR(ink.centreX(), 100, 3) << height;
        // The inked width, counted inclusively, must be within 4 of the measured advance.
        EXPECT_NEAR(ink.right - ink.left + 1, extent.cx, 4) << height;

        // Byte offset of the first inked pixel: with a 600-byte stride, picture row 10 is memory
        // row 109 bottom-up, about 65400 of 72000 bytes, and memory row 10 top-down, about 6000.
        const long firstByte = canvas.at(ink.left, ink.top) - canvas.pixels;
        if (height > 0)
            EXPECT_GT(firstByte, long(canvas.size() * 3 / 4)) << "near the end of the buffer";
        else
            EXPECT_LT(firstByte, long(canvas.size() / 4)) << "near the start of the buffer";
    }
}

TEST(GdiText, AlignmentPlacesTheReferencePoint) {
    struct Case {
        UINT align;
        const char* what;
    } cases[] = {{TA_LEFT | TA_TOP, "left top"},
                 {TA_CENTER | TA_TOP, "centre top"},
                 {TA_RIGHT | TA_TOP, "right top"},
                 {TA_LEFT | TA_BOTTOM, "left bottom"},
                 {TA_LEFT | TA_BASELINE, "left baseline"}};
    for (const Case& c : cases) {
        Canvas canvas(200, -80);
        SetTextColor(canvas.dc, kRed);
        SetBkMode(canvas.dc, TRANSPARENT);
        // SetTextAlign returns the previous setting, which on a fresh DC is TA_LEFT | TA_TOP.
        EXPECT_EQ(SetTextAlign(canvas.dc, c.align), UINT(TA_LEFT | TA_TOP)) << "the default";
        SIZE extent{};
        GetTextExtentPoint32A(canvas.dc, "Hxh", 3, &extent);
        ASSERT_TRUE(canvas.text(100, 40, "Hxh"));
        const Box ink = canvas.find(kRed);
        ASSERT_FALSE(ink.empty()) << c.what;
        // TA_CENTER contains the TA_RIGHT bit, so masking with it keeps exactly the horizontal
        // choice; masking with TA_BASELINE does the same for the vertical one.
        switch (c.align & TA_CENTER) {
        case TA_LEFT:
            EXPECT_NEAR(ink.left, 100, 2) << c.what;
            break;
        case TA_CENTER:
            EXPECT_NEAR(ink.centreX(), 100, 2) << c.what;
            break;
        case TA_RIGHT:
            // Right alignment ends the text at x 100, so the last inked column is about 99.
            EXPECT_NEAR(ink.right, 99, 2) << c.what;
            break;
        }
        switch (c.align & TA_BASELINE) {
        case TA_TOP:
            EXPECT_GE(ink.top, 40) << c.what;
            break;
        case TA_BOTTOM:
            // Bottom alignment puts all ink above row 40.
            EXPECT_LT(ink.bottom, 40) << c.what;
            break;
        case TA_BASELINE: // "H" and "x" stand on the baseline
            EXPECT_LT(ink.top, 40) << c.what;
            EXPECT_LE(ink.bottom, 40) << c.what;
            break;
        }
    }
}

TEST(GdiText, TransparentBackgroundTouchesOnlyInk) {
    for (WORD bits : {24, 32}) {
        Canvas canvas(61, 40, bits); // 61 pixels: 24-bit rows carry padding
        paintPattern(canvas);
        const std::vector<BYTE> before(canvas.pixels, canvas.pixels + canvas.size());
        useCaptionStyle(canvas.dc);
        ASSERT_TRUE(canvas.text(30, 5, "W8 g"));
        int inked = 0;
        for (size_t i = 0; i < canvas.size(); ++i) {
            if (canvas.pixels[i] == before[i]) continue;
            // offset is the byte's place in its row; 61 pixels at 24 bits fill 183 of 184 bytes,
            // so offset 183 is padding, while 32-bit rows have none.
            const size_t offset = i % canvas.stride;
            ASSERT_LT(offset, size_t(61 * bits / 8)) << "padding changed";
            // Rounds down to the pixel's first byte: at 24 bits, i = 284 is offset 100 of row 1
            // and belongs to the pixel starting at 184 + 99.
            const size_t pixel = offset / (bits / 8) * (bits / 8) + (i - offset);
            const BYTE* p = canvas.pixels + pixel;
            // A transparent background with no blending means each changed pixel must be exactly
            // the text colour.
            ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 255) << "only text colour appears";
            if (bits == 32) {
                ASSERT_EQ(p[3], before[pixel + 3]) << "alpha untouched";
            }
            // inked counts changed bytes, not pixels.
            ++inked;
        }
        EXPECT_GT(inked, 10) << bits;
    }
}

TEST(GdiText, OpaqueBackgroundFillsTheTextCell) {
    Canvas canvas(100, 40);
    paintPattern(canvas);
    SetTextColor(canvas.dc, kRed);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    SIZE extent{};
    GetTextExtentPoint32A(canvas.dc, "Opaque", 6, &extent);
    ASSERT_TRUE(canvas.text(10, 5, "Opaque")); // OPAQUE, TA_LEFT|TA_TOP: the defaults
    for (long y = 0; y < canvas.rows(); ++y)
        for (long x = 0; x < canvas.width(); ++x) {
            // The text cell spans extent.cx by extent.cy from (10, 5); inside it each pixel is red
            // ink or blue background, outside none is, since the pattern never forms either
            // colour.
            const bool inCell = x >= 10 && x < 10 + extent.cx && y >= 5 && y < 5 + extent.cy;
            const bool painted = canvas.is(x, y, kRed) || canvas.is(x, y, RGB(0, 0, 255));
            ASSERT_EQ(painted, inCell) << x << "," << y;
        }
}

TEST(GdiText, FallsBackToTheBuiltInFont) {
    SIZE outline{};
    {
        Canvas canvas(10, 10);
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "AB", 2, &outline));
    }
    // A builtin choice and a path to a missing file are both expected to end up with the built-in
    // font.
    for (const char* choice : {"builtin", "/nonexistent/font.ttf"}) {
        ScopedFontChoice font(choice);
        Canvas canvas(40, -20);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "AB", 2, &extent));
        EXPECT_EQ(extent.cx, 12) << choice << ": two 6-pixel cells";
        EXPECT_EQ(extent.cy, 10) << choice;
        useCaptionStyle(canvas.dc);
        ASSERT_TRUE(canvas.text(20, 2, "AB"));
        const Box ink = canvas.find(kRed);
        // With reference y 2 and TA_TOP the capitals span rows 3..9 of the 10-row cell.
        EXPECT_EQ(ink.top, 3) << choice << ": one blank row above the capitals";
        EXPECT_EQ(ink.bottom, 9) << choice;
        EXPECT_NEAR(ink.centreX(), 19, 1) << choice;
    }
    // fonts-dejavu-core is a dependency: the default is an outline font.
    EXPECT_GE(outline.cy, 13);
}

TEST(GdiText, ClipsAtEveryEdge) {
    struct Case {
        int x, y;
    } cases[] = {{-4, 2},  {4, -6},      {9, 3},       {3, 8},
                 {-1, -1}, {INT_MAX, 0}, {0, INT_MIN}, {INT_MIN, INT_MAX}};
    // Three alignments, eight positions including the int extremes, and both row orders make 48
    // canvases.
    for (UINT align : {UINT(TA_LEFT | TA_TOP), UINT(TA_CENTER | TA_BASELINE), UINT(TA_RIGHT)})
        for (const Case& c : cases)
            for (LONG height : {9, -9}) {
                Canvas canvas(11, height); // 33 bytes of pixels, 3 of padding per row
                paintPattern(canvas);
                const std::vector<BYTE> before(canvas.pixels, canvas.pixels + canvas.size());
                // The background mode stays OPAQUE, so the filled text cell must be clipped as
                // well as the glyphs.
                SetTextColor(canvas.dc, kRed);
                SetTextAlign(canvas.dc, align);
                // Drawing wholly or partly off the bitmap is expected to succeed.
                ASSERT_TRUE(canvas.text(c.x, c.y, "Wg|"));
                for (size_t i = 0; i < canvas.size(); ++i)
                    if (i % canvas.stride >= 33) {
                        ASSERT_EQ(canvas.pixels[i], before[i]);
                    }
            }
}

TEST(GdiText, TextOfAnyKindIsDrawnOrRefusedSafely) {
    Canvas canvas(120, 30);
    useCaptionStyle(canvas.dc);
    // A negative count and a null string with a count are refused; a null string with count 0
    // succeeds and draws nothing.
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, "x", -1));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, nullptr, 3));
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, nullptr, 0));
    EXPECT_TRUE(canvas.find(kRed).empty());
    const char bytes[] = {'\xff', '\x80', 'a', '\0', 'b'}; // undecodable and embedded zero
    // Bytes that decode to no text, plus an embedded zero, must still produce some ink.
    EXPECT_TRUE(TextOutA(canvas.dc, 60, 2, bytes, 5));
    EXPECT_FALSE(canvas.find(kRed).empty());
    // Accented letters and a character beyond the basic plane are expected to draw without
    // failing.
    EXPECT_TRUE(TextOutW(canvas.dc, 60, 15, L"\u00e9t\u00e9 \U0001F600", 5));
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, L"", 0, &extent));
    EXPECT_EQ(extent.cx, 0);
    // A null size pointer is refused.
    EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc, "x", 1, nullptr));
    // A surface without a bitmap of its own draws nowhere, successfully.
    HDC bare = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(TextOutA(bare, 0, 0, "x", 1));
    DeleteDC(bare);
}

} // namespace
