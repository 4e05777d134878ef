// Window DCs: drawing surfaces on the pixels a window lends to GDI, and the
// hand-over of what was drawn to the window system.
#include "canvas.h"
#include "kvgdi/window_pixels.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace kvgdi;

namespace {

// Copied out under the GDI lock before any hook is called, so present and screenSize call into the
// window system without holding that lock.
WindowHooks hooks; // under the GDI lock

// Every WindowPixels made by createWindowPixels and not yet deleted. The public functions check a
// pointer against this set under the lock and return without effect for any pointer not in it.
std::unordered_set<WindowPixels*>& livePixels() {
    static std::unordered_set<WindowPixels*> all;
    return all;
}

// Deletes only when both conditions hold: the owner has released the pixels (releaseWindowPixels
// sets orphaned) and no open DC still points at them (ReleaseDC lowers users). The caller holds
// the GDI lock.
void freeIfUnused(WindowPixels* pixels) {
    if (pixels->orphaned && pixels->users == 0) {
        livePixels().erase(pixels);
        delete pixels;
    }
}

// What changed since the last hand-over, emptied.
RECT takeDirty(WindowPixels& pixels) {
    // std::exchange returns the accumulated rectangle and leaves an empty one behind, so each
    // change is handed over once only.
    return std::exchange(pixels.dirty, RECT{0, 0, 0, 0});
}

// Does nothing without a present hook, without a window or when the change is empty. The hook
// itself runs outside the lock.
void present(HWND window, const RECT& changed) {
    void (*show)(HWND, RECT) = nullptr;
    {
        std::lock_guard guard(gdiLock());
        show = hooks.present;
    }
    if (show && window && !isEmpty(changed)) show(window, changed);
}

} // namespace

namespace kvgdi {

void setWindowHooks(WindowHooks h) {
    std::lock_guard guard(gdiLock());
    hooks = h;
}

// The header describes a 32-bit image that has no pixels yet; width, height and the pixel buffer
// come later from resizeWindowPixels.
WindowPixels* createWindowPixels(HWND window) {
    auto* pixels = new (std::nothrow) WindowPixels;
    if (!pixels) return nullptr;
    pixels->window = window;
    pixels->image.header.biSize = sizeof(BITMAPINFOHEADER);
    pixels->image.header.biPlanes = 1;
    pixels->image.header.biBitCount = 32;
    std::lock_guard guard(gdiLock());
    livePixels().insert(pixels);
    return pixels;
}

// Negative sizes become zero, and a call with the same size keeps the pixels. The new buffer is
// filled with fill as opaque 0xFFRRGGBB words, then the overlapping top-left part of the old image
// is copied row by row. Example: going from 4x3 to 2x5 copies 3 rows of 8 bytes each, and rows 3
// and 4 keep the fill.
void resizeWindowPixels(WindowPixels* pixels, int width, int height, COLORREF fill) {
    std::lock_guard guard(gdiLock());
    if (!pixels || !livePixels().count(pixels)) return;
    Bitmap& image = pixels->image;
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == image.width && height == image.rows) return;
    const LONG stride = width * 4;
    std::unique_ptr<BYTE[]> bits;
    if (width > 0 && height > 0) {
        bits.reset(new (std::nothrow) BYTE[size_t(stride) * size_t(height)]);
        // If allocation fails, the old image stays untouched.
        if (!bits) return;
        const uint32_t value =
            0xFF000000u | (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
        auto* words = reinterpret_cast<uint32_t*>(bits.get());
        std::fill(words, words + size_t(width) * size_t(height), value);
        const LONG keepRows = std::min<LONG>(height, image.rows);
        const LONG keepBytes = std::min<LONG>(width, image.width) * 4;
        for (LONG y = 0; image.pixels && y < keepRows; ++y)
            std::memcpy(bits.get() + size_t(y) * stride, image.displayRow(y), size_t(keepBytes));
    }
    // With a zero width or height, bits is empty, so the image ends up with no pixels.
    image.pixels = std::move(bits);
    image.width = image.header.biWidth = width;
    image.rows = height;
    // A negative height marks the rows as top-down to readers of the bitmap header.
    image.header.biHeight = -height;
    image.stride = stride;
    image.header.biSizeImage = DWORD(stride) * DWORD(height);
}

void releaseWindowPixels(WindowPixels* pixels) {
    std::lock_guard guard(gdiLock());
    if (!pixels || !livePixels().count(pixels)) return;
    // The pixels are marked rather than deleted while DCs still use them. openWindowDC refuses
    // orphaned pixels, and ReleaseDC no longer presents them.
    pixels->orphaned = true;
    pixels->image.pixels.reset();
    pixels->image.width = pixels->image.rows = 0;
    freeIfUnused(pixels);
}

// show runs while the GDI lock is held, so the buffer cannot be resized or freed during the call.
// It gets a null pointer when the image has no pixels.
void readWindowPixels(WindowPixels* pixels,
                      const std::function<void(const BYTE*, int, int, int)>& show) {
    std::lock_guard guard(gdiLock());
    if (!pixels || !livePixels().count(pixels)) return;
    const Bitmap& image = pixels->image;
    show(image.pixels.get(), image.width, image.rows, image.stride);
}

// Each successful open adds one to users, which ReleaseDC takes off again. paintClip is copied
// onto the surface when given.
HDC openWindowDC(HWND window, const RECT* paintClip) {
    std::lock_guard guard(gdiLock());
    WindowPixels* pixels = hooks.pixelsOf ? hooks.pixelsOf(window) : nullptr;
    if (!pixels || pixels->orphaned) return nullptr;
    auto* surface = new (std::nothrow) Surface(false, surfaceFont());
    if (!surface) return nullptr;
    surface->window = pixels;
    if (paintClip) surface->paintClip = *paintClip;
    ++pixels->users;
    track(surface);
    return reinterpret_cast<HDC>(handleOf(surface));
}

SIZE screenSize() {
    SIZE (*ask)() = nullptr;
    {
        std::lock_guard guard(gdiLock());
        ask = hooks.screenSize;
    }
    // Without a screenSize hook, a fixed 1024x768 is reported.
    return ask ? ask() : SIZE{1024, 768};
}

} // namespace kvgdi

