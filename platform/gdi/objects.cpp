// Pens, brushes, fonts and regions: creation, selection into surfaces and
// deletion, for every kind of GDI object.
#include "canvas.h"

#include <cstddef>
#include <cwchar>
#include <deque>
#include <new>
#include <string>

using namespace kvgdi;

namespace {

// Allocation does not throw, so running out of memory gives a null handle; the lock covers only
// registration, after construction.
template <typename Handle, typename T, typename... Args> Handle make(Args&&... args) {
    auto* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) return nullptr;
    std::lock_guard guard(gdiLock());
    track(object);
    return static_cast<Handle>(handleOf(object));
}

HPEN makePen(int style, int width, COLORREF colour) {
    // Masking drops the pen type and end bits, e.g. PS_GEOMETRIC|PS_DASH becomes PS_DASH; styles
    // beyond PS_INSIDEFRAME are then made solid.
    style &= PS_STYLE_MASK;
    if (style > PS_INSIDEFRAME) style = PS_SOLID; // user styles draw solid
    // A width of zero or less becomes 1, and the colour's top byte is dropped.
    return make<HPEN, Pen>(style, std::max(1, width), colour & 0xFFFFFFu);
}

HBRUSH makeBrush(UINT style, COLORREF colour) {
    // Hatches have no pattern here: they paint solid in their colour.
    if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) return nullptr;
    // BS_HATCHED is stored as BS_SOLID, so a hatch and a solid brush of one colour draw alike.
    return make<HBRUSH, Brush>(style == BS_NULL ? BS_NULL : BS_SOLID, colour & 0xFFFFFFu);
}

// Swaps what a surface holds in one slot; stock objects are held as null
// and never counted.
template <typename T> HGDIOBJ swapSlot(T*& slot, T* object, T& stock) {
    // The stock object is reported as the previous one when the slot is null.
    T* previous = slot ? slot : &stock;
    // Reselecting the held object returns early, so its count is not raised twice.
    if (object == previous) return handleOf(previous);
    // Letting go happens before the slot is overwritten and may free an object whose deletion was
    // pending; a null slot is ignored.
    deselect(slot);
    // Selecting the stock object stores null, so stock objects are never counted.
    slot = object == &stock ? nullptr : object;
    if (slot) ++slot->selections;
    return handleOf(previous);
}

HGDIOBJ selectBitmap(Surface& surface, Bitmap* bitmap) {
    // A bitmap lives in at most one memory surface at a time; windows and the
    // screen take none.
    if (surface.screen || surface.window) return nullptr;
    // A bitmap already held by another memory surface is refused with null.
    if (bitmap->selectedInto && bitmap->selectedInto != &surface) return nullptr;
    Bitmap* previous = surface.bitmap ? surface.bitmap : &stockBitmap();
    if (bitmap == previous) return handleOf(previous);
    // This clears the old bitmap's owner and count, freeing it if DeleteObject had deferred it.
    releaseSelection(surface);
    // Selecting the stock bitmap leaves the slot null instead of counting it.
    if (bitmap != &stockBitmap()) {
        surface.bitmap = bitmap;
        bitmap->selectedInto = &surface;
        ++bitmap->selections;
    }
    return handleOf(previous);
}

} // namespace

namespace kvgdi {

COLORREF systemColour(int index) {
    static const COLORREF colours[] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
        RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
        RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
        RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
        RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84)};
    static_assert(sizeof colours / sizeof colours[0] == kSystemColours);
    // Indices outside 0 to kSystemColours - 1 give black.
    return index >= 0 && index < kSystemColours ? colours[index] : RGB(0, 0, 0);
}

Brush& systemBrush(int index) {
    // A deque keeps earlier elements in place as it grows, so the addresses registered with track
    // stay valid; the brushes are stock, so DeleteObject never frees them.
    static std::deque<Brush>& brushes = *[] {
        static std::deque<Brush> all;
        for (int i = 0; i < kSystemColours; ++i)
            track(&all.emplace_back(BS_SOLID, systemColour(i), true));
        return &all;
    }();
    // No range check here: both callers check the index first.
    return brushes[size_t(index)];
}

const Brush* brushOf(HBRUSH handle) {
    const auto value = reinterpret_cast<UINT_PTR>(handle);
    // Handle values 1 to kSystemColours are read as a system colour index plus one; handle 6 gives
    // systemBrush(5).
    if (value >= 1 && value <= kSystemColours) return &systemBrush(int(value - 1));
    auto* brush = static_cast<Brush*>(lookup(handle, Kind::Brush));
    // A BS_NULL brush yields null, the same as an unknown handle.
    return brush && brush->style != BS_NULL ? brush : nullptr;
}

} // namespace kvgdi

