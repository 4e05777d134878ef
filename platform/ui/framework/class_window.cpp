// Windows with a window procedure: the table of them, creation and
// destruction, the default procedure, position and size, and invalidation.
#include "class_window.h"

#include <QString>

#include "runtime.h"
#include "window_classes.h"
#include "window_registry.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace kvui {

namespace {

// Every live class window by handle; the table's shared_ptr owns each ClassWindow, and every use
// of the table here holds the queue lock.
std::map<HWND, std::shared_ptr<ClassWindow>>& table() {
    static std::map<HWND, std::shared_ptr<ClassWindow>> all;
    return all;
}

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}
bool empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
// Grows into to the bounding box of both; an empty r adds nothing and an empty into is replaced:
// {0,0,10,10} with {20,0,30,5} gives {0,0,30,10}.
void unite(RECT& into, const RECT& r) {
    if (empty(r)) return;
    into = empty(into) ? r
                       : RECT{std::min(into.left, r.left), std::min(into.top, r.top),
                              std::max(into.right, r.right), std::max(into.bottom, r.bottom)};
}

// -1 means not measured yet.
std::atomic<int> caption{-1};

} // namespace

// Caption height of the frame model: measured once, normally when the
// application starts; otherwise on the calling thread, which may hold the
// queue lock the UI thread would need to answer.
int captionHeight() {
    std::atomic<int>& height = caption;
    if (height < 0) height = GetSystemMetrics(SM_CYCAPTION);
    return height;
}