extern "C" {

// A null window gives a screen surface that has no window pixels and nothing to present.
HDC WINAPI GetDC(HWND window) {
    if (window) return openWindowDC(window, nullptr);
    std::lock_guard guard(gdiLock());
    auto* surface = new (std::nothrow) Surface(true, surfaceFont());
    if (!surface) return nullptr;
    track(surface);
    return reinterpret_cast<HDC>(handleOf(surface));
}

HDC WINAPI GetWindowDC(HWND window) {
    // Windows here have no non-client area of their own to draw on.
    return window ? openWindowDC(window, nullptr) : GetDC(nullptr);
}

// The window argument is ignored; the DC alone finds the pixels. The dirty area is taken and users
// lowered under the lock, and presenting happens after unlocking. Returns 0 for a DC that is
// neither a screen DC nor a window DC.
int WINAPI ReleaseDC(HWND, HDC dc) {
    HWND shown = nullptr;
    RECT changed{0, 0, 0, 0};
    {
        std::lock_guard guard(gdiLock());
        Surface* surface = surfaceOf(dc);
        if (!surface || (!surface->screen && !surface->window)) return 0;
        if (WindowPixels* pixels = surface->window) {
            changed = takeDirty(*pixels);
            shown = pixels->orphaned ? nullptr : pixels->window;
            --pixels->users;
            freeIfUnused(pixels);
        }
        releaseAll(*surface);
        destroy(surface);
    }
    present(shown, changed);
    return 1;
}

// Takes the dirty area of every live, unorphaned window under the lock, then presents each one
// after unlocking.
BOOL WINAPI GdiFlush(void) {
    std::vector<std::pair<HWND, RECT>> changes;
    {
        std::lock_guard guard(gdiLock());
        for (WindowPixels* pixels : livePixels())
            if (!pixels->orphaned && !isEmpty(pixels->dirty))
                changes.emplace_back(pixels->window, takeDirty(*pixels));
    }
    for (const auto& [window, changed] : changes)
        present(window, changed);
    return TRUE;
}

} // extern "C"
