// Painting windows with a procedure, and what a window keeps in its longs.
#include "class_window.h"
#include "window_registry.h"

#include <utility>

using namespace kvui;

namespace {

// Stores the value cast to the field's type and returns the old value widened to LONG_PTR.
template <typename T> LONG_PTR swap(T& field, LONG_PTR value) {
    return LONG_PTR(std::exchange(field, T(value)));
}

// With newValue null this reads; otherwise it writes and returns the previous value. An unknown
// index, or a write it refuses, sets ERROR_INVALID_INDEX and returns 0.
LONG_PTR windowLong(HWND window, int index, const LONG_PTR* newValue) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        if (!newValue) return reinterpret_cast<LONG_PTR>(w->proc);
        // Setting a null procedure is refused and ends in the ERROR_INVALID_INDEX result.
        if (!*newValue) break; // a window always has a procedure
        return reinterpret_cast<LONG_PTR>(
            std::exchange(w->proc, reinterpret_cast<WNDPROC>(*newValue)));
    case GWLP_USERDATA:
        return newValue ? swap(w->userData, *newValue) : w->userData;
    case GWL_STYLE:
        return newValue ? swap(w->style, *newValue) : LONG_PTR(w->style);
    case GWL_EXSTYLE:
        return newValue ? swap(w->exStyle, *newValue) : LONG_PTR(w->exStyle);
    case GWLP_ID:
        return newValue ? swap(w->id, *newValue) : LONG_PTR(w->id);
    case GWLP_HINSTANCE:
        return newValue ? swap(w->instance, *newValue) : reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        if (!newValue) return reinterpret_cast<LONG_PTR>(w->parent);
        // A top-level window's owner; a child changes parent with SetParent.
        if (w->style & WS_CHILD) break;
        return reinterpret_cast<LONG_PTR>(
            std::exchange(w->parent, reinterpret_cast<HWND>(*newValue)));
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

} // namespace

extern "C" {

// Takes and clears the invalid rectangle and erase flag under the lock, so a second BeginPaint
// without new invalidation gets an empty rectangle.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    RECT update{0, 0, 0, 0};
    bool erase = false;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        if (!w) return nullptr;
        update = std::exchange(w->invalid, RECT{0, 0, 0, 0});
        erase = std::exchange(w->erase, false);
    }
    // Drawing is clipped to what was invalid; outside WM_PAINT that is
    // nothing at all.
    HDC dc = kvgdi::openWindowDC(window, &update);
    if (!dc) return nullptr;
    paint->hdc = dc;
    paint->rcPaint = update;
    // WM_ERASEBKGND is sent outside the lock. fErase is TRUE when the procedure returned 0,
    // meaning it did not erase and the caller should.
    if (erase) paint->fErase = callProcedure(window, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc) return FALSE;
    // Releasing the DC hands what was drawn to the window.
    return ReleaseDC(window, paint->hdc) ? TRUE : FALSE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
    // A null window gives TRUE; any other window that is not a class window gives FALSE.
    if (!isClassWindow(window)) return window == nullptr;
    validate(window, rect);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    if (!w) return FALSE;
    const RECT update = w->invalid;
    if (rect) *rect = update;
    // TRUE only for a non-empty rectangle; right after BeginPaint it is {0,0,0,0}, giving FALSE.
    return update.right > update.left && update.bottom > update.top;
}

// Windows with a procedure keep their values here; dialogs and controls in
// their framework records.
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    // The A and W forms share this one implementation.
    return isClassWindow(window) ? windowLong(window, index, nullptr)
                                 : kvui::dialogWindowLong(window, index, nullptr);
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
    return GetWindowLongPtrA(window, index);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    return isClassWindow(window) ? windowLong(window, index, &value)
                                 : kvui::dialogWindowLong(window, index, &value);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return SetWindowLongPtrA(window, index, value);
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    // The pointer-sized result is cut to LONG.
    return LONG(SetWindowLongPtrA(window, index, value));
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
    return LONG(SetWindowLongPtrA(window, index, value));
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    // A null procedure returns 0 without calling anything.
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    return CallWindowProcA(proc, window, message, wParam, lParam);
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId) {
    DWORD thread = 0;
    // A window with an owning queue reports that queue's thread.
    if (const auto owner = ownerOf(window))
        thread = owner->threadId;
    else if (IsWindow(window)) // dialogs and controls belong to the UI thread
        thread = uiQueue()->threadId;
    // The process id is written only when a thread was found.
    if (thread && processId) *processId = GetCurrentProcessId();
    return thread;
}

BOOL WINAPI IsChild(HWND parent, HWND window) {
    // Walks upward while the current window has WS_CHILD, so any ancestor in a chain of children
    // matches. The walk stops at the first window without WS_CHILD, and a null parent never
    // matches.
    for (HWND at = window; at && (GetWindowLongA(at, GWL_STYLE) & WS_CHILD);) {
        at = GetParent(at);
        if (at == parent) return parent != nullptr;
    }
    return FALSE;
}

} // extern "C"
