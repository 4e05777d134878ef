// Lines, shapes, fills and single pixels. Shapes follow the classic rules:
// the right and bottom edges of a rectangle are outside it, a line leaves out
// its last point, the pen draws the outline and the brush the inside.
#include "canvas.h"

#include <cstdlib>

using namespace kvgdi;

namespace {

const Pen& penOf(const Surface& s) {
    return s.pen ? *s.pen : stockPen(BLACK_PEN);
}
// Null: the hollow brush, no interior.
const Brush* fillOf(const Surface& s) {
    const Brush& b = s.brush ? *s.brush : stockBrush(WHITE_BRUSH);
    return b.style == BS_NULL ? nullptr : &b;
}

// On/off run lengths of the pen styles, in pixels along the line.
struct Dashes {
    int runs[6];
    int count;
};
const Dashes* dashesOf(int style) {
    static const Dashes dash{{6, 2}, 2}, dot{{1, 1}, 2}, dashDot{{6, 2, 1, 2}, 4},
        dashDotDot{{6, 2, 1, 2, 1, 2}, 6};
    switch (style) {
    case PS_DASH:
        return &dash;
    case PS_DOT:
        return &dot;
    case PS_DASHDOT:
        return &dashDot;
    case PS_DASHDOTDOT:
        return &dashDotDot;
    default:
        return nullptr;
    }
}

// Draws with a pen point by point, keeping the dash pattern across segments.
class Stroke {
public:
    Stroke(const Canvas& c, const Pen& p) : canvas_(c), pen_(p), dashes_(dashesOf(p.style)) {}

    // From (x0, y0) towards (x1, y1), the last point left out (Bresenham).
    void line(long x0, long y0, long x1, long y1) {
        if (pen_.style == PS_NULL) return;
        const long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
        const long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        long error = dx + dy;
        while (x0 != x1 || y0 != y1) {
            point(x0, y0);
            const long e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

private:
    void point(long x, long y) {
        const bool on = !dashes_ || run_ % 2 == 0;
        if (dashes_ && ++step_ >= dashes_->runs[run_]) {
            step_ = 0;
            run_ = (run_ + 1) % dashes_->count;
        }
        if (!on) return;
        if (pen_.width <= 1) return canvas_.set(x, y, pen_.colour);
        // A wide pen is a square of its width centred on the line.
        const long half = pen_.width / 2;
        canvas_.fill(RECT{LONG(x - half), LONG(y - half), LONG(x - half + pen_.width),
                          LONG(y - half + pen_.width)},
                     pen_.colour);
    }

    const Canvas& canvas_;
    const Pen& pen_;
    const Dashes* dashes_;
    int run_ = 0;
    int step_ = 0;
};

BOOL rectangle(HDC dc, RECT r) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        if (isEmpty(r)) return TRUE;
        const Pen& pen = penOf(s);
        const Brush* brush = fillOf(s);
        if (pen.style == PS_NULL) {
            // Without an outline the interior is one pixel short on the
            // right and at the bottom, where the pen would have been.
            if (brush) canvas.fill(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush->colour);
            return TRUE;
        }
        const LONG w = std::min<LONG>(pen.width, std::min(r.right - r.left, r.bottom - r.top));
        if (brush)
            canvas.fill(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, brush->colour);
        // A wide outline grows inwards, so the shape keeps its bounds.
        canvas.fill(RECT{r.left, r.top, r.right, r.top + w}, pen.colour);
        canvas.fill(RECT{r.left, r.bottom - w, r.right, r.bottom}, pen.colour);
        canvas.fill(RECT{r.left, r.top + w, r.left + w, r.bottom - w}, pen.colour);
        canvas.fill(RECT{r.right - w, r.top + w, r.right, r.bottom - w}, pen.colour);
        return TRUE;
    });
}

// Whether the centre of pixel (x, y) lies in the ellipse inscribed in r.
bool inEllipse(const RECT& r, long x, long y) {
    const double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    const double dx = (x + 0.5 - r.left - a) / a, dy = (y + 0.5 - r.top - b) / b;
    return dx * dx + dy * dy <= 1.0;
}

