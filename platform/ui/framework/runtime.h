// The UI thread's runtime: the Qt application (created on first use when the
// program did not go through the framework's main), message sending and
// posting, and text conversion between 8-bit text and Qt.
#pragma once
#include <QString>

#include "afxwin.h"

#include <string>

namespace kvui {

// Creates the QApplication if there is none yet and installs the message
// bridge and the video window factory. Safe to call repeatedly, from any
// thread. On the main thread the application is made there; elsewhere the
// window system gets a thread of its own (window_system.cpp). Does nothing
// once exit has stopped the window system.
void ensureApplication();
bool isUiThread();
bool isMainThread();

// The window system's own thread: starts it and runs `makeApplication`
// there (which makes the application and sets the window system up on it);
// false once exit has begun.
bool startWindowSystem(void (*makeApplication)());
// At exit: the thread destroys the application and goes idle. Idempotent.
void stopWindowSystem();
bool windowSystemEnded();
// On the UI thread, before its application goes: unbinds the window system.
void tearDownWindowSystem();

// Runs the window procedure of the window's object on the UI thread.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the UI thread's loop; FALSE for an unknown window
// or when no application exists. Any thread.
BOOL postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the innermost message loop run by CWinApp::Run.
void postQuit(int exitCode);
int runMainLoop();

// The message being handled on this thread (for CWnd::Default).
struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
const CurrentMessage* currentMessage();

inline QString toQt(const char* text) {
    return text ? QString::fromLocal8Bit(text) : QString();
}
inline std::string fromQt(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
// Win32 draws "&x" in a static text as an underlined x; a label shows it
// plain ("&&" is one "&").
QString withoutMnemonics(const QString& text);
// Where a static control keeps its text as the program gave it.
inline constexpr const char* kStaticTextProperty = "kvText";
// Copies text into a caller's buffer the Win32 way: at most size-1
// characters and a zero; returns the characters copied.
int copyText(const std::string& text, LPSTR buffer, int size);

} // namespace kvui
