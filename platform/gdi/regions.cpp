// Rectangular regions and the clip region of a surface. Clipping is what
// regions are for here, and every clip is one rectangle.
#include "canvas.h"

#include <new>

using namespace kvgdi;

namespace {

int kindOf(const RECT& r) {
    return isEmpty(r) ? NULLREGION : SIMPLEREGION;
}

// The clip of a surface, whole picture when none is selected. Caller holds
// the lock.
RECT clipBox(const Surface& s) {
    const Bitmap* target = s.target();
    RECT box = target ? RECT{0, 0, target->width, target->rows} : RECT{0, 0, 0, 0};
    if (s.paintClip) box = intersect(box, *s.paintClip);
    if (s.clip) box = intersect(box, *s.clip);
    return isEmpty(box) ? RECT{0, 0, 0, 0} : box;
}

} // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    RECT r = normalised(left, top, right, bottom);
    if (isEmpty(r)) r = RECT{0, 0, 0, 0};
    auto* region = new (std::nothrow) Region(r);
    if (!region) return nullptr;
    std::lock_guard guard(gdiLock());
    track(region);
    return static_cast<HRGN>(handleOf(region));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int WINAPI GetRgnBox(HRGN handle, LPRECT rect) {
    std::lock_guard guard(gdiLock());
    const auto* region = static_cast<Region*>(lookup(handle, Kind::Region));
    if (!region || !rect) return ERROR;
    *rect = region->rect;
    return kindOf(region->rect);
}

int WINAPI SelectClipRgn(HDC dc, HRGN handle) {
    std::lock_guard guard(gdiLock());
    Surface* s = surfaceOf(dc);
    if (!s) return ERROR;
    if (!handle) {
        s->clip.reset(); // no clip region: the whole surface
    } else {
        const auto* region = static_cast<Region*>(lookup(handle, Kind::Region));
        if (!region) return ERROR;
        s->clip = region->rect; // a copy: the region may be deleted now
    }
    return kindOf(clipBox(*s));
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard guard(gdiLock());
    Surface* s = surfaceOf(dc);
    if (!s) return ERROR;
    const RECT r = normalised(left, top, right, bottom);
    s->clip = s->clip ? intersect(*s->clip, r) : r;
    return kindOf(clipBox(*s));
}

int WINAPI GetClipBox(HDC dc, LPRECT rect) {
    std::lock_guard guard(gdiLock());
    const Surface* s = surfaceOf(dc);
    if (!s || !rect) return ERROR;
    *rect = clipBox(*s);
    return kindOf(*rect);
}

} // extern "C"
