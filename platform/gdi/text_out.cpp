// Text output: lays text out in the surface's font around a reference point
// (TextOut) or in a rectangle (DrawText) and sets the pixels its glyphs
// cover, clipped like every other drawing call.
#include "canvas.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>
#include <vector>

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
        // The conversion state carries over between calls, so multibyte sequences in a stateful
        // encoding decode correctly.
        const size_t used = std::mbrtowc(&wc, text + i, size_t(length - i), &state);
        // Invalid (-1) or truncated (-2) input yields one '?' per skipped byte, after which the
        // state is reset and decoding retries from the next byte.
        if (used == size_t(-1) || used == size_t(-2)) {
            out.push_back(U'?');
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        out.push_back(char32_t(wc));
        // A return of 0 means a zero character was decoded; stepping one byte keeps embedded zeros
        // from looping forever.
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

// One line with its left edge at `left` and its baseline at `baseline`.
void drawLine(const Surface& s, const Canvas& canvas, long left, long baseline,
              const std::u32string& text) {
    const Font& font = s.currentFont();
    // The background spans from ascent above to descent below the baseline, across the summed
    // advance widths.
    if (s.backMode == OPAQUE)
        canvas.fill(RECT{LONG(left), LONG(baseline - font.ascent()),
                         LONG(left + textWidth(font, text)), LONG(baseline + font.descent())},
                    s.backColour);
    long pen = left;
    for (char32_t c : text) {
        const GlyphMask mask = font.glyph(c);
        for (int row = 0; row < mask.rows; ++row) {
            // Rows lie pitch bytes apart, and each byte's high bit is the leftmost pixel: column
            // 10 tests byte 1 against 0x20.
            const uint8_t* bits = mask.bits + row * mask.pitch;
            // top is the distance from the baseline up to the first row of the mask.
            const long y = baseline - mask.top + row;
            for (int column = 0; column < mask.width; ++column)
                if (bits[column >> 3] & (0x80u >> (column & 7)))
                    canvas.set(pen + mask.left + column, y, s.textColour);
        }
        pen += mask.advance;
    }
}

BOOL textOut(HDC dc, long x, long y, const std::u32string& text) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        const Font& font = s.currentFont();
        const long width = textWidth(font, text);
        long left = x;
        // TA_CENTER includes the TA_RIGHT bit, so this mask separates left, right and centre;
        // width 40 at x 100 gives left 80 when centred and 60 when right-aligned.
        switch (s.align & TA_CENTER) {
        case TA_CENTER:
            left = x - width / 2;
            break;
        case TA_RIGHT:
            left = x - width;
            break;
        }
        // By default y is the top of the cell, so the baseline sits one ascent below it.
        long baseline = y + font.ascent();
        switch (s.align & TA_BASELINE) {
        case TA_BASELINE:
            baseline = y;
            break;
        case TA_BOTTOM:
            baseline = y - font.descent();
            break;
        }
        drawLine(s, canvas, left, baseline, text);
        return TRUE;
    });
}

BOOL measureText(HDC dc, const std::u32string& text, LPSIZE size) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas&) {
        const Font& font = s.currentFont();
        // The width sum is a long and is clamped to fit the LONG result.
        size->cx = LONG(std::min(textWidth(font, text), long(INT_MAX)));
        // The height is always the full cell, even for empty text.
        size->cy = font.ascent() + font.descent();
        return TRUE;
    });
}

