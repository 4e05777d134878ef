// Block transfers: DIBs of both row orders and depths into memory surfaces,
// 1:1, stretched, mirrored, in bands, and between surfaces.
#include "gdi_canvas.h"

#include <string>
#include <vector>

namespace {

// The colour of source pixel (x, y) of the picture as displayed.
COLORREF sourceColour(long x, long y) {
    // Red grows by 30 per column and green by 50 per row, so within the 6 by 4 test picture each
    // pixel has its own colour and none can equal kUntouched, whose red is 1; e.g. pixel (2, 1) is
    // RGB(80, 90, 179).
    return RGB(20 + x * 30, 40 + y * 50, 200 - x * 10 - y);
}

// A caller's DIB of the test picture, in either row order and depth.
struct Dib {
    // A positive height gives a bottom-up DIB and a negative one a top-down DIB, as in the header.
    Dib(LONG width, LONG height, WORD bits) : info(dibHeader(width, height, bits)) {
        const LONG rows = height < 0 ? -height : height;
        // Rows are padded to a multiple of four bytes: 6 pixels at 24 bits are 18 bytes, rounded
        // up to 20; at 32 bits the 24 bytes need no padding.
        const LONG stride = (width * bits / 8 + 3) & ~3;
        // In 32-bit rows the fourth byte of each pixel also keeps 0xEE, as only three bytes per
        // pixel are written below.
        pixels.assign(size_t(stride) * rows, 0xEE); // padding stays visible
        for (LONG y = 0; y < rows; ++y)
            for (LONG x = 0; x < width; ++x) {
                // Picture row y sits at memory row rows - 1 - y in a bottom-up DIB, so row 0 of a
                // 4-row picture is stored last; bytes go blue, green, red.
                BYTE* p = pixels.data() + (height > 0 ? rows - 1 - y : y) * stride + x * bits / 8;
                const COLORREF c = sourceColour(x, y);
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
    }
    BITMAPINFO info;
    std::vector<BYTE> pixels;
};

// Background of every destination; expectCopy reads it as nothing copied here.
const COLORREF kUntouched = RGB(1, 2, 3);

void clear(Canvas& canvas) {
    // Repaints the whole canvas so each blit is judged on its own rather than over an earlier
    // result.
    HBRUSH fill = CreateSolidBrush(kUntouched);
    const RECT all{0, 0, canvas.width(), canvas.rows()};
    FillRect(canvas.dc, &all, fill);
    DeleteObject(fill);
}

// Checks that destination (x, y) shows source pixel map(x, y), or stays
// untouched where map gives a negative x.
template <typename Map> void expectCopy(const Canvas& canvas, Map map, const std::string& name) {
    // Every pixel is checked, but only the first three mismatches are reported.
    int wrong = 0;
    for (long y = 0; y < canvas.rows(); ++y)
        for (long x = 0; x < canvas.width(); ++x) {
            const POINT s = map(LONG(x), LONG(y));
            const COLORREF want = s.x < 0 ? kUntouched : sourceColour(s.x, s.y);
            if (!canvas.is(x, y, want) && ++wrong <= 3)
                ADD_FAILURE() << name << ": destination " << x << "," << y << " should show "
                              << (s.x < 0 ? std::string("nothing")
                                          : std::to_string(s.x) + "," + std::to_string(s.y));
        }
}

// One source or destination layout; kFormats holds all four pairings of depth and row order, so
// the first test runs 16 combinations.
struct Format {
    WORD bits;
    bool bottomUp;
    std::string name() const {
        return std::to_string(bits) + (bottomUp ? "-bit bottom-up" : "-bit top-down");
    }
};
const Format kFormats[] = {{24, true}, {24, false}, {32, true}, {32, false}};

TEST(GdiBlit, StretchDIBitsCopiesStretchesAndMirrors) {
    for (const Format& src : kFormats)
        for (const Format& dst : kFormats) {
            // The sign of the height carries the row order into both the DIB and the canvas.
            const Dib dib(6, src.bottomUp ? 4 : -4, src.bits);
            const std::string name = src.name() + " into " + dst.name();
            Canvas canvas(14, dst.bottomUp ? 10 : -10, dst.bits);

            clear(canvas); // 1:1 at an offset
            // StretchDIBits is expected to return the 4 scan lines it copied; the 14 by 10 canvas
            // leaves an untouched border around the 6 by 4 copy placed at (3, 2).
            EXPECT_EQ(StretchDIBits(canvas.dc, 3, 2, 6, 4, 0, 0, 6, 4, dib.pixels.data(), &dib.info,
                                    DIB_RGB_COLORS, SRCCOPY),
                      4);
            expectCopy(
                canvas,
                [](LONG x, LONG y) {
                    // Destination (3, 2) shows source (0, 0); everything outside columns 3..8 and
                    // rows 2..5 must stay kUntouched.
                    return x >= 3 && x < 9 && y >= 2 && y < 6 ? POINT{x - 3, y - 2} : POINT{-1, 0};
                },
                name + ", 1:1");

            clear(canvas); // twice the size
            StretchDIBits(canvas.dc, 0, 0, 12, 8, 0, 0, 6, 4, dib.pixels.data(), &dib.info,
                          DIB_RGB_COLORS, SRCCOPY);
            expectCopy(
                canvas,
                [](LONG x, LONG y) {
                    // Each source pixel covers a 2 by 2 block: destination (7, 5) shows source (3,
                    // 2); columns 12, 13 and rows 8, 9 stay untouched.
                    return x < 12 && y < 8 ? POINT{x / 2, y / 2} : POINT{-1, 0};
                },
                name + ", doubled");

            clear(canvas); // a negative width mirrors left to right
            // Starting at x 6 with width -6 covers columns 0..5 from right to left.
            StretchDIBits(canvas.dc, 6, 0, -6, 4, 0, 0, 6, 4, dib.pixels.data(), &dib.info,
                          DIB_RGB_COLORS, SRCCOPY);
            expectCopy(
                canvas,
                [](LONG x, LONG y) {
                    // Destination column 0 shows source column 5, and column 5 shows source column
                    // 0.
                    return x < 6 && y < 4 ? POINT{5 - x, y} : POINT{-1, 0};
                },
                name + ", mirrored");
        }
}

TEST(GdiBlit, SourceRowsCountFromTheDibOrigin) {
    // A bottom-up DIB's origin is its bottom row, a top-down one's its top.
    for (const Format& src : kFormats) {
        const Dib dib(6, src.bottomUp ? 4 : -4, src.bits);
        Canvas canvas(8, 8, 32);
        clear(canvas);
        // Copies the 2 by 1 source area at (1, 0) to the top-left of the canvas; the source y of 0
        // is counted from the DIB origin, not from the picture's top.
        StretchDIBits(canvas.dc, 0, 0, 2, 1, 1, 0, 2, 1, dib.pixels.data(), &dib.info,
                      DIB_RGB_COLORS, SRCCOPY);
        // In the 4-row bottom-up DIB the origin row is picture row 3, its bottom; in the top-down
        // one it is row 0.
        const LONG row = src.bottomUp ? 3 : 0;
        expectCopy(
            canvas,
            [row](LONG x, LONG y) {
                return y == 0 && x < 2 ? POINT{x + 1, row} : POINT{-1, 0};
            },
            src.name() + ", one row at the origin");
    }
}

TEST(GdiBlit, SetDIBitsToDeviceDrawsTheRowsOfItsBand) {
    for (const Format& src : kFormats) {
        const Dib dib(6, src.bottomUp ? 4 : -4, src.bits);
        // Same stride formula as Dib, so advancing the bits by stride bytes reaches memory row 1.
        const LONG stride = (6 * src.bits / 8 + 3) & ~3;
        Canvas canvas(8, 6, 24);
        clear(canvas);
        // Whole picture at (1, 1).
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 1, 1, 6, 4, 0, 0, 0, 4, dib.pixels.data(), &dib.info,
                                    DIB_RGB_COLORS),
                  4);
        // The picture lands one pixel right and down: destination (1, 1) shows source (0, 0).
        expectCopy(
            canvas,
            [](LONG x, LONG y) {
                return x >= 1 && x < 7 && y >= 1 && y < 5 ? POINT{x - 1, y - 1} : POINT{-1, 0};
            },
            src.name() + ", whole");
        // A band of two DIB rows starting at row 1 of the DIB (memory order).
        clear(canvas);
        // Bits advanced by one stride with start scan 1 and 2 lines hand over memory rows 1 and 2;
        // each is drawn at its own picture row.
        SetDIBitsToDevice(canvas.dc, 0, 0, 6, 4, 0, 0, 1, 2, dib.pixels.data() + stride, &dib.info,
                          DIB_RGB_COLORS);
        // DIB rows 1 and 2 are picture rows 2 and 1 (bottom-up) or 1 and 2.
        expectCopy(
            canvas,
            [](LONG x, LONG y) {
                // Either way destination row y shows picture row y, so one map serves both orders:
                // bottom-up memory row 1 is picture row 2 and is drawn at y 2.
                return x < 6 && (y == 1 || y == 2) ? POINT{x, y} : POINT{-1, 0};
            },
            src.name() + ", band");
    }
}

