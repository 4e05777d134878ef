// The message loop's services to the rest of the framework (message_loop.cpp).
#pragma once
#include <windows.h>

namespace kvui {

// Dispatches what waits in the UI thread's queue when its Qt loop, not
// GetMessage, is running; called on the UI thread when the queue wakes it.
void drainUiQueue();
// Queues input (mouse, keys) for a window with a procedure; `character` is
// what TranslateMessage makes of a key press.
void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, wchar_t character = 0);
// SetTimer / KillTimer for windows with a procedure and for threads
// (window null); false when `window` is neither.
bool setQueueTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc, UINT_PTR& result);
bool killQueueTimer(HWND window, UINT_PTR id, BOOL& result);
// The UI thread's Qt loop ended on a quit: the request is used up.
void clearUiQuit();

} // namespace kvui
