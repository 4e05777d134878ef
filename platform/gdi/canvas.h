// Pixel access for drawing calls: the surface's target bitmap seen in
// picture coordinates (x right, y down from the top as displayed), clipped to
// the bitmap, the painted area and the selected clip region. Every write
// goes through here, so nothing outside the clip (the row padding included)
// is ever touched, and a window DC learns which part of the window changed.
#pragma once
#include "gdi_objects.h"

#include <algorithm>
#include <cstring>

namespace kvgdi {

inline RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
inline bool isEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline void unite(RECT& into, const RECT& r) {
    if (isEmpty(r)) return;
    into = isEmpty(into) ? r
                         : RECT{std::min(into.left, r.left), std::min(into.top, r.top),
                                std::max(into.right, r.right), std::max(into.bottom, r.bottom)};
}
// A rectangle from two corners in any order.
inline RECT normalised(long x0, long y0, long x1, long y1) {
    return RECT{LONG(std::min(x0, x1)), LONG(std::min(y0, y1)), LONG(std::max(x0, x1)),
                LONG(std::max(y0, y1))};
}

class Canvas {
public:
    // Null target: the surface has no pixels; every write is dropped.
    explicit Canvas(Surface& s)
        : target_(s.target()), dirty_(s.window ? &s.window->dirty : nullptr) {
        if (!target_) return;
        clip_ = RECT{0, 0, target_->width, target_->rows};
        if (s.paintClip) clip_ = intersect(clip_, *s.paintClip);
        if (s.clip) clip_ = intersect(clip_, *s.clip);
        bytes_ = target_->bytesPerPixel();
    }

    bool hasPixels() const { return target_ && !isEmpty(clip_); }
    const RECT& clip() const { return clip_; }
    int bytesPerPixel() const { return bytes_; }
    BYTE* at(long x, long y) const { return target_->displayRow(LONG(y)) + x * bytes_; }
    bool inside(long x, long y) const {
        return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom;
    }
    // The part of r that may be written, recorded as changed.
    RECT claim(const RECT& r) const {
        if (!target_) return RECT{0, 0, 0, 0};
        RECT c = intersect(r, clip_);
        if (dirty_ && !isEmpty(c)) unite(*dirty_, c);
        return c;
    }

    static void store(BYTE* p, COLORREF c) {
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
    void set(long x, long y, COLORREF c) const {
        if (!inside(x, y)) return;
        store(at(x, y), c);
        if (dirty_) unite(*dirty_, RECT{LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)});
    }
    COLORREF get(long x, long y) const {
        if (!target_ || x < 0 || y < 0 || x >= target_->width || y >= target_->rows)
            return CLR_INVALID;
        const BYTE* p = at(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    // Calls f(pixel) for every pixel of r inside the clip.
    template <typename F> void forEach(const RECT& r, F f) const {
        const RECT c = claim(r);
        for (long y = c.top; y < c.bottom; ++y) {
            BYTE* p = at(c.left, y);
            for (long x = c.left; x < c.right; ++x, p += bytes_)
                f(p);
        }
    }
    void fill(const RECT& r, COLORREF c) const {
        forEach(r, [c](BYTE* p) { store(p, c); });
    }
    void invert(const RECT& r, COLORREF mask) const {
        forEach(r, [mask](BYTE* p) {
            p[0] ^= GetBValue(mask);
            p[1] ^= GetGValue(mask);
            p[2] ^= GetRValue(mask);
        });
    }

private:
    Bitmap* target_;
    RECT* dirty_;
    RECT clip_{0, 0, 0, 0};
    int bytes_ = 4;
};

// Runs draw(surface, canvas) under the lock, or gives `failed` for a dead DC.
template <typename Result, typename Draw> Result drawOn(HDC dc, Result failed, Draw draw) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    if (!surface) return failed;
    const Canvas canvas(*surface);
    return draw(*surface, canvas);
}

// A colour brush handle may also be a system colour index plus one, as
// window classes give their background. Null: no brush (draw no interior).
// Caller holds the lock.
const Brush* brushOf(HBRUSH handle);
constexpr int kSystemColours = 20;
COLORREF systemColour(int index);
Brush& systemBrush(int index);
// PatBlt's operations (brush, destination, constants) on r; false for any
// other raster operation. Caller holds the lock.
bool patternBlit(const Canvas& canvas, const Surface& s, const RECT& r, DWORD rop);
// The screen size the window system reports (a default without one).
// Called without the lock.
SIZE screenSize();
// The font a logical font asks for; caller holds the lock.
const Font& fontFor(const LOGFONTW& font);

} // namespace kvgdi