extern "C" {

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    return makePen(style, width, colour);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
    return pen ? makePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* styles) {
    // A style count without its array is refused.
    if (!brush || (styleCount && !styles)) return nullptr;
    // A cosmetic pen is one pixel wide; end caps and joins are not drawn
    // differently at the widths drawn here.
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // Cosmetic pens must be exactly one pixel wide or creation fails.
    if (!geometric && width != 1) return nullptr;
    // A null brush makes a null pen whatever style was asked for.
    if (brush->lbStyle == BS_NULL) return makePen(PS_NULL, 1, 0);
    // Width is capped at 65536 before the int conversion, so a huge DWORD cannot wrap to a
    // negative width.
    return makePen(int(style & PS_STYLE_MASK), int(std::min<DWORD>(width, 1u << 16)),
                   brush->lbColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    return makeBrush(BS_SOLID, colour);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    return brush ? makeBrush(brush->lbStyle, brush->lbColor) : nullptr;
}

HGDIOBJ WINAPI GetStockObject(int index) {
    // The lock is needed because the first request for a stock object constructs and tracks it.
    std::lock_guard guard(gdiLock());
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        return handleOf(&stockBrush(index));
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
        return handleOf(&stockPen(index));
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        // Every stock font index returns the same object; its null font means the surface's own
        // font.
        return handleOf(&stockFont());
    default:
        return nullptr;
    }
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    const Font* chosen = nullptr;
    {
        std::lock_guard guard(gdiLock());
        // The lock is released before make, which takes it again; std::mutex is not recursive, so
        // holding it across make would deadlock.
        chosen = &fontFor(*font);
    }
    return make<HFONT, FontObject>(chosen);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    LOGFONTW wide{};
    // Fields before the face name are laid out identically in both structures, so they are copied
    // as raw bytes.
    std::memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
    for (int i = 0; i < LF_FACESIZE && font->lfFaceName[i]; ++i)
        wide.lfFaceName[i] = WCHAR(static_cast<unsigned char>(font->lfFaceName[i]));
    wide.lfFaceName[LF_FACESIZE - 1] = 0;
    return CreateFontIndirectW(&wide);
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW font{height,
                  width,
                  escapement,
                  orientation,
                  weight,
                  BYTE(italic),
                  BYTE(underline),
                  BYTE(strikeOut),
                  BYTE(charSet),
                  BYTE(outPrecision),
                  BYTE(clipPrecision),
                  BYTE(quality),
                  BYTE(pitchAndFamily),
                  {}};
    // The structure starts zeroed, so copying at most LF_FACESIZE - 1 characters leaves the name
    // terminated.
    if (face) std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face) {
    std::wstring wide;
    // A null face gives an empty string, so CreateFontW receives an empty name rather than null.
    for (const char* c = face; c && *c && wide.size() < LF_FACESIZE - 1; ++c)
        wide.push_back(WCHAR(static_cast<unsigned char>(*c)));
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                       charSet, outPrecision, clipPrecision, quality, pitchAndFamily, wide.c_str());
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    std::lock_guard guard(gdiLock());
    const Object* object = lookupAny(handle);
    if (!object) return 0;
    switch (object->kind) {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Surface:
        // Screen and window surfaces report OBJ_DC; memory surfaces report OBJ_MEMDC.
        return static_cast<const Surface*>(object)->screen ||
                       static_cast<const Surface*>(object)->window
                   ? OBJ_DC
                   : OBJ_MEMDC;
    }
    return 0;
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
    std::lock_guard guard(gdiLock());
    Surface* s = surfaceOf(dc);
    if (!s) return nullptr;
    switch (type) {
    case OBJ_PEN:
        // Null slots report the stock objects, matching the previous handles swapSlot returns.
        return handleOf(s->pen ? s->pen : &stockPen(BLACK_PEN));
    case OBJ_BRUSH:
        return handleOf(s->brush ? s->brush : &stockBrush(WHITE_BRUSH));
    case OBJ_FONT:
        return handleOf(s->fontObject ? s->fontObject : &stockFont());
    case OBJ_BITMAP:
        return handleOf(s->bitmap ? s->bitmap : &stockBitmap());
    default:
        return nullptr;
    }
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle) {
    std::lock_guard guard(gdiLock());
    Surface* surface = surfaceOf(dc);
    // Any kind is looked up so a single call can dispatch on it.
    Object* object = lookupAny(handle);
    if (!surface || !object) return nullptr;
    switch (object->kind) {
    case Kind::Bitmap:
        return selectBitmap(*surface, static_cast<Bitmap*>(object));
    case Kind::Pen:
        return swapSlot(surface->pen, static_cast<Pen*>(object), stockPen(BLACK_PEN));
    case Kind::Brush:
        return swapSlot(surface->brush, static_cast<Brush*>(object), stockBrush(WHITE_BRUSH));
    case Kind::Font:
        return swapSlot(surface->fontObject, static_cast<FontObject*>(object), stockFont());
    case Kind::Region: {
        // Selecting a region clips to a copy of it; the result is its type.
        const RECT r = static_cast<Region*>(object)->rect;
        surface->clip = r;
        // The return value is the region type cast to a handle, not a previous object; the region
        // is not counted, so deleting it later leaves the clip untouched.
        return reinterpret_cast<HGDIOBJ>(UINT_PTR(isEmpty(r) ? NULLREGION : SIMPLEREGION));
    }
    case Kind::Surface:
        return nullptr;
    }
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    std::lock_guard guard(gdiLock());
    Object* object = lookupAny(handle);
    // Surfaces are not deleted here; DeleteDC handles memory surfaces.
    if (!object || object->kind == Kind::Surface) return FALSE;
    // Stock objects report success but are kept.
    if (object->stock) return TRUE;
    // A selected object is only marked: lookupAny then refuses its handle, and deselect frees it
    // once the last surface lets go.
    if (object->selections > 0)
        object->deletePending = true;
    else
        destroy(object);
    return TRUE;
}

DWORD WINAPI GetSysColor(int index) {
    return systemColour(index);
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    // The range is checked here because systemBrush does no check of its own.
    if (index < 0 || index >= kSystemColours) return nullptr;
    std::lock_guard guard(gdiLock());
    return static_cast<HBRUSH>(handleOf(&systemBrush(index)));
}

} // extern "C"