// "&x" shows as x and "&&" as "&" unless DT_NOPREFIX.
std::u32string withoutPrefixes(const std::u32string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An ampersand is dropped and the character after it is kept as it is, so "&&" gives "&";
        // a trailing lone "&" is kept.
        if (text[i] == U'&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

// Lines at hard breaks, and with DT_WORDBREAK also at spaces where a line
// would grow past `width`.
std::vector<std::u32string> breakLines(const Font& font, const std::u32string& text, UINT format,
                                       long width) {
    std::vector<std::u32string> lines;
    // Single-line text is returned whole, with any newlines left in it.
    if (format & DT_SINGLELINE) return {text};
    size_t start = 0;
    // Using <= means a trailing newline produces a final empty line, and empty text produces
    // exactly one empty line.
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == U'\r') line.pop_back();
        while ((format & DT_WORDBREAK) && textWidth(font, line) > width) {
            // The search walks leftward to the last space whose prefix fits; a single word wider
            // than the rectangle stays whole and overflows.
            size_t cut = line.rfind(U' ');
            while (cut != std::u32string::npos && cut > 0 &&
                   textWidth(font, line.substr(0, cut)) > width)
                cut = line.rfind(U' ', cut - 1);
            if (cut == std::u32string::npos || cut == 0) break; // one long word
            lines.push_back(line.substr(0, cut));
            // The space at the cut is dropped and is not carried into the next line.
            line.erase(0, cut + 1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

int drawText(HDC dc, std::u32string text, LPRECT rect, UINT format) {
    return drawOn(dc, 0, [&](Surface& s, const Canvas& canvas) {
        const Font& font = s.currentFont();
        // Prefixes are stripped before line breaking, so measured widths match the drawn text.
        if (!(format & DT_NOPREFIX)) text = withoutPrefixes(text);
        const long lineHeight = font.ascent() + font.descent();
        const std::vector<std::u32string> lines =
            breakLines(font, text, format, rect->right - rect->left);
        long widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, textWidth(font, line));
        const long height = lineHeight * long(lines.size());
        if (format & DT_CALCRECT) {
            // DT_CALCRECT only resizes the rectangle: three lines with ascent 12 and descent 4
            // make it 48 tall.
            rect->right = LONG(rect->left + widest);
            rect->bottom = LONG(rect->top + height);
            return int(height);
        }
        long top = rect->top;
        if (format & DT_SINGLELINE) {
            // Vertical placement applies only to single-line text; a 100-pixel rectangle with a
            // 16-pixel line and DT_VCENTER starts at top + 42.
            if (format & DT_BOTTOM)
                top = rect->bottom - height;
            else if (format & DT_VCENTER)
                top = rect->top + (rect->bottom - rect->top - height) / 2;
        }
        // Text outside the rectangle is cut off unless DT_NOCLIP.
        const Canvas* target = &canvas;
        std::optional<Canvas> inRect;
        if (!(format & DT_NOCLIP)) {
            // The clip is narrowed to the rectangle only while the Canvas is built, then the
            // surface's own clip is put back.
            const std::optional<RECT> saved = s.clip;
            s.clip = saved ? intersect(*saved, *rect) : *rect;
            inRect.emplace(s);
            s.clip = saved;
            target = &*inRect;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const long width = textWidth(font, lines[i]);
            long left = rect->left;
            if (format & DT_CENTER)
                left = rect->left + (rect->right - rect->left - width) / 2;
            else if (format & DT_RIGHT)
                left = rect->right - width;
            // Each baseline sits one ascent below the top of its line.
            drawLine(s, *target, left, top + long(i) * lineHeight + font.ascent(), lines[i]);
        }
        // The height drawn, or with DT_VCENTER / DT_BOTTOM the offset from the
        // top of the rectangle to the bottom of the text.
        return int((format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE)
                       ? top + height - rect->top
                       : height);
    });
}

// Length -1: the text runs to its terminating zero.
template <typename Char> bool measure(const Char* text, int& length) {
    // Null text is accepted only with a length of 0.
    if (!text) return length == 0;
    // A negative length means the text is zero-terminated, so it is counted here.
    if (length < 0) length = int(std::char_traits<Char>::length(text));
    return true;
}

} // namespace

extern "C" {

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    // TextOut has no -1 form, so a negative length fails; null text with length 0 draws nothing.
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return textOut(dc, x, y, fromAnsi(text, length));
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return textOut(dc, x, y, fromWide(text, length));
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
    if (length < 0 || (length > 0 && !text) || !size) return FALSE;
    return measureText(dc, fromAnsi(text, length), size);
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size) {
    if (length < 0 || (length > 0 && !text) || !size) return FALSE;
    return measureText(dc, fromWide(text, length), size);
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    // DrawText accepts a negative length as zero-terminated text, unlike TextOut.
    if (!rect || !measure(text, length)) return 0;
    return drawText(dc, fromAnsi(text, length), rect, format);
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    if (!rect || !measure(text, length)) return 0;
    return drawText(dc, fromWide(text, length), rect, format);
}

} // extern "C"
