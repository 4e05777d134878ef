// Drawing surfaces: the screen stand-in, memory surfaces, bitmap selection and
// the text attributes kept per surface.
#include "gdi_objects.h"

#include <new>

using namespace kvgdi;

namespace {

HDC handleOf(Surface* surface) {
    return reinterpret_cast<HDC>(static_cast<Object*>(surface));
}
HGDIOBJ handleOf(Bitmap* bitmap) {
    return static_cast<Object*>(bitmap);
}

HDC newSurface(bool screen) {
    std::lock_guard guard(gdiLock());
    auto* surface = new (std::nothrow) Surface(screen, surfaceFont());
    if (!surface) return nullptr;
    track(surface);
    return handleOf(surface);
}

// Runs `change` on the surface behind `dc` under the lock, or gives `failed`.
template <typename Result, typename Change>
Result withSurface(HDC dc, Result failed, Change change) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    return surface ? change(*surface) : failed;
}

} // namespace

extern "C" {

// Windows belong to the UI layer, which paints them itself; only the screen
// is offered here.
HDC WINAPI GetDC(HWND window) {
    return window ? nullptr : newSurface(true);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    if (!surface || !surface->screen) return 0;
    destroy(surface);
    return 1;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
    if (dc && !withSurface(dc, false, [](Surface&) { return true; })) return nullptr;
    return newSurface(false);
}

BOOL WINAPI DeleteDC(HDC dc) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    if (!surface || surface->screen) return FALSE;
    releaseSelection(*surface);
    destroy(surface);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    Bitmap* bitmap = bitmapOf(object);
    // A bitmap lives in at most one memory surface at a time.
    if (!surface || surface->screen || !bitmap) return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != surface) return nullptr;
    Bitmap* previous = surface->bitmap ? surface->bitmap : &stockBitmap();
    if (bitmap == previous) return handleOf(previous);
    releaseSelection(*surface);
    if (bitmap != &stockBitmap()) {
        surface->bitmap = bitmap;
        bitmap->selectedInto = surface;
    }
    return handleOf(previous);
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    return withSurface(dc, COLORREF(CLR_INVALID), [colour](Surface& s) {
        COLORREF old = s.textColour;
        s.textColour = colour & 0xFFFFFFu;
        return old;
    });
}

COLORREF WINAPI GetTextColor(HDC dc) {
    return withSurface(dc, COLORREF(CLR_INVALID), [](Surface& s) { return s.textColour; });
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
    return withSurface(dc, COLORREF(CLR_INVALID), [colour](Surface& s) {
        COLORREF old = s.backColour;
        s.backColour = colour & 0xFFFFFFu;
        return old;
    });
}

int WINAPI SetBkMode(HDC dc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return withSurface(dc, 0, [mode](Surface& s) {
        int old = s.backMode;
        s.backMode = mode;
        return old;
    });
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
    return withSurface(dc, UINT(GDI_ERROR), [align](Surface& s) {
        UINT old = s.align;
        s.align = align;
        return old;
    });
}

} // extern "C"
