// MessageBox on QMessageBox, with the standard button sets and icons.
#include <QAbstractButton>
#include <QMessageBox>

#include "afxwin.h"
#include "modal.h"
#include "runtime.h"
#include "test_hooks.h"
#include "window_registry.h"

namespace {

struct Choice {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<Choice> buttonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconFor(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int showMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (const auto& hook = kvui::messageBoxHook())
        return hook({text ? text : "", caption ? caption : "Error", type, owner});
    kvui::ensureApplication();
    std::vector<Choice> choices = buttonsFor(type);
    QMessageBox box(iconFor(type), kvui::toQt(caption ? caption : "Error"), kvui::toQt(text),
                    QMessageBox::NoButton, kvui::widgetOf(owner));
    for (const Choice& c : choices)
        box.addButton(c.button);
    int defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    if (defaultIndex < static_cast<int>(choices.size()))
        box.setDefaultButton(choices[static_cast<size_t>(defaultIndex)].button);
    // Esc answers Cancel where there is one (Win32 ignores it otherwise, but a
    // single OK box takes Esc as OK).
    if ((type & MB_TYPEMASK) == MB_OK) box.setEscapeButton(QMessageBox::Ok);
    if (type & (MB_TOPMOST | MB_SETFOREGROUND | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if (clicked && box.standardButton(clicked) == c.button) return c.result;
    // Closed without a button: Cancel where offered, else the first button.
    for (const Choice& c : choices)
        if (c.result == IDCANCEL) return IDCANCEL;
    return choices.front().result;
}

// Message boxes are the Win32 layer's; it hands them to us once we are loaded.
const bool installed = (KvSetMessageBoxHandler(showMessageBox), true);

} // namespace