namespace {

// Used for CW_USEDEFAULT on top-level windows; children get 0 instead.
constexpr int kDefaultX = 40, kDefaultY = 40, kDefaultWidth = 640, kDefaultHeight = 480;

// The text of a CREATESTRUCT's strings in the form the procedure expects.
struct CreateText {
    std::string name8, class8;
    std::wstring name16, class16;
};

// A null string gives empty text; 8-bit text is taken as it is and wide text is converted through
// QString.
template <typename Char> std::string narrow(const Char* text) {
    if (!text) return {};
    if constexpr (sizeof(Char) == 1)
        return text;
    else
        return fromQt(QString::fromWCharArray(text));
}

template <typename Char>
HWND createWindow(DWORD exStyle, const Char* className, const Char* windowName, DWORD style, int x,
                  int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance,
                  LPVOID param) {
    // Tells findClass whether the class name is wide or 8-bit.
    constexpr bool wide = sizeof(Char) != 1;
    // A program without a Qt application yet: this thread becomes the UI
    // thread, and its GetMessage loop keeps Qt running.
    ensureApplication();
    // A child needs a live parent: a null parent sets ERROR_TLW_WITH_WSCHILD, a dead handle
    // ERROR_INVALID_WINDOW_HANDLE.
    if ((style & WS_CHILD) && !IsWindow(parent)) {
        SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    std::shared_ptr<WindowClass> cls;
    {
        std::lock_guard guard(queueLock());
        cls = findClass(className, wide, instance);
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = style & WS_CHILD;
    // The comma operator makes CW_USEDEFAULT in x replace y as well, and CW_USEDEFAULT in cx
    // replace cy; a top-level window then starts at 40,40 with 640 by 480.
    if (x == CW_USEDEFAULT) x = child ? 0 : kDefaultX, y = child ? 0 : kDefaultY;
    if (cx == CW_USEDEFAULT) cx = child ? 0 : kDefaultWidth, cy = child ? 0 : kDefaultHeight;
    // For a child the menu argument carries its control id; top-level windows get id 0.
    const UINT_PTR id = child ? reinterpret_cast<UINT_PTR>(menu) : 0;
    // The handle now, the widget when the UI thread gets to it: creating a
    // window never waits for the UI thread.
    const HWND handle = registerWindow(nullptr, WindowKind::Child, parent, int(id), style, exStyle);

    auto w = std::make_shared<ClassWindow>();
    w->handle = handle;
    w->owner = currentQueue();
    w->cls = cls;
    w->proc = cls->proc;
    // Clearing WS_VISIBLE makes the final ShowWindow see a change, so the window is really shown.
    w->style = style & ~WS_VISIBLE; // visible once shown below
    w->exStyle = exStyle;
    w->parent = parent;
    w->instance = instance;
    w->id = id;
    // Negative sizes clamp to zero.
    w->frame = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
    w->pixels = kvgdi::createWindowPixels(handle);
    SIZE client;
    {
        std::lock_guard guard(queueLock());
        // Registration in the table, the class's window count and the owner's list happens in one
        // locked step, and the whole client area starts invalid with erase set so the first paint
        // covers it all.
        table()[handle] = w;
        ++cls->windows;
        w->owner->windows.push_back(handle);
        client = clientSizeOf(*w);
        w->invalid = RECT{0, 0, client.cx, client.cy};
        w->erase = true;
    }
    kvgdi::resizeWindowPixels(w->pixels, client.cx, client.cy, RGB(0, 0, 0));
    createWidget(handle);
    applyGeometry(handle);

    // An integer-resource class name has no text, so the create structures get an empty class
    // string.
    CreateText text{narrow(windowName), IS_INTRESOURCE(className) ? "" : narrow(className), {}, {}};
    // The wide copies are made from the 8-bit text, so both structures carry the same strings.
    text.name16 = toQt(text.name8.c_str()).toStdWString();
    text.class16 = toQt(text.class8.c_str()).toStdWString();
    CREATESTRUCTA a{param,
                    instance,
                    menu,
                    parent,
                    cy,
                    cx,
                    y,
                    x,
                    LONG(style),
                    text.name8.c_str(),
                    text.class8.c_str(),
                    exStyle};
    CREATESTRUCTW u{param,
                    instance,
                    menu,
                    parent,
                    cy,
                    cx,
                    y,
                    x,
                    LONG(style),
                    text.name16.c_str(),
                    text.class16.c_str(),
                    exStyle};
    // The class's unicode flag picks which structure lParam points at.
    const LPARAM create =
        cls->unicode ? reinterpret_cast<LPARAM>(&u) : reinterpret_cast<LPARAM>(&a);
    // A refused WM_NCCREATE ends creation without WM_CREATE or WM_DESTROY: only WM_NCDESTROY is
    // sent before the window is forgotten.
    if (!callProcedure(handle, WM_NCCREATE, 0, create)) {
        callProcedure(handle, WM_NCDESTROY, 0, 0);
        forgetWindow(handle);
        return nullptr;
    }
    // A WM_CREATE answer of -1 destroys the window fully, children and WM_DESTROY included, and
    // creation returns null.
    if (callProcedure(handle, WM_CREATE, 0, create) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr; // destroyed while being created
    // The procedure hears its initial client size and the screen position of its client area
    // before the window is shown.
    callProcedure(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
    const POINT origin = clientOrigin(handle);
    callProcedure(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

// The part of `update` left after taking `done` away, as one rectangle.
RECT subtract(const RECT& update, const RECT& done) {
    if (empty(update)) return RECT{0, 0, 0, 0};
    const bool coversX = done.left <= update.left && done.right >= update.right;
    const bool coversY = done.top <= update.top && done.bottom >= update.bottom;
    RECT left = update;
    if (coversX && coversY) return RECT{0, 0, 0, 0};
    // Only a strip across the full width or height at one edge is taken away: update {0,0,100,100}
    // less done {0,0,100,30} leaves {0,30,100,100}, while done {0,40,100,60} in the middle leaves
    // update whole.
    if (coversX && done.top <= update.top && done.bottom > update.top)
        left.top = done.bottom;
    else if (coversX && done.bottom >= update.bottom && done.top < update.bottom)
        left.bottom = done.top;
    else if (coversY && done.left <= update.left && done.right > update.left)
        left.left = done.right;
    else if (coversY && done.right >= update.right && done.left < update.right)
        left.right = done.left;
    return empty(left) ? RECT{0, 0, 0, 0} : left;
}

} // namespace

// The caller must hold the queue lock; the pointer means nothing once the lock is released, since
// forgetWindow can erase the entry.
ClassWindow* classWindowLocked(HWND window) {
    auto found = table().find(window);
    return found == table().end() ? nullptr : found->second.get();
}

bool isClassWindow(HWND window) {
    std::lock_guard guard(queueLock());
    return classWindowLocked(window) != nullptr;
}

std::shared_ptr<ThreadQueue> ownerOf(HWND window) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    return w ? w->owner : nullptr;
}

// The procedure is looked up under the lock but called without it, on the calling thread, so it
// may call back into any of these functions; an unknown window answers 0.
LRESULT callProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard guard(queueLock());
        if (ClassWindow* w = classWindowLocked(window)) proc = w->proc;
    }
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// The procedure runs on the owner's thread and the caller waits for its result; an unknown window
// answers 0.
LRESULT sendToClassWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto owner = ownerOf(window);
    if (!owner) return 0;
    return runOn(owner, [=] { return callProcedure(window, message, wParam, lParam); });
}

BOOL postToClassWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    // Posting fails for an unknown window or an owner queue no longer alive; otherwise the message
    // is queued with the current tick count and the owner is woken.
    if (!w || !w->owner->alive) return FALSE;
    w->owner->posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}});
    w->owner->wake(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

// The window leaves the table, its class's count, the owner's window list and the owner's timers
// in one locked step; pixels and widget are released after, outside the lock.
void forgetWindow(HWND window) {
    std::shared_ptr<ClassWindow> w;
    {
        std::lock_guard guard(queueLock());
        auto found = table().find(window);
        if (found == table().end()) return;
        w = found->second;
        table().erase(found);
        --w->cls->windows;
        auto& owned = w->owner->windows;
        owned.erase(std::remove(owned.begin(), owned.end(), window), owned.end());
        auto& timers = w->owner->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [window](const QueueTimer& t) { return t.window == window; }),
                     timers.end());
    }
    forgetRecord(window); // the handle is dead for every thread from here
    kvgdi::releaseWindowPixels(w->pixels);
    destroyWidget(window);
}

