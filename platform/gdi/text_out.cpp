// Text output: lays a line of text out in the surface font around the
// reference point and sets the pixels its glyphs cover, clipped to the
// bitmap. Nothing outside the bitmap is ever touched.
#include "gdi_objects.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>

using namespace kvgdi;

namespace {

// 8-bit text is in the process locale's character set; bytes it cannot
// decode are drawn as '?'.
std::u32string fromAnsi(const char* text, int length) {
    std::u32string out;
    std::mbstate_t state{};
    int i = 0;
    while (i < length) {
        wchar_t wc = 0;
        const size_t used = std::mbrtowc(&wc, text + i, size_t(length - i), &state);
        if (used == size_t(-1) || used == size_t(-2)) {
            out.push_back(U'?');
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        out.push_back(char32_t(wc));
        i += used == 0 ? 1 : int(used);
    }
    return out;
}

std::u32string fromWide(const wchar_t* text, int length) {
    std::u32string out;
    for (int i = 0; i < length; ++i)
        out.push_back(char32_t(text[i]));
    return out;
}

long textWidth(const Font& font, const std::u32string& text) {
    long width = 0;
    for (char32_t c : text)
        width += font.glyph(c).advance;
    return width;
}

class Painter {
public:
    explicit Painter(const Bitmap& b) : bitmap_(b), bytes_(b.header.biBitCount / 8) {}

    // x, y are picture coordinates (y down from the top as displayed).
    void set(long x, long y, COLORREF colour) const {
        if (x < 0 || y < 0 || x >= bitmap_.width || y >= bitmap_.rows) return;
        BYTE* pixel = bitmap_.displayRow(LONG(y)) + x * bytes_;
        pixel[0] = GetBValue(colour);
        pixel[1] = GetGValue(colour);
        pixel[2] = GetRValue(colour);
    }

    void fill(long left, long top, long right, long bottom, COLORREF colour) const {
        left = std::max(left, 0L);
        top = std::max(top, 0L);
        right = std::min(right, long(bitmap_.width));
        bottom = std::min(bottom, long(bitmap_.rows));
        for (long y = top; y < bottom; ++y)
            for (long x = left; x < right; ++x)
                set(x, y, colour);
    }

    void glyph(const GlyphMask& mask, long penX, long baseline, COLORREF colour) const {
        for (int row = 0; row < mask.rows; ++row) {
            const uint8_t* bits = mask.bits + row * mask.pitch;
            const long y = baseline - mask.top + row;
            for (int column = 0; column < mask.width; ++column)
                if (bits[column >> 3] & (0x80u >> (column & 7)))
                    set(penX + mask.left + column, y, colour);
        }
    }

private:
    const Bitmap& bitmap_;
    const int bytes_;
};

BOOL drawText(HDC dc, long x, long y, const std::u32string& text) {
    std::lock_guard guard(gdiLock());
    const Surface* surface = surfaceOf(dc);
    if (!surface) return FALSE;
    // The screen and the stock bitmap have no pixels to draw on.
    if (!surface->bitmap) return TRUE;
    const Font& font = surface->font;
    const long width = textWidth(font, text);
    long left = x;
    switch (surface->align & TA_CENTER) {
    case TA_CENTER:
        left = x - width / 2;
        break;
    case TA_RIGHT:
        left = x - width;
        break;
    }
    long baseline = y + font.ascent();
    switch (surface->align & TA_BASELINE) {
    case TA_BASELINE:
        baseline = y;
        break;
    case TA_BOTTOM:
        baseline = y - font.descent();
        break;
    }
    const Painter painter(*surface->bitmap);
    if (surface->backMode == OPAQUE)
        painter.fill(left, baseline - font.ascent(), left + width, baseline + font.descent(),
                     surface->backColour);
    long pen = left;
    for (char32_t c : text) {
        const GlyphMask mask = font.glyph(c);
        painter.glyph(mask, pen, baseline, surface->textColour);
        pen += mask.advance;
    }
    return TRUE;
}

BOOL measureText(HDC dc, const std::u32string& text, LPSIZE size) {
    std::lock_guard guard(gdiLock());
    const Surface* surface = surfaceOf(dc);
    if (!surface) return FALSE;
    size->cx = LONG(std::min(textWidth(surface->font, text), long(INT_MAX)));
    size->cy = surface->font.ascent() + surface->font.descent();
    return TRUE;
}

} // namespace

extern "C" {

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return drawText(dc, x, y, fromAnsi(text, length));
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return drawText(dc, x, y, fromWide(text, length));
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
    if (length < 0 || (length > 0 && !text) || !size) return FALSE;
    return measureText(dc, fromAnsi(text, length), size);
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size) {
    if (length < 0 || (length > 0 && !text) || !size) return FALSE;
    return measureText(dc, fromWide(text, length), size);
}

} // extern "C"
