// How the window system lends a window's pixels to GDI. Every window with a
// procedure owns one image (32-bit, top-down, the size of its client area);
// window DCs draw into it under the GDI lock, and the window shows it when
// told that drawing finished (ReleaseDC, EndPaint, GdiFlush). The window
// system installs the hooks; without them GetDC on a window fails.
#pragma once
#include <windows.h>

#include <functional>

namespace kvgdi {

struct WindowPixels;

struct WindowHooks {
    // The pixels of a window, or null when it has none. Called under the GDI
    // lock: it must not call back into GDI.
    WindowPixels* (*pixelsOf)(HWND window) = nullptr;
    // Drawing in `changed` (client coordinates) finished: show it. Called
    // without the GDI lock, from the drawing thread.
    void (*present)(HWND window, RECT changed) = nullptr;
    // The screen's size in pixels, for GetDeviceCaps.
    SIZE (*screenSize)() = nullptr;
};
void setWindowHooks(WindowHooks hooks);

WindowPixels* createWindowPixels(HWND window);
// Keeps what overlaps the new size; new pixels take `fill`.
void resizeWindowPixels(WindowPixels* pixels, int width, int height, COLORREF fill);
// The window is gone. DCs still open on it stay valid and draw nothing.
void releaseWindowPixels(WindowPixels* pixels);
// Calls show(bits, width, height, stride) under the GDI lock; bits are null
// while the window is 0x0.
void readWindowPixels(WindowPixels* pixels,
                      const std::function<void(const BYTE*, int, int, int)>& show);
// A DC on the window. paintClip (may be null) limits drawing, as for BeginPaint.
HDC openWindowDC(HWND window, const RECT* paintClip);

} // namespace kvgdi
