// Window messages below the UI layer: forwarded to the bridge the UI layer
// installs, or refused when there is none. Message boxes likewise go to the
// handler the UI layer installs, or to the debugger channel.
#include "text_codec.h"
#include "win32/debug.h"
#include "win32/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {
// The three bridge callbacks are atomics, so KvSetWindowBridge can replace them while other
// threads are posting or sending messages.
std::atomic<KvMessagePoster> poster{nullptr};
std::atomic<KvMessageSender> sender{nullptr};
std::atomic<KvWindowCheck> windowCheck{nullptr};
} // namespace

// A null callback makes the matching function refuse: PostMessageA and IsWindow return FALSE and
// SendMessageA returns 0.
extern "C" void KvSetWindowBridge(KvMessagePoster post, KvMessageSender send,
                                  KvWindowCheck isWindow) {
    poster = post;
    sender = send;
    windowCheck = isWindow;
}

extern "C" BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The callback is read once into a local, so the null test and the call use the same pointer
    // even if the bridge is swapped in between.
    KvMessagePoster post = poster;
    return post ? post(window, message, wParam, lParam) : FALSE;
}

extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KvMessageSender send = sender;
    return send ? send(window, message, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI IsWindow(HWND window) {
    KvWindowCheck check = windowCheck;
    return check ? check(window) : FALSE;
}

// Posted messages are passed through unchanged; only SendMessageW converts text.
extern "C" BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(window, message, wParam, lParam);
}

// Windows keep 8-bit text: wide text messages are converted on the way.
extern "C" LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The narrow copy lives only until SendMessageA returns. A null text is forwarded as 0 rather
    // than as an empty string.
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        std::string narrow = text ? kvwin32::wideToAnsi(text) : std::string();
        return SendMessageA(window, message, wParam,
                            text ? reinterpret_cast<LPARAM>(narrow.c_str()) : 0);
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // Both queries ask for the narrow length, fetch the narrow text into a buffer one larger
        // for the zero, and convert it. The wide length is counted after conversion because it can
        // differ from the narrow one.
        LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
        std::string narrow(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(window, WM_GETTEXT, narrow.size(), reinterpret_cast<LPARAM>(narrow.data()));
        std::wstring wide = kvwin32::ansiToWide(narrow.c_str());
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(wide.size());
        auto out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0) return 0;
        // wParam is the buffer size including the zero. With wParam 5 and the 6-character text
        // "Hello!", count is min(6, 4) = 4, so the buffer gets "Hell" plus the zero and the result
        // is 4.
        size_t count = std::min(wide.size(), static_cast<size_t>(wParam) - 1);
        std::wmemcpy(out, wide.data(), count);
        out[count] = 0;
        return static_cast<LRESULT>(count);
    }
    default:
        return SendMessageA(window, message, wParam, lParam);
    }
}

namespace {
std::atomic<KvMessageBoxHandler> messageBoxHandler{nullptr};

// MB_* values as the window system defines them (ui/winuser.h).
constexpr UINT kTypeMask = 0x0F, kDefaultMask = 0x300;
constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kYes = 6, kNo = 7;

// The button Enter would press in a box of this type.
int defaultAnswer(UINT type) {
    // Rows are indexed by the box type in the low four bits and columns by the default-button
    // number in bits 8 and 9. A 0 means that position has no button.
    static const int buttons[][3] = {
        {kOk, 0, 0},      {kOk, kCancel, 0},  {kAbort, kRetry, 5 /* IDIGNORE */},
        {kYes, kNo, kCancel}, {kYes, kNo, 0}, {kRetry, kCancel, 0}};
    UINT kind = type & kTypeMask;
    // Types beyond the table fall back to the OK-only row.
    if (kind >= sizeof buttons / sizeof buttons[0]) kind = 0;
    UINT index = (type & kDefaultMask) >> 8;
    // For type 0x104, kind is 4 (Yes/No) and index is 1, giving kNo. For 0x204, index 2 finds 0,
    // so the first button, kYes, is returned.
    int answer = index < 3 ? buttons[kind][index] : 0;
    return answer ? answer : buttons[kind][0];
}
} // namespace

extern "C" void KvSetMessageBoxHandler(KvMessageBoxHandler handler) {
    messageBoxHandler = handler;
}

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // An installed handler alone decides the answer. Without one, the box becomes a single line on
    // the debugger channel and on stderr, and the default button is returned at once. A null
    // caption prints as "Error".
    if (KvMessageBoxHandler handler = messageBoxHandler)
        return handler(owner, text, caption, type);
    std::string line = std::string(caption ? caption : "Error") + ": " + (text ? text : "") + "\n";
    OutputDebugStringA(line.c_str());
    std::fputs(line.c_str(), stderr);
    return defaultAnswer(type);
}

extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // Null text or caption stays null rather than becoming empty, so MessageBoxA and any handler
    // see the same nulls the caller passed.
    std::string narrowText = text ? kvwin32::wideToAnsi(text) : std::string();
    std::string narrowCaption = caption ? kvwin32::wideToAnsi(caption) : std::string();
    return MessageBoxA(owner, text ? narrowText.c_str() : nullptr,
                       caption ? narrowCaption.c_str() : nullptr, type);
}
