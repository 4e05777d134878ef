// Window messages below the UI layer: forwarded to the bridge the UI layer
// installs, or refused when there is none.
#include "win32/messages.h"

#include <atomic>

namespace {
std::atomic<KvMessagePoster> poster{nullptr};
std::atomic<KvMessageSender> sender{nullptr};
std::atomic<KvWindowCheck> windowCheck{nullptr};
} // namespace

extern "C" void KvSetWindowBridge(KvMessagePoster post, KvMessageSender send,
                                  KvWindowCheck isWindow) {
    poster = post;
    sender = send;
    windowCheck = isWindow;
}

extern "C" BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
