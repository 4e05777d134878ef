// Block transfers: BitBlt and StretchBlt between surfaces, StretchDIBits and
// SetDIBitsToDevice from a caller's DIB. Stretching samples the nearest
// source pixel in every stretch mode; a 1:1 copy in the destination's own
// format is one memcpy per row, so showing a video frame costs one copy.
#include "canvas.h"

#include <cstdlib>
#include <vector>

using namespace kvgdi;

namespace {

// Source pixels seen in picture coordinates. A DIB handed in by a caller may
// hold only a band of its rows (SetDIBitsToDevice): rows outside it are not
// drawn.
struct Source {
    const BYTE* base = nullptr;
    LONG stride = 0, width = 0, height = 0;
    bool bottomUp = false;
    LONG firstScan = 0, scans = 0; // the band, in DIB row order
    int bytes = 4;

    const BYTE* row(long y) const {
        if (y < 0 || y >= height) return nullptr;
        const long dibRow = bottomUp ? height - 1 - y : y;
        const long band = dibRow - firstScan;
        return band >= 0 && band < scans ? base + band * stride : nullptr;
    }

    static Source of(const Bitmap& b) {
        return Source{b.pixels.get(),        b.stride, b.width, b.rows,
                      b.header.biHeight > 0, 0,        b.rows,  b.bytesPerPixel()};
    }
};

// A DIB a caller hands in: 24- or 32-bit uncompressed RGB only.
bool describeDib(const BITMAPINFO* info, const void* bits, Source& out) {
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == LONG(0x80000000))
        return false;
    out.base = static_cast<const BYTE*>(bits);
    out.width = h.biWidth;
    out.height = std::labs(h.biHeight);
    out.bottomUp = h.biHeight > 0;
    out.bytes = h.biBitCount / 8;
    out.stride = LONG((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4);
    out.firstScan = 0;
    out.scans = out.height;
    return true;
}

bool isSourceRop(DWORD rop) {
    return rop == SRCCOPY || rop == NOTSRCCOPY || rop == SRCINVERT || rop == SRCAND ||
           rop == SRCPAINT;
}

void combine(BYTE* d, const BYTE* s, DWORD rop) {
    for (int c = 0; c < 3; ++c)
        switch (rop) {
        case SRCCOPY:
            d[c] = s[c];
            break;
        case NOTSRCCOPY:
            d[c] = BYTE(~s[c]);
            break;
        case SRCINVERT:
            d[c] ^= s[c];
            break;
        case SRCAND:
            d[c] &= s[c];
            break;
        default: // SRCPAINT
            d[c] |= s[c];
        }
}

// One axis of a transfer: destination start and length, source start and
// length; a negative length on either side mirrors.
struct Axis {
    long at, length, sourceAt, sourceLength;
    bool mirrored = false;
    void normalise() {
        if (length < 0) {
            at += length;
            length = -length;
            mirrored = !mirrored;
        }
        if (sourceLength < 0) {
            sourceAt += sourceLength;
            sourceLength = -sourceLength;
            mirrored = !mirrored;
        }
    }
    // The source coordinate that destination coordinate d samples.
    long sample(long d) const {
        long i = d - at;
        if (mirrored) i = length - 1 - i;
        return sourceAt + (2 * i + 1) * sourceLength / (2 * length);
    }
    bool oneToOne() const { return !mirrored && length == sourceLength; }
};

bool transfer(const Canvas& canvas, Axis x, Axis y, const Source& src, DWORD rop) {
    x.normalise();
    y.normalise();
    if (x.length == 0 || y.length == 0 || x.sourceLength == 0 || y.sourceLength == 0) return true;
    const RECT area =
        canvas.claim(RECT{LONG(x.at), LONG(y.at), LONG(x.at + x.length), LONG(y.at + y.length)});
    if (isEmpty(area)) return true;
    const int bytes = canvas.bytesPerPixel();
    if (rop == SRCCOPY && x.oneToOne() && src.bytes == bytes) {
        // The common case: whole rows of the same format.
        const long first = std::max<long>(area.left, x.at - x.sourceAt);
        const long last = std::min<long>(area.right, x.at - x.sourceAt + src.width);
        if (first >= last) return true;
        for (long dy = area.top; dy < area.bottom; ++dy)
            if (const BYTE* row = src.row(y.sample(dy)))
                std::memcpy(canvas.at(first, dy), row + (first - x.at + x.sourceAt) * bytes,
                            size_t(last - first) * size_t(bytes));
        return true;
    }
    std::vector<long> columns(size_t(area.right - area.left));
    for (long dx = area.left; dx < area.right; ++dx)
        columns[size_t(dx - area.left)] = x.sample(dx);
    for (long dy = area.top; dy < area.bottom; ++dy) {
        const BYTE* row = src.row(y.sample(dy));
        if (!row) continue;
        BYTE* d = canvas.at(area.left, dy);
        for (long sx : columns) {
            if (sx >= 0 && sx < src.width) combine(d, row + sx * src.bytes, rop);
            d += bytes;
        }
    }
    return true;
}

// Source rows of a DIB are counted from its origin: the bottom row of a
// bottom-up DIB, the top row of a top-down one. This turns a source
// rectangle's origin row into the picture row of its top.
long pictureTop(const Source& s, long sourceY, long rows) {
    return s.bottomUp ? s.height - sourceY - rows : sourceY;
}

BOOL surfaceBlit(HDC dc, Axis x, Axis y, HDC source, DWORD rop) {
    return drawOn(dc, FALSE, [&](Surface& s, const Canvas& canvas) {
        if (!isSourceRop(rop))
            return BOOL(patternBlit(canvas, s,
                                    normalised(x.at, y.at, x.at + x.length, y.at + y.length), rop));
        const Surface* from = surfaceOf(source);
        if (!from) return FALSE;
        const Bitmap* pixels = from->target();
        if (!pixels) return TRUE; // nothing to copy from
        if (pixels != s.target()) return BOOL(transfer(canvas, x, y, Source::of(*pixels), rop));
        // Within one picture the areas may overlap: copy the source first.
        std::vector<BYTE> copy(size_t(pixels->stride) * size_t(pixels->rows));
        std::memcpy(copy.data(), pixels->pixels.get(), copy.size());
        Source snapshot = Source::of(*pixels);
        snapshot.base = copy.data();
        return BOOL(transfer(canvas, x, y, snapshot, rop));
    });
}

} // namespace

