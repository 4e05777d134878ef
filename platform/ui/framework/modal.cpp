/*
 * Keeps the showing modal dialogs in start order, with the last entry as the innermost one,
 * alongside a first-in, first-out queue of test actions. Each modalStarted call appends its dialog
 * and takes at most one queued action. It runs that action from a zero-delay single-shot timer on
 * the dialog's widget. The file dialog and message box hooks are function-local statics: tests
 * replace them, and dialogs read them by reference.
 */
#include "modal.h"

#include <QTimer>

#include "test_hooks.h"
#include "window_registry.h"

#include <deque>
#include <functional>
#include <vector>

namespace kvui {

namespace {

std::vector<HWND>& showing() {
    static std::vector<HWND> list;
    return list;
}

std::deque<std::function<void(HWND)>>& queued() {
    static std::deque<std::function<void(HWND)>> actions;
    return actions;
}

test::FileDialogHook& fileHook() {
    static test::FileDialogHook hook;
    return hook;
}

std::function<int(const test::MessageBoxRequest&)>& boxHook() {
    static std::function<int(const test::MessageBoxRequest&)> hook;
    return hook;
}

} // namespace

void modalStarted(HWND dialog) {
    showing().push_back(dialog);
    if (queued().empty()) return;
    auto action = std::move(queued().front());
    queued().pop_front();
    // Queued: it runs once the dialog's own loop is running.
    QTimer::singleShot(0, widgetOf(dialog), [dialog, action] {
        // The dialog may be gone by the time the timer fires, so the action is dropped unless the
        // handle still names a window.
        if (isWindowHandle(dialog)) action(dialog);
    });
}

void modalEnded(HWND dialog) {
    auto& list = showing();
    // Removes only the first match, wherever it sits in the list; a dialog that is not listed is
    // ignored.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == dialog) {
            list.erase(it);
            break;
        }
}

HWND innermostModal() {
    return showing().empty() ? nullptr : showing().back();
}

const test::FileDialogHook& fileDialogHook() {
    return fileHook();
}
const std::function<int(const test::MessageBoxRequest&)>& messageBoxHook() {
    return boxHook();
}

namespace test {
void onNextModal(std::function<void(HWND dialog)> action) {
    queued().push_back(std::move(action));
}
void clearModalActions() {
    queued().clear();
}
HWND activeModalDialog() {
    return innermostModal();
}
void setFileDialogHook(FileDialogHook hook) {
    fileHook() = std::move(hook);
}
void setMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook) {
    boxHook() = std::move(hook);
}
} // namespace test

} // namespace kvui
