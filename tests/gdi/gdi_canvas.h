// A bitmap selected into a memory surface, with helpers that look at the
// picture as displayed (y down from the top), whatever the row order.
#pragma once
#include <windows.h>
#include "bitmap_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

struct Box {
    long left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    bool empty() const { return right < left; }
    long centreX() const { return (left + right) / 2; }
};

// The header of an uncompressed DIB (a negative height: top row first).
inline BITMAPINFO dibHeader(LONG width, LONG height, WORD bits) {
    BITMAPINFO info{};
    info.bmiHeader = bitmapHeader(width, height, bits);
    return info;
}

class Canvas {
public:
    Canvas(LONG width, LONG height, WORD bits = 24) {
        const BITMAPINFO info = dibHeader(width, height, bits);
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        this->pixels = static_cast<BYTE*>(pixels);
        dc = CreateCompatibleDC(nullptr);
        width_ = width;
        rows_ = height < 0 ? -height : height;
        bottomUp_ = height > 0;
        bytes_ = bits / 8;
        stride = (width * bytes_ + 3) & ~3;
        if (bitmap && dc) SelectObject(dc, bitmap);
    }
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    LONG width() const { return width_; }
    LONG rows() const { return rows_; }
    size_t size() const { return size_t(stride) * rows_; }
    BYTE* at(long x, long y) const {
        const long memoryRow = bottomUp_ ? rows_ - 1 - y : y;
        return pixels + memoryRow * stride + x * bytes_;
    }
    bool is(long x, long y, COLORREF c) const {
        const BYTE* p = at(x, y);
        return p[0] == GetBValue(c) && p[1] == GetGValue(c) && p[2] == GetRValue(c);
    }
    // Bounding box of the pixels of colour c, in picture coordinates.
    Box find(COLORREF c) const {
        Box box{width_, rows_, -1, -1};
        for (long y = 0; y < rows_; ++y)
            for (long x = 0; x < width_; ++x)
                if (is(x, y, c)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
    bool text(int x, int y, const char* s) { return TextOutA(dc, x, y, s, int(std::strlen(s))); }

    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    BYTE* pixels = nullptr;
    LONG stride = 0;

private:
    LONG width_ = 0, rows_ = 0;
    bool bottomUp_ = true;
    int bytes_ = 3;
};
