// Windows with a window procedure, made from registered window classes.
// A window belongs to the thread that created it: its procedure runs only
// there. Its widget lives on the UI thread and shows the window's pixels
// (kvgdi draws into them); the widget's events reach the owner as messages.
// The state here is what other threads ask about (size, style, user data),
// so it is kept under the queue lock rather than read from the widget.
#pragma once
#include <windows.h>

#include "kvgdi/window_pixels.h"
#include "thread_queue.h"

#include <memory>
#include <string>

namespace kvui {

struct WindowClass {
    std::wstring name; // as registered
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr, smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool unicode = false;
    int windows = 0; // live windows of the class
};

struct ClassWindow {
    HWND handle = nullptr;
    std::shared_ptr<ThreadQueue> owner;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;
    LONG_PTR userData = 0;
    std::string text;
    RECT frame{};   // the window rectangle: screen (top level) or parent client
    RECT invalid{}; // the update region's bounds, client coordinates
    bool erase = false;
    bool destroying = false;
    kvgdi::WindowPixels* pixels = nullptr;
};

// The window with a procedure behind a handle, or null. Caller holds the
// queue lock.
ClassWindow* classWindowLocked(HWND window);
bool isClassWindow(HWND window);
// Who owns the window, or null.
std::shared_ptr<ThreadQueue> ownerOf(HWND window);
// Runs the window's procedure on the calling thread.
LRESULT callProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessage to a window with a procedure, from any thread.
LRESULT sendToClassWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL postToClassWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops a window without calling its procedure (its thread ended, or its
// widget went with a parent of another kind).
void forgetWindow(HWND window);

// Margins between the window and client rectangles for a style.
RECT nonClientMargins(DWORD style, DWORD exStyle);
// Client size; caller holds the queue lock.
SIZE clientSizeOf(const ClassWindow& w);
// The client area's top left corner on the screen.
POINT clientOrigin(HWND window);

// Takes (part of) the client area out of the update region; null: all of it.
void validate(HWND window, const RECT* rect);
// Invalidates (part of) the client area; null: all of it.
void invalidate(HWND window, const RECT* rect, bool erase);
// What the user32 functions do for windows with a procedure. Each returns
// false when `window` is no such window, so the caller carries on.
bool classWindowRect(HWND window, RECT& rect, bool client);
bool classSetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags,
                       BOOL& result);
bool classShowWindow(HWND window, int command, BOOL& wasVisible);
bool classDestroyWindow(HWND window, BOOL& result);
LRESULT defaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

// The UI side: the widget of a window (class_window_widget.cpp).
void createWidget(HWND window);
void applyGeometry(HWND window);
void applyVisibility(HWND window, bool visible);
void applyText(HWND window, const std::string& text);
void destroyWidget(HWND window);
void presentPixels(HWND window, RECT changed);
// Registers the widget's record; runs on the UI thread.
HWND registerClassWidget(HWND parent, DWORD style, DWORD exStyle, UINT_PTR id);

} // namespace kvui