// exStyle is not used. Any border style gives a one-pixel border, and the caption needs both bits
// of WS_CAPTION on a non-child: a top-level overlapped window gets 1 on three sides and 1 plus the
// caption height on top.
RECT nonClientMargins(DWORD style, DWORD) {
    // The frame model of the dialogs: a one-pixel border, and a caption on
    // top-level windows that have one.
    const LONG border = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD);
    return RECT{border, border + (caption ? captionHeight() : 0), border, border};
}

// The frame less the margins, never negative: a 640 by 480 captioned frame with a caption of 20
// gives 638 by 458.
SIZE clientSizeOf(const ClassWindow& w) {
    const RECT m = nonClientMargins(w.style, w.exStyle);
    return SIZE{std::max<LONG>(0, width(w.frame) - m.left - m.right),
                std::max<LONG>(0, height(w.frame) - m.top - m.bottom)};
}

// The client area's top-left in screen coordinates: a top-level frame already is in screen
// coordinates, and a child adds its parent's client origin, recursively up the chain.
POINT clientOrigin(HWND window) {
    RECT frame{}, margins{};
    HWND parent = nullptr;
    bool child = false, known;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        known = w != nullptr;
        if (w) {
            frame = w->frame;
            margins = nonClientMargins(w->style, w->exStyle);
            parent = w->parent;
            child = w->style & WS_CHILD;
        }
    }
    if (!known) {
        // Another kind of window: the UI thread knows. Asked without the
        // queue lock, which the UI thread needs to answer.
        POINT p{0, 0};
        // A dead window, or one the UI thread cannot convert, gives 0,0.
        if (IsWindow(window)) runOn(uiQueue(), [&] { return LRESULT(ClientToScreen(window, &p)); });
        return p;
    }
    POINT p{frame.left + margins.left, frame.top + margins.top};
    if (child && parent) {
        const POINT base = clientOrigin(parent);
        p.x += base.x;
        p.y += base.y;
    }
    return p;
}

// The rectangle is clipped to the client area and an empty result is ignored; otherwise it joins
// the pending region, erase stays set until painted, and the owner is woken for painting.
void invalidate(HWND window, const RECT* rect, bool erase) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    if (!w) return;
    const SIZE size = clientSizeOf(*w);
    RECT r{0, 0, size.cx, size.cy};
    if (rect)
        r = RECT{std::max(r.left, rect->left), std::max(r.top, rect->top),
                 std::min(r.right, rect->right), std::min(r.bottom, rect->bottom)};
    if (empty(r)) return;
    unite(w->invalid, r);
    w->erase = w->erase || erase;
    w->owner->wake(QS_PAINT);
}