BOOL ellipse(HDC dc, RECT r) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        if (isEmpty(r)) return TRUE;
        const Pen& pen = penOf(s);
        const Brush* brush = fillOf(s);
        const long w = pen.style == PS_NULL ? 0 : pen.width;
        const RECT area = canvas.claim(r);
        for (long y = area.top; y < area.bottom; ++y)
            for (long x = area.left; x < area.right; ++x) {
                if (!inEllipse(r, x, y)) continue;
                // The outline is every inside pixel within the pen's width
                // of the outside.
                const bool edge = w > 0 && (!inEllipse(r, x - w, y) || !inEllipse(r, x + w, y) ||
                                            !inEllipse(r, x, y - w) || !inEllipse(r, x, y + w));
                if (edge)
                    Canvas::store(canvas.at(x, y), pen.colour);
                else if (brush)
                    Canvas::store(canvas.at(x, y), brush->colour);
            }
        return TRUE;
    });
}

// PatBlt's raster operations: the brush, the destination or constants.
bool patternOp(const Canvas& canvas, const RECT& r, DWORD rop, const Brush* brush) {
    const COLORREF colour = brush ? brush->colour : RGB(0, 0, 0);
    switch (rop) {
    case PATCOPY:
        if (brush) canvas.fill(r, colour);
        return true;
    case PATINVERT:
        if (brush) canvas.invert(r, colour);
        return true;
    case DSTINVERT:
        canvas.invert(r, RGB(255, 255, 255));
        return true;
    case BLACKNESS:
        canvas.fill(r, RGB(0, 0, 0));
        return true;
    case WHITENESS:
        canvas.fill(r, RGB(255, 255, 255));
        return true;
    default:
        return false;
    }
}

} // namespace

namespace kvgdi {
bool patternBlit(const Canvas& canvas, const Surface& s, const RECT& r, DWORD rop) {
    return patternOp(canvas, r, rop, fillOf(s));
}
} // namespace kvgdi

extern "C" {

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas&) {
        if (previous) *previous = s.position;
        s.position = POINT{x, y};
        return TRUE;
    });
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        Stroke(canvas, penOf(s)).line(s.position.x, s.position.y, x, y);
        s.position = POINT{x, y};
        return TRUE;
    });
}

BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        Stroke stroke(canvas, penOf(s));
        for (int i = 1; i < count; ++i)
            stroke.line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        return TRUE;
    });
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return rectangle(dc, normalised(left, top, right, bottom));
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return ellipse(dc, normalised(left, top, right, bottom));
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour) {
    return drawOn(dc, COLORREF(CLR_INVALID), [&](Surface&, const Canvas& canvas) {
        if (!canvas.inside(x, y)) return COLORREF(CLR_INVALID);
        canvas.set(x, y, colour);
        return COLORREF(colour & 0xFFFFFFu);
    });
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    return drawOn(dc, COLORREF(CLR_INVALID),
                  [&](Surface&, const Canvas& canvas) { return canvas.get(x, y); });
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        return BOOL(
            patternBlit(canvas, s, normalised(x, y, long(x) + width, long(y) + height), rop));
    });
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    return drawOn(dc, 0, [&](Surface&, const Canvas& canvas) {
        const Brush* b = brushOf(brush);
        if (!b) return 0;
        canvas.fill(*rect, b->colour);
        return 1;
    });
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    return drawOn(dc, 0, [&](Surface&, const Canvas& canvas) {
        const Brush* b = brushOf(brush);
        if (!b) return 0;
        const RECT& r = *rect;
        if (isEmpty(r)) return 1;
        canvas.fill(RECT{r.left, r.top, r.right, r.top + 1}, b->colour);
        canvas.fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, b->colour);
        canvas.fill(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, b->colour);
        canvas.fill(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, b->colour);
        return 1;
    });
}

} // extern "C"
