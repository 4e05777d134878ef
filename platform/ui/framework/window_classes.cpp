// Window classes: registered per module by name (without regard to case),
// found again by name or by the atom registration returned.
#include "class_window.h"
#include "runtime.h"
#include "window_classes.h"

#include <QString>

#include <cwctype>
#include <vector>

namespace kvui {

namespace {

// Every class registered in the process, in registration order; each function here touches it only
// while holding the queue lock.
std::vector<std::shared_ptr<WindowClass>>& classes() {
    static std::vector<std::shared_ptr<WindowClass>> all;
    return all;
}

// Compares character by character after towlower, so "Edit" and "EDIT" match; different lengths
// never match.
bool sameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
    return true;
}

// A class is named by text or by its atom in the low word of the pointer.
struct ClassName {
    std::wstring text;
    ATOM atom = 0;
};

// A pointer small enough for IS_INTRESOURCE carries an atom, not text. Narrow names are converted
// to wide text through toQt.
ClassName nameOf(const void* name, bool wide) {
    ClassName n;
    if (IS_INTRESOURCE(name)) {
        n.atom = ATOM(reinterpret_cast<UINT_PTR>(name));
    } else if (wide) {
        n.text = static_cast<const wchar_t*>(name);
    } else {
        n.text = toQt(static_cast<const char*>(name)).toStdWString();
    }
    return n;
}

// Caller holds the queue lock. The module's own class first, then one of
// any module (classes are shared by the modules of this process).
std::shared_ptr<WindowClass> find(const ClassName& name, HINSTANCE instance) {
    std::shared_ptr<WindowClass> any;
    for (const auto& c : classes()) {
        // Matches by atom when one was given, otherwise by name.
        if (name.atom ? c->atom != name.atom : !sameName(c->name, name.text)) continue;
        if (c->instance == instance) return c;
        // Keeps the first match from another module; it is returned only if the caller's own
        // module has none.
        if (!any) any = c;
    }
    return any;
}

// Example: registering "MyWnd" twice for the same instance fails with ERROR_CLASS_ALREADY_EXISTS,
// while the same name for another instance succeeds with a new atom.
template <typename Ex> ATOM registerClass(const Ex& wc, bool wide) {
    if (!wc.lpszClassName || !wc.lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const ClassName name = nameOf(wc.lpszClassName, wide);
    // Atom names are refused, and so are empty names and names over 256 characters.
    if (name.atom || name.text.empty() || name.text.size() > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard guard(queueLock());
    for (const auto& c : classes())
        if (c->instance == wc.hInstance && sameName(c->name, name.text)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    // Atoms start at 0xC000 and rise by one per registration, and unregistering does not return
    // them. At most 0x3FFF classes can be registered over the process's life.
    static ATOM next = 0xC000;
    if (next == 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name.text;
    c->atom = next++;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->smallIcon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // Records whether the class came from a wide (W) registration.
    c->unicode = wide;
    classes().push_back(c);
    return c->atom;
}

// Copies a plain WNDCLASS into its EX form in field order, with no small icon.
template <typename Plain> auto extended(const Plain& wc) {
    using Ex = std::conditional_t<std::is_same_v<Plain, WNDCLASSA>, WNDCLASSEXA, WNDCLASSEXW>;
    return Ex{sizeof(Ex),       wc.style,        wc.lpfnWndProc,   wc.cbClsExtra,
              wc.cbWndExtra,    wc.hInstance,    wc.hIcon,         wc.hCursor,
              wc.hbrBackground, wc.lpszMenuName, wc.lpszClassName, nullptr};
}

BOOL unregisterClass(const void* name, bool wide, HINSTANCE instance) {
    const ClassName n = nameOf(name, wide);
    std::lock_guard guard(queueLock());
    auto& all = classes();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if ((n.atom ? (*it)->atom != n.atom : !sameName((*it)->name, n.text)) ||
            (*it)->instance != instance)
            continue;
        // A class that still has windows stays registered.
        if ((*it)->windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        all.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

// The instance does not need to match: find falls back to another module's class of that name.
// Extra-byte counts and the menu name are always reported as 0 and null.
template <typename Ex> BOOL classInfo(HINSTANCE instance, const void* name, bool wide, Ex* out) {
    if (!out || !name) return FALSE;
    std::lock_guard guard(queueLock());
    auto c = find(nameOf(name, wide), instance);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = out->cbWndExtra = 0;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hIconSm = c->smallIcon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszMenuName = nullptr;
    // The name is the caller's own text (or atom), as the original gives it.
    out->lpszClassName = static_cast<decltype(out->lpszClassName)>(name);
    return TRUE;
}

} // namespace

std::shared_ptr<WindowClass> findClass(const void* name, bool wide, HINSTANCE instance) {
    if (!name) return nullptr;
    return find(nameOf(name, wide), instance);
}

} // namespace kvui

using namespace kvui;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    return wc && wc->cbSize == sizeof(WNDCLASSEXA) ? registerClass(*wc, false) : ATOM(0);
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    return wc && wc->cbSize == sizeof(WNDCLASSEXW) ? registerClass(*wc, true) : ATOM(0);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    return wc ? registerClass(extended(*wc), false) : ATOM(0);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    return wc ? registerClass(extended(*wc), true) : ATOM(0);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) {
    return name ? unregisterClass(name, false, instance) : FALSE;
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
    return name ? unregisterClass(name, true, instance) : FALSE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA wc) {
    return classInfo(instance, name, false, wc);
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW wc) {
    return classInfo(instance, name, true, wc);
}

// Copies at most maxCount-1 characters and always terminates; for example, "Button" with maxCount
// 4 gives "But" and returns 3.
int WINAPI GetClassNameW(HWND window, LPWSTR name, int maxCount) {
    if (!name || maxCount <= 0) return 0;
    std::wstring text;
    {
        std::lock_guard guard(queueLock());
        ClassWindow* w = classWindowLocked(window);
        if (!w) return 0;
        text = w->cls->name;
    }
    const int n = std::min<int>(int(text.size()), maxCount - 1);
    std::wmemcpy(name, text.data(), size_t(n));
    name[n] = 0;
    return n;
}

int WINAPI GetClassNameA(HWND window, LPSTR name, int maxCount) {
    // 257 wide characters hold the longest name registerClass accepts (256) plus the terminator,
    // so the name is never cut before conversion.
    std::wstring text(257, L'\0');
    const int n = GetClassNameW(window, text.data(), int(text.size()));
    if (n == 0) return 0;
    text.resize(size_t(n));
    // The name is converted through QString to fromQt's narrow form, then copied into the caller's
    // buffer.
    return copyText(fromQt(QString::fromStdWString(text)), name, maxCount);
}

} // extern "C"