void validate(HWND window, const RECT* rect) {
    std::lock_guard guard(queueLock());
    // A null rectangle validates everything; otherwise only what subtract can take away as one
    // rectangle.
    if (ClassWindow* w = classWindowLocked(window))
        w->invalid = rect ? subtract(w->invalid, *rect) : RECT{0, 0, 0, 0};
}

bool classWindowRect(HWND window, RECT& rect, bool client) {
    RECT frame;
    SIZE size;
    bool child;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        if (!w) return false;
        frame = w->frame;
        size = clientSizeOf(*w);
        child = (w->style & WS_CHILD) && w->parent;
    }
    // The client rectangle always starts at 0,0; a child's window rectangle is put into screen
    // coordinates; a top-level frame is returned as it is.
    if (client) {
        rect = RECT{0, 0, size.cx, size.cy};
    } else if (child) {
        // Screen coordinates: the parent's client origin plus the position.
        POINT base{0, 0};
        HWND parent = GetParent(window);
        base = clientOrigin(parent);
        rect = RECT{frame.left + base.x, frame.top + base.y, frame.right + base.x,
                    frame.bottom + base.y};
    } else {
        rect = frame;
    }
    return true;
}

bool classSetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags,
                       BOOL& result, bool waitForOwner) {
    // With waitForOwner the message is sent and waited for on the owner's thread; otherwise it is
    // queued to the owner and the caller goes on.
    const auto tell = [window, waitForOwner](UINT message, WPARAM wParam, LPARAM lParam) {
        if (waitForOwner)
            sendToClassWindow(window, message, wParam, lParam);
        else
            notify(ownerOf(window), [=] { return callProcedure(window, message, wParam, lParam); });
    };
    SIZE before, now;
    bool moved = false;
    kvgdi::WindowPixels* pixels;
    UINT classStyle;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        if (!w) return false;
        before = clientSizeOf(*w);
        RECT f = w->frame;
        // A move keeps the size, and counts only when the position really changes.
        if (!(flags & SWP_NOMOVE) && (x != f.left || y != f.top)) {
            f = RECT{x, y, x + width(f), y + height(f)};
            moved = true;
        }
        // The new size is measured from the left and top as they now stand, after any move.
        if (!(flags & SWP_NOSIZE))
            f = RECT{f.left, f.top, f.left + std::max(0, cx), f.top + std::max(0, cy)};
        w->frame = f;
        now = clientSizeOf(*w);
        pixels = w->pixels;
        classStyle = w->cls->style;
    }
    result = TRUE;
    // Resizing is judged on the client size, so only a change the procedure can see triggers new
    // pixels, WM_SIZE and invalidation.
    const bool resized = now.cx != before.cx || now.cy != before.cy;
    if (resized) kvgdi::resizeWindowPixels(pixels, now.cx, now.cy, RGB(0, 0, 0));
    if (moved || resized) applyGeometry(window);
    // Only HWND_TOP and HWND_BOTTOM change the order here, by applying the window's visibility
    // again; other after values are ignored.
    if (!(flags & SWP_NOZORDER) && (after == HWND_TOP || after == HWND_BOTTOM))
        applyVisibility(window, IsWindowVisible(window)); // re-shown on top
    if (moved) {
        const POINT origin = clientOrigin(window);
        tell(WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (resized) {
        tell(WM_SIZE, SIZE_RESTORED, MAKELPARAM(now.cx, now.cy));
        // CS_HREDRAW or CS_VREDRAW on a dimension that changed repaints everything.
        const bool redrawAll = ((classStyle & CS_HREDRAW) && now.cx != before.cx) ||
                               ((classStyle & CS_VREDRAW) && now.cy != before.cy);
        if (redrawAll) {
            invalidate(window, nullptr, true);
        } else {
            // Only what the window gained needs painting.
            const RECT right{before.cx, 0, now.cx, now.cy}, below{0, before.cy, now.cx, now.cy};
            invalidate(window, &right, true);
            invalidate(window, &below, true);
        }
    }
    // Showing or hiding comes last, after the procedure has heard of the new geometry.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return true;
}

bool classShowWindow(HWND window, int command, BOOL& wasVisible) {
    // Any command but SW_HIDE shows the window.
    const bool show = command != SW_HIDE;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        if (!w) return false;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        // When visibility would not change nothing is sent and only the old state is reported.
        if (bool(wasVisible) == show) return true;
        w->style = show ? w->style | WS_VISIBLE : w->style & ~WS_VISIBLE;
    }
    // The procedure hears WM_SHOWWINDOW, waited for on its owner's thread, before the widget
    // changes; a shown window is then invalidated whole.
    sendToClassWindow(window, WM_SHOWWINDOW, show, 0);
    applyVisibility(window, show);
    if (show) invalidate(window, nullptr, true);
    return true;
}