TEST(GdiBlit, BitBltAndStretchBltBetweenSurfaces) {
    // A top-down 32-bit picture copied onto a same-sized canvas serves as the source surface for
    // the DC-to-DC calls.
    const Dib dib(6, -4, 32);
    Canvas source(6, -4, 32);
    SetDIBitsToDevice(source.dc, 0, 0, 6, 4, 0, 0, 0, 4, dib.pixels.data(), &dib.info,
                      DIB_RGB_COLORS);
    Canvas canvas(10, 8, 24);
    clear(canvas);
    ASSERT_TRUE(BitBlt(canvas.dc, 4, 4, 3, 2, source.dc, 2, 1, SRCCOPY));
    expectCopy(
        canvas,
        [](LONG x, LONG y) {
            // Source origin (2, 1) lands at (4, 4), so destination (x, y) shows source (x - 2, y -
            // 3); e.g. (6, 5) shows (4, 2).
            return x >= 4 && x < 7 && y >= 4 && y < 6 ? POINT{x - 2, y - 3} : POINT{-1, 0};
        },
        "BitBlt");

    clear(canvas); // halving keeps the source pixel under each destination centre
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 3, 2, source.dc, 0, 0, 6, 4, SRCCOPY));
    expectCopy(
        canvas,
        [](LONG x, LONG y) {
            // Destination pixel x has its centre at x + 0.5, which scales to source 2x + 1:
            // destination (2, 1) shows source (5, 3).
            return x < 3 && y < 2 ? POINT{2 * x + 1, 2 * y + 1} : POINT{-1, 0};
        },
        "StretchBlt halved");

    // SRCINVERT twice gives back what was there.
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 3, 2, source.dc, 0, 0, SRCINVERT));
    // XOR with the same source area twice cancels, so the halved picture is expected unchanged.
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 3, 2, source.dc, 0, 0, SRCINVERT));
    expectCopy(
        canvas,
        [](LONG x, LONG y) {
            return x < 3 && y < 2 ? POINT{2 * x + 1, 2 * y + 1} : POINT{-1, 0};
        },
        "SRCINVERT twice");

    // Within one surface, overlapping areas copy what was there before.
    ASSERT_TRUE(BitBlt(source.dc, 1, 0, 5, 4, source.dc, 0, 0, SRCCOPY));
    // Had the copy run left to right over the overlap, column 0 would smear along the row; instead
    // each column must show its left neighbour's former colour, e.g. x 3 shows old x 2.
    for (long x = 1; x < 6; ++x)
        EXPECT_TRUE(source.is(x, 2, sourceColour(x - 1, 2))) << x;
}

