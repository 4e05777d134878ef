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
#include <optional>

namespace kvgdi {

enum class Kind { Bitmap, Surface, Pen, Brush, Font, Region };

struct Object {
    explicit Object(Kind k, bool isStock = false) : kind(k), stock(isStock) {}
    virtual ~Object() = default;
    const Kind kind;
    const bool stock; // never deleted
    // Pens, brushes, fonts and bitmaps may be deleted while a surface still
    // holds them: they go when the last surface lets go.
    int selections = 0;
    bool deletePending = false;
};

struct Surface;

// A device-independent bitmap. The stock bitmap (what a fresh memory surface
// holds) has no pixels at all. A window's pixels are a bitmap too (32-bit,
// top-down), owned by the window rather than by a handle.
struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    BITMAPINFOHEADER header{};
    LONG width = 0;
    LONG rows = 0;
    LONG stride = 0;
    std::unique_ptr<BYTE[]> pixels;
    Surface* selectedInto = nullptr;

    int bytesPerPixel() const { return header.biBitCount / 8; }
    // Start of the row `top` rows below the top of the picture as displayed.
    BYTE* displayRow(LONG top) const {
        LONG memoryRow = header.biHeight > 0 ? rows - 1 - top : top;
        return pixels.get() + static_cast<std::ptrdiff_t>(memoryRow) * stride;
    }
};

struct Pen : Object {
    Pen(int s, int w, COLORREF c, bool isStock = false)
        : Object(Kind::Pen, isStock), style(s), width(w), colour(c) {}
    const int style; // PS_SOLID .. PS_NULL
    const int width;
    const COLORREF colour;
};

struct Brush : Object {
    Brush(UINT s, COLORREF c, bool isStock = false)
        : Object(Kind::Brush, isStock), style(s), colour(c) {}
    const UINT style; // BS_SOLID or BS_NULL
    const COLORREF colour;
};

struct FontObject : Object {
    // null: the surface's own font (the stock fonts)
    explicit FontObject(const Font* f, bool isStock = false)
        : Object(Kind::Font, isStock), font(f) {}
    const Font* const font;
};

struct Region : Object {
    explicit Region(RECT r) : Object(Kind::Region), rect(r) {}
    RECT rect; // empty when right <= left or bottom <= top
};

// A window's pixels as the UI layer hands them to GDI. The window owns it;
// DCs open on it keep it alive after the window is gone (they draw nothing).
struct WindowPixels {
    Bitmap image; // 32-bit top-down; no pixels while the window is 0x0
    HWND window = nullptr;
    int users = 0; // open DCs
    bool orphaned = false;
    RECT dirty{0, 0, 0, 0};
};

struct Surface : Object {
    Surface(bool isScreen, const Font& f) : Object(Kind::Surface), screen(isScreen), font(f) {}
    const bool screen;
    const Font& font;
    Bitmap* bitmap = nullptr;         // null: the stock bitmap
    WindowPixels* window = nullptr;   // set for a window DC
    std::optional<RECT> paintClip;    // BeginPaint's invalid area
    std::optional<RECT> clip;         // the selected clip region
    Pen* pen = nullptr;               // null: the stock black pen
    Brush* brush = nullptr;           // null: the stock white brush
    FontObject* fontObject = nullptr; // null: the surface font
    POINT position{0, 0};
    int stretchMode = BLACKONWHITE;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    int backMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;

    const Font& currentFont() const {
        return fontObject && fontObject->font ? *fontObject->font : font;
    }
    // Where drawing lands: the window's image or the selected bitmap; null
    // when there are no pixels (screen, stock bitmap, window of size 0).
    Bitmap* target() const {
        Bitmap* b = window ? &window->image : bitmap;
        return b && b->pixels ? b : nullptr;
    }
};

std::mutex& gdiLock();
void track(Object* object);
// Forgets and frees an object; the caller holds the lock.
void destroy(Object* object);
// The live object of that kind behind a handle, or null. Caller holds the lock.
Object* lookup(const void* handle, Kind kind);
// The live object of any kind, or null. Caller holds the lock.
Object* lookupAny(const void* handle);
inline Surface* surfaceOf(HDC dc) {
    return static_cast<Surface*>(lookup(dc, Kind::Surface));
}
inline Bitmap* bitmapOf(const void* h) {
    return static_cast<Bitmap*>(lookup(h, Kind::Bitmap));
}
inline HGDIOBJ handleOf(Object* object) {
    return static_cast<HGDIOBJ>(object);
}
Bitmap& stockBitmap();
Pen& stockPen(int index);     // BLACK_PEN, WHITE_PEN, NULL_PEN
Brush& stockBrush(int index); // WHITE_BRUSH .. NULL_BRUSH
FontObject& stockFont();      // every stock font: the surface font
// Takes the surface's bitmap out of it, freeing it if its deletion was deferred.
void releaseSelection(Surface& surface);
// Counts a surface letting go of an object, freeing it if its deletion waits.
void deselect(Object* object);
// Lets go of everything a surface holds; the caller then destroys it.
void releaseAll(Surface& surface);

} // namespace kvgdi