// false tells the caller the window is not a class window; a window owned by another thread is
// destroyed on that thread and the caller waits.
bool classDestroyWindow(HWND window, BOOL& result) {
    const auto owner = ownerOf(window);
    if (!owner) return false;
    if (owner != currentQueue()) {
        // Destruction runs on the owner, as every call of its procedure.
        result = BOOL(runOn(owner, [window] { return LRESULT(DestroyWindow(window)); }));
        return true;
    }
    std::vector<HWND> children;
    bool visible;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        // A second DestroyWindow while destruction runs, for instance from WM_DESTROY, fails
        // instead of repeating it.
        if (!w || w->destroying) {
            result = FALSE;
            return true;
        }
        w->destroying = true;
        visible = w->style & WS_VISIBLE;
        // Direct children are collected under the lock and destroyed after the window's WM_DESTROY
        // but before its WM_NCDESTROY; each child destroys its own children in turn.
        for (auto& [handle, other] : table())
            if (other->parent == window && (other->style & WS_CHILD)) children.push_back(handle);
    }
    if (visible) applyVisibility(window, false);
    callProcedure(window, WM_DESTROY, 0, 0);
    for (HWND child : children)
        DestroyWindow(child);
    callProcedure(window, WM_NCDESTROY, 0, 0);
    forgetWindow(window);
    result = TRUE;
    return true;
}

// handled is false for windows that are not class windows, leaving them to the caller's other
// paths.
LRESULT defaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    bool unicode;
    HBRUSH background;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        handled = w != nullptr;
        if (!w) return 0;
        unicode = w->cls->unicode;
        background = w->cls->background;
    }
    switch (message) {
    case WM_NCCREATE: {
        std::string text;
        if (unicode)
            text = narrow(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpszName);
        else
            text = narrow(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName);
        // The name from the create structure becomes the window's text through WM_SETTEXT,
        // converted to 8-bit first.
        DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint leave the window validated, so the paint request does not
        // repeat.
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Without a class background brush nothing is erased and 0 says so.
        if (!background) return 0;
        RECT client;
        GetClientRect(window, &client);
        return FillRect(reinterpret_cast<HDC>(wParam), &client, background) ? 1 : 0;
    }
    case WM_SETTEXT: {
        // Text reaches windows as 8-bit text (SendMessageW converts it).
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        {
            std::lock_guard guard(queueLock());
            if (ClassWindow* w = classWindowLocked(window)) w->text = text;
        }
        applyText(window, text);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        std::string text;
        {
            std::lock_guard guard(queueLock());
            if (ClassWindow* w = classWindowLocked(window)) text = w->text;
        }
        if (message == WM_GETTEXTLENGTH) return LRESULT(text.size());
        // wParam is the buffer size in characters that copyText may fill.
        return copyText(text, reinterpret_cast<LPSTR>(lParam), int(wParam));
    }
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before it is compared with SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCHITTEST:
        return 1; // HTCLIENT
    default:
        return 0;
    }
}

} // namespace kvui

using namespace kvui;

extern "C" {

// The 8-bit and wide entry points share createWindow; the character type of the class name tells
// it which kind of class to look for.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    return createWindow(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                        instance, param);
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    return createWindow(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                        instance, param);
}

// Grows a client rectangle by the same margins the windows use, so the result is the frame that
// yields that client area; the menu flag is not used.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) return FALSE;
    const RECT m = nonClientMargins(style, exStyle);
    *rect = RECT{rect->left - m.left, rect->top - m.top, rect->right + m.right,
                 rect->bottom + m.bottom};
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

} // extern "C"
