// The objects behind GDI handles. A handle is the address of one of these
// objects; every call looks it up in the table of live objects first, so a
// stale or foreign handle is refused instead of dereferenced. One lock guards
// the table and every object, which also serialises FreeType (not thread-safe
// per face); a caption costs one short draw per frame, so this is cheap.
#pragma once
#include "font.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <mutex>

namespace kvgdi {

enum class Kind { Bitmap, Surface };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
};

struct Surface;

// A device-independent bitmap. The stock bitmap (what a fresh memory surface
// holds) has no pixels at all.
struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    BITMAPINFOHEADER header{};
    LONG width = 0;
    LONG rows = 0;
    LONG stride = 0;
    std::unique_ptr<BYTE[]> pixels;
    Surface* selectedInto = nullptr;
    bool deletePending = false;

    // Start of the row `top` rows below the top of the picture as displayed.
    BYTE* displayRow(LONG top) const {
        LONG memoryRow = header.biHeight > 0 ? rows - 1 - top : top;
        return pixels.get() + static_cast<std::ptrdiff_t>(memoryRow) * stride;
    }
};

struct Surface : Object {
    Surface(bool isScreen, const Font& f) : Object(Kind::Surface), screen(isScreen), font(f) {}
    const bool screen;
    const Font& font;
    Bitmap* bitmap = nullptr; // null: the stock bitmap
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    int backMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
};

std::mutex& gdiLock();
void track(Object* object);
// Forgets and frees an object; the caller holds the lock.
void destroy(Object* object);
// The live object of that kind behind a handle, or null. Caller holds the lock.
Object* lookup(const void* handle, Kind kind);
inline Surface* surfaceOf(HDC dc) {
    return static_cast<Surface*>(lookup(dc, Kind::Surface));
}
inline Bitmap* bitmapOf(const void* h) {
    return static_cast<Bitmap*>(lookup(h, Kind::Bitmap));
}
Bitmap& stockBitmap();
// Takes the surface's bitmap out of it, freeing it if its deletion was deferred.
void releaseSelection(Surface& surface);

} // namespace kvgdi
