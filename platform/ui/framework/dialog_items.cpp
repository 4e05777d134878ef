// Dialog items by identifier, and the wide forms of the window functions.
// Windows keep 8-bit text (the ANSI code page); wide text is converted on
// the way in and out.
#include "class_window.h"
#include "afxwin.h"
#include "win32/text_std.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {
// A null pointer becomes an empty string, so the A functions always receive valid text.
std::string narrow(LPCWSTR text) {
    return text ? kv::toNarrow(text, CP_ACP) : std::string();
}

// Copies the Win32 way: at most size-1 characters and a zero.
int deliver(const std::wstring& text, LPWSTR out, int size) {
    // A null buffer or a size of zero or less writes nothing. Text "hello" with size 4 copies
    // "hel" plus a zero and returns 3.
    if (!out || size <= 0) return 0;
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::wmemcpy(out, text.data(), count);
    out[count] = 0;
    return static_cast<int>(count);
}

std::string windowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    // The extra byte holds the terminator; a negative length counts as zero.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    // The string shrinks to what GetWindowTextA actually copied, so a failure that copies nothing
    // yields an empty string.
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), length + 1)));
    return text;
}

// A name that is a number travels as is; text is converted.
template <typename Result, typename Load>
Result loadByName(HINSTANCE module, LPCWSTR name, Load load) {
    // An integer resource identifier travels in pointer form and must pass through as is;
    // converting it would read it as text.
    if (IS_INTRESOURCE(name)) return load(module, reinterpret_cast<LPCSTR>(name));
    return load(module, narrow(name).c_str());
}
} // namespace

extern "C" BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    return SetWindowTextA(window, narrow(text).c_str());
}
extern "C" int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
    // An invalid window still gets an empty, zero-terminated buffer when there is room.
    if (!IsWindow(window)) return deliver(std::wstring(), text, maxCount);
    return deliver(kv::toWide(windowText(window), CP_ACP), text, maxCount);
}
extern "C" int WINAPI GetWindowTextLengthW(HWND window) {
    // The length counts wide characters after conversion, so for multibyte text it can be shorter
    // than the A length.
    return static_cast<int>(kv::toWide(windowText(window), CP_ACP).size());
}
extern "C" LONG WINAPI GetWindowLongW(HWND window, int index) {
    return GetWindowLongA(window, index);
}
extern "C" LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows with a procedure take text as the A forms do.
    if (kvui::isClassWindow(window)) return DefWindowProcA(window, message, wParam, lParam);
    // For other windows, the three text messages go to SendMessageW instead of DefWindowProcA.
    if (message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH)
        return SendMessageW(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}
extern "C" HICON WINAPI LoadIconW(HINSTANCE module, LPCWSTR name) {
    return loadByName<HICON>(module, name, LoadIconA);
}
extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE module, LPCWSTR name) {
    return loadByName<HCURSOR>(module, name, LoadCursorA);
}

extern "C" BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}
extern "C" BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}
extern "C" UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing item empties the caller's buffer when there is room and returns 0.
        if (text && maxCount > 0) *text = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, text, maxCount));
}
extern "C" UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return static_cast<UINT>(deliver(std::wstring(), text, maxCount));
    return static_cast<UINT>(GetWindowTextW(item, text, maxCount));
}

extern "C" BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // Signed output reinterprets the bits, so 0xFFFFFFFF prints as -1; unsigned prints 4294967295.
    std::string text = isSigned ? std::to_string(static_cast<INT>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

// Leading and trailing blanks are allowed; anything else, or a number out
// of range, gives 0 with *translated FALSE.
extern "C" UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // The flag is cleared first so that every early return reports failure.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    std::string text = windowText(item);
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // Empty or all-blank text fails. An unsigned read rejects a leading minus, which strtoll would
    // otherwise accept.
    if (!*begin || (!isSigned && *begin == '-')) return 0;
    char* end = nullptr;
    // errno is reset so an ERANGE seen afterwards comes from this strtoll call.
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // For example, "  42 " gives 42 with TRUE, "12a" fails because parsing stops at 'a', and
    // "4294967296" fails the unsigned range.
    bool inRange =
        isSigned ? value >= INT_MIN && value <= INT_MAX : value >= 0 && value <= UINT_MAX;
    if (errno == ERANGE || end == begin || (end && *end) || !inRange) return 0;
    if (translated) *translated = TRUE;
    // A negative signed value wraps modulo 2^32, so -1 returns 0xFFFFFFFF.
    return static_cast<UINT>(value);
}

extern "C" LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}
extern "C" LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    // TRUE means only that the item exists, not that the control accepted the check state.
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}
extern "C" UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}
extern "C" BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog)) return FALSE;
    // Every identifier from first to last inclusive is visited, and missing ones are skipped. A
    // check outside the range clears them all, and first greater than last changes nothing but
    // still returns TRUE.
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