extern "C" {

BOOL WINAPI BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rop) {
    return surfaceBlit(dc, Axis{x, width, sourceX, width}, Axis{y, height, sourceY, height}, source,
                       rop);
}

BOOL WINAPI StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX,
                       int sourceY, int sourceWidth, int sourceHeight, DWORD rop) {
    return surfaceBlit(dc, Axis{x, width, sourceX, sourceWidth},
                       Axis{y, height, sourceY, sourceHeight}, source, rop);
}

int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight, const VOID* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    Source src;
    if (usage > DIB_PAL_COLORS || !isSourceRop(rop) || !describeDib(info, bits, src)) return 0;
    // A negative source height mirrors the rectangle that ends at sourceY.
    const bool flip = sourceHeight < 0;
    const long rows = std::labs(long(sourceHeight));
    const long top = pictureTop(src, flip ? sourceY - rows : sourceY, rows);
    const bool drawn = drawOn(dc, false, [&](Surface&, const Canvas& canvas) {
        return transfer(canvas, Axis{x, width, sourceX, sourceWidth},
                        Axis{y, height, top, rows, flip}, src, rop);
    });
    return drawn ? int(rows) : 0;
}

int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX,
                             int sourceY, UINT startScan, UINT scanLines, const VOID* bits,
                             const BITMAPINFO* info, UINT usage) {
    Source src;
    if (usage > DIB_PAL_COLORS || !describeDib(info, bits, src) || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF || startScan >= UINT(src.height))
        return 0;
    src.firstScan = LONG(startScan);
    src.scans = LONG(std::min<UINT>(scanLines, UINT(src.height) - startScan));
    const long top = pictureTop(src, sourceY, long(height));
    const bool drawn = drawOn(dc, false, [&](Surface&, const Canvas& canvas) {
        return transfer(canvas, Axis{x, long(width), sourceX, long(width)},
                        Axis{y, long(height), top, long(height)}, src, SRCCOPY);
    });
    return drawn ? int(src.scans) : 0;
}

} // extern "C"
