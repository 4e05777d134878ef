// Device-independent bitmaps: creation and description.
#include "gdi_objects.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

using namespace kvgdi;

namespace {

// Largest pixel block we hand out; anything bigger is a corrupt header.
constexpr int64_t kMaxBitmapBytes = std::numeric_limits<int32_t>::max();

// Checks the header, allocates zeroed pixel rows and fills in the derived sizes. It returns null
// on any rejected header or failed allocation, and the caller owns the result.
Bitmap* makeBitmap(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB)
        return nullptr;
    if (h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
    const int64_t width = h.biWidth;
    // A negative biHeight marks a top-down bitmap. It is widened to 64 bits before negating, so
    // the most negative LONG cannot overflow.
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (width <= 0 || rows == 0) return nullptr;
    // Each row is rounded up to a multiple of 4 bytes: a width of 3 at 24 bits gives (72 + 31) /
    // 32 * 4 = 12 bytes.
    const int64_t stride = (width * h.biBitCount + 31) / 32 * 4;
    // Dividing instead of multiplying keeps stride * rows from overflowing while capping the pixel
    // block at kMaxBitmapBytes.
    if (stride > kMaxBitmapBytes / rows) return nullptr;
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap) return nullptr;
    // The trailing () zero-fills the block, so a new bitmap starts black.
    bitmap->pixels.reset(new (std::nothrow) BYTE[stride * rows]());
    if (!bitmap->pixels) {
        delete bitmap;
        return nullptr;
    }
    bitmap->header = h;
    // Only the base header fields are kept, so biSize is reset to match.
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(stride * rows);
    bitmap->width = static_cast<LONG>(width);
    bitmap->rows = static_cast<LONG>(rows);
    bitmap->stride = static_cast<LONG>(stride);
    return bitmap;
}

BITMAP describe(const Bitmap& b) {
    BITMAP info{};
    info.bmWidth = b.width;
    info.bmHeight = b.rows;
    info.bmWidthBytes = b.stride;
    info.bmPlanes = 1;
    info.bmBitsPixel = b.header.biBitCount;
    info.bmBits = b.pixels.get();
    return info;
}

int getObject(HANDLE object, int size, LPVOID buffer) {
    std::lock_guard guard(gdiLock());
    const Bitmap* bitmap = bitmapOf(object);
    if (!bitmap) return 0;
    const bool dib = bitmap->pixels != nullptr;
    // A null buffer asks for the size a full answer needs.
    if (!buffer) return dib ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
    // A buffer too small for a DIBSECTION still receives the BITMAP part.
    if (dib && size >= int(sizeof(DIBSECTION))) {
        DIBSECTION section{};
        section.dsBm = describe(*bitmap);
        section.dsBmih = bitmap->header;
        std::memcpy(buffer, &section, sizeof section);
        return sizeof section;
    }
    if (size < int(sizeof(BITMAP))) return 0;
    const BITMAP info = describe(*bitmap);
    std::memcpy(buffer, &info, sizeof info);
    return sizeof info;
}

} // namespace

extern "C" {

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, VOID** bits,
                                HANDLE section, DWORD) {
    // Cleared first so every failure path leaves the caller's pointer null.
    if (bits) *bits = nullptr;
    // The colour table is never read: only 24- and 32-bit bitmaps are made.
    if (!info || section || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return nullptr;
    Bitmap* bitmap = makeBitmap(info->bmiHeader);
    if (!bitmap) return nullptr;
    // makeBitmap runs unlocked; only registering the bitmap needs the lock.
    std::lock_guard guard(gdiLock());
    track(bitmap);
    if (bits) *bits = bitmap->pixels.get();
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
    return getObject(object, size, buffer);
}

int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) {
    return getObject(object, size, buffer);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    {
        std::lock_guard guard(gdiLock());
        // Only checks that the DC is alive. The lock is released before CreateDIBSection, which
        // takes it itself.
        if (!surfaceOf(dc)) return nullptr;
    }
    // The display's format: 32-bit, top-down.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // A height of zero or less is refused here, because negating it would make a bottom-up header;
    // makeBitmap refuses a width of zero or less.
    return height > 0 ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0) : nullptr;
}

} // extern "C"
