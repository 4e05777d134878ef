// Drawing surfaces: memory surfaces, their deletion, the attributes kept per
// surface and what the device reports about itself.
#include "canvas.h"

#include <new>
#include <utility>

using namespace kvgdi;

namespace {

// Runs `change` on the surface behind `dc` under the lock, or gives `failed`.
template <typename Result, typename Change>
Result withSurface(HDC dc, Result failed, Change change) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    return surface ? change(*surface) : failed;
}

// Sets one attribute, returning the previous value.
template <typename T> T exchangeAttribute(HDC dc, T failed, T Surface::*field, T value) {
    return withSurface(dc, failed, [&](Surface& s) { return std::exchange(s.*field, value); });
}

} // namespace

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC dc) {
    if (dc && !withSurface(dc, false, [](Surface&) { return true; })) return nullptr;
    std::lock_guard guard(gdiLock());
    auto* surface = new (std::nothrow) Surface(false, surfaceFont());
    if (!surface) return nullptr;
    track(surface);
    return reinterpret_cast<HDC>(handleOf(surface));
}

BOOL WINAPI DeleteDC(HDC dc) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    // Screen and window surfaces are released (ReleaseDC), not deleted.
    if (!surface || surface->screen || surface->window) return FALSE;
    releaseAll(*surface);
    destroy(surface);
    return TRUE;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    return exchangeAttribute(dc, COLORREF(CLR_INVALID), &Surface::textColour, colour & 0xFFFFFFu);
}

COLORREF WINAPI GetTextColor(HDC dc) {
    return withSurface(dc, COLORREF(CLR_INVALID), [](Surface& s) { return s.textColour; });
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
    return exchangeAttribute(dc, COLORREF(CLR_INVALID), &Surface::backColour, colour & 0xFFFFFFu);
}

int WINAPI SetBkMode(HDC dc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return exchangeAttribute(dc, 0, &Surface::backMode, mode);
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
    return exchangeAttribute(dc, UINT(GDI_ERROR), &Surface::align, align);
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return exchangeAttribute(dc, 0, &Surface::stretchMode, mode);
}

int WINAPI GetStretchBltMode(HDC dc) {
    return withSurface(dc, 0, [](Surface& s) { return s.stretchMode; });
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    if (!withSurface(dc, false, [](Surface&) { return true; })) return 0;
    // Every surface answers for the display it is compatible with: 32-bit
    // colour at 96 dots per inch.
    const SIZE screen = screenSize();
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        return int(screen.cx * 254 / 960);
    case VERTSIZE:
        return int(screen.cy * 254 / 960);
    case HORZRES:
        return int(screen.cx);
    case VERTRES:
        return int(screen.cy);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

} // extern "C"