TEST(GdiBlit, RefusesWhatItCannotRead) {
    Canvas canvas(4, 4);
    Dib dib(2, 2, 24);
    const void* bits = dib.pixels.data();
    // A null bits pointer, an unknown raster operation and a null DC are each expected to yield 0
    // scan lines; colour use 0 is DIB_RGB_COLORS.
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &dib.info, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &dib.info, 0, 0x123456), 0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, bits, &dib.info, 0, SRCCOPY), 0);
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has a single element type.
    for (auto spoil :
         {+[](BITMAPINFOHEADER& h) { h.biBitCount = 8; },
          +[](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; },
          +[](BITMAPINFOHEADER& h) { h.biWidth = 0; }, +[](BITMAPINFOHEADER& h) { h.biHeight = 0; },
          +[](BITMAPINFOHEADER& h) { h.biSize = 12; }}) {
        // A fresh DIB per case keeps each spoilt header field the only fault in its call.
        Dib bad(2, 2, 24);
        spoil(bad.info.bmiHeader);
        EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 2, 0, 0, 2, 2, bad.pixels.data(), &bad.info,
                                DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 2, 2, 0, 0, 0, 2, bad.pixels.data(), &bad.info,
                                    DIB_RGB_COLORS),
                  0);
    }
    // A band that starts past the picture.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 2, 2, 0, 0, 5, 1, bits, &dib.info, DIB_RGB_COLORS),
              0);
}

} // namespace
