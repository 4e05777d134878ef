// Test support: drive live windows the way a user would, and answer modal
// dialogs, file dialogs and message boxes from the test. Only tests (and
// tools that script a program) use this; programs never do.
//
// Clicks, keys and typing go through Qt's input events or the controls' own
// user-facing signals, so they cause exactly the notifications a user's
// action would (BN_CLICKED, LBN_SELCHANGE, LBN_DBLCLK, menu WM_COMMAND).
// Everything here runs on the UI thread.
#pragma once
#include "windows.h"
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvui::test {

// Runs `action` once, with the dialog's handle, as soon as the next modal
// dialog (DoModal, the property frame) has been initialised and its loop
// runs. Actions queue up: each modal dialog takes the oldest one. A dialog
// that opens with no action queued waits for the user as usual.
void onNextModal(std::function<void(HWND dialog)> action);
void clearModalActions();

// The innermost modal dialog that is showing, or null.
HWND activeModalDialog();
// A top-level window of the framework by its caption, or null.
HWND findWindow(const char* caption);

HWND controlOf(HWND dialog, int id);
std::string windowText(HWND window);
std::string controlText(HWND dialog, int id);
bool isControlEnabled(HWND dialog, int id);
bool isVisible(HWND window);
// For an edit field: whether its whole text fits in the field's width, and
// whether the text's first character is in view (not scrolled off).
bool fieldFitsText(HWND dialog, int id);
bool fieldShowsTextStart(HWND dialog, int id);

// User actions. They return false when a user could not do it (no such
// control, disabled, greyed menu item).
bool clickButton(HWND dialog, int id);
bool typeText(HWND dialog, int id, const char* text); // replaces the field's text
enum class Key { Enter, Escape, F1, Tab };
bool pressKey(HWND dialog, Key key);
bool closeWindow(HWND window); // the title bar's close box
bool chooseMenuCommand(HWND window, UINT commandId);

std::vector<std::string> listBoxItems(HWND dialog, int id);
int listBoxSelection(HWND dialog, int id); // -1 for none
bool selectListBoxItem(HWND dialog, int id, int index);
bool doubleClickListBoxItem(HWND dialog, int id, int index);

// Menu bar entries of a window in order ("" for separators), with "&" kept.
struct MenuEntry {
    std::string text;
    UINT id = 0;
    bool enabled = true;
    bool separator = false;
    std::vector<MenuEntry> children;
};
std::vector<MenuEntry> menuBar(HWND window);

// The geometry of a control inside its dialog's client area, in pixels.
RECT controlRect(HWND dialog, int id);
// Child windows of a window (controls, the video window ...) in creation order.
std::vector<HWND> childWindows(HWND parent);
// Where a child window sits inside its parent's client area, in pixels.
RECT placement(HWND child);
// The colour a window shows at a point of its client area (0x00BBGGRR).
COLORREF pixelAt(HWND window, int x, int y);

// File dialog: the hook is consulted instead of showing the dialog. Return
// a path to choose it (checked against the flags like a user's choice),
// std::nullopt to cancel. A refused choice calls the hook again with
// `refusal` set; after 8 refusals the dialog counts as cancelled.
struct FileDialogRequest {
    bool open = true;
    std::string title;
    std::optional<std::string> initialDir;                    // as given, converted to a path
    std::vector<std::pair<std::string, std::string>> filters; // description, patterns
    DWORD flags = 0;
    DWORD maxFile = 0;
    HWND owner = nullptr;
    std::string refusal;
};
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
void setFileDialogHook(FileDialogHook hook); // empty function removes it
// What the real dialog shows for a request, made but not shown: the labels
// of its file-type list, and the patterns its file list is filtered by
// (those of the first file type).
struct FileDialogView {
    std::vector<std::string> fileTypes;
    std::vector<std::string> patterns;
};
FileDialogView fileDialogView(const FileDialogRequest& request);

// Message boxes: the hook answers instead of showing the box (IDOK ...).
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type = 0;
    HWND owner = nullptr;
};
void setMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook);

// Lets queued events (posted messages, repaints) run for about `milliseconds`.
void processEvents(int milliseconds = 0);
// Saves a picture of the window (client and menu bar) as PNG.
bool grabWindow(HWND window, const char* pngPath);

} // namespace kvui::test
