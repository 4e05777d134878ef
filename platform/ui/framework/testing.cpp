// Test support: user actions on live windows (ui/testing.h).
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include "control_ops.h"
#include "frame_widget.h"
#include "list_box.h"
#include "menus.h"
#include "modal.h"
#include "runtime.h"
#include "ui/testing.h"
#include "window_registry.h"

namespace kvui::test {

namespace {

// Null when the control is missing, disabled or hidden, so actions fail where a user could not act
// either.
QWidget* usableControl(HWND dialog, int id) {
    QWidget* w = widgetOf(childById(dialog, id));
    return w && w->isEnabled() && w->isVisible() ? w : nullptr;
}

// Press then release, both delivered synchronously; a key of 0 with text carries a plain
// character.
void sendKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    // Press and double-click report the left button held, while release reports no buttons held,
    // as in a real click.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Returns the first top-level window whose text equals caption exactly, or null if none does.
HWND findWindow(const char* caption) {
    for (HWND window : topLevelWindows())
        if (windowText(window) == caption) return window;
    return nullptr;
}

HWND controlOf(HWND dialog, int id) {
    return childById(dialog, id);
}

std::string windowText(HWND window) {
    // Text longer than 4095 characters is cut to fit the buffer with its terminating zero.
    char text[4096];
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string controlText(HWND dialog, int id) {
    return windowText(childById(dialog, id));
}

bool isControlEnabled(HWND dialog, int id) {
    return IsWindowEnabled(childById(dialog, id));
}

bool isVisible(HWND window) {
    return IsWindowVisible(window);
}

bool clickButton(HWND dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(usableControl(dialog, id));
    if (!button) return false;
    button->click();
    return true;
}

namespace {

QLineEdit* fieldOf(HWND dialog, int id) {
    return qobject_cast<QLineEdit*>(widgetOf(controlOf(dialog, id)));
}

// The text area as QLineEdit lays it out: the style's contents rectangle
// less the text margins and the widget's fixed 2-pixel side margins.
QRect textArea(QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return area.marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
}

} // namespace

bool fieldFitsText(HWND dialog, int id) {
    QLineEdit* edit = fieldOf(dialog, id);
    // False when the control is not a line edit; otherwise it compares the whole text's width with
    // the text area, so 120 pixels of text in a 116-pixel area does not fit.
    return edit && edit->fontMetrics().horizontalAdvance(edit->text()) <= textArea(edit).width();
}

// Where the text's first character is drawn: the cursor's place less the
// width of the text before it (painting settles the scroll position).
static int textStartX(QLineEdit* edit) {
    edit->grab();
    // The cursor rectangle from the input method query, in the edit's own coordinates.
    const int cursorX = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    return cursorX -
           edit->fontMetrics().horizontalAdvance(edit->text().left(edit->cursorPosition()));
}

bool fieldShowsTextStart(HWND dialog, int id) {
    QLineEdit* edit = fieldOf(dialog, id);
    if (!edit) return false;
    // Compared with the field scrolled to its start, then left as it was.
    const int position = edit->cursorPosition();
    const int shown = textStartX(edit);
    edit->setCursorPosition(0);
    const int start = textStartX(edit);
    edit->setCursorPosition(position);
    // A field scrolled to the right draws its first character left of where it would be at cursor
    // 0, with one pixel of slack allowed. For example, start 4 and shown -30 gives false.
    return shown >= start - 1;
}

bool typeText(HWND dialog, int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(usableControl(dialog, id));
    if (!edit || edit->isReadOnly()) return false;
    // Focus first so the key events reach the edit; selecting all and then pressing Delete clears
    // the old text.
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    sendKey(edit, Qt::Key_Delete);
    // One key event per character, so the edit handles each one as a typed key rather than
    // receiving a set text.
    for (QChar c : toQt(text))
        sendKey(edit, 0, QString(c));
    return true;
}

bool pressKey(HWND dialog, Key key) {
    QWidget* frame = widgetOf(dialog);
    if (!frame || !frame->isVisible()) return false;
    // Keys go to the widget with focus inside the window, or else to the window itself.
    QWidget* target = frame->focusWidget() ? frame->focusWidget() : frame;
    switch (key) {
    case Key::Enter:
        sendKey(target, Qt::Key_Return);
        break;
    case Key::Escape:
        sendKey(target, Qt::Key_Escape);
        break;
    case Key::F1:
        sendKey(target, Qt::Key_F1);
        break;
    case Key::Tab:
        sendKey(target, Qt::Key_Tab);
        break;
    }
    return true;
}

bool closeWindow(HWND window) {
    QWidget* frame = widgetOf(window);
    // Only top-level windows qualify; true means a close was requested, which the window's close
    // handling may still refuse.
    if (!frame || !frame->isWindow()) return false;
    frame->close();
    return true;
}

bool chooseMenuCommand(HWND window, UINT commandId) {
    return chooseCommand(window, commandId);
}

std::vector<std::string> listBoxItems(HWND dialog, int id) {
    std::vector<std::string> out;
    HWND list = childById(dialog, id);
    std::string text;
    // Reads items by index until listText reports none at that index.
    for (int i = 0; listText(list, i, text); ++i)
        out.push_back(text);
    return out;
}

int listBoxSelection(HWND dialog, int id) {
    return listCurSel(childById(dialog, id));
}

bool selectListBoxItem(HWND dialog, int id, int index) {
    auto* list = dynamic_cast<ListBoxWidget*>(usableControl(dialog, id));
    if (!list || index < 0 || index >= list->count()) return false;
    QRect r = list->visualItemRect(list->item(index));
    // An item scrolled out of view has an invalid rectangle, so it is scrolled into view first so
    // the click lands on it.
    if (!r.isValid()) {
        list->scrollToItem(list->item(index));
        r = list->visualItemRect(list->item(index));
    }
    sendMouse(list->viewport(), QEvent::MouseButtonPress, r.center());
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, r.center());
    return true;
}

bool doubleClickListBoxItem(HWND dialog, int id, int index) {
    auto* list = dynamic_cast<ListBoxWidget*>(usableControl(dialog, id));
    // Selects with a single click first, then sends double-click and release, the order of events
    // a real double click produces.
    if (!list || !selectListBoxItem(dialog, id, index)) return false;
    QPoint at = list->visualItemRect(list->item(index)).center();
    sendMouse(list->viewport(), QEvent::MouseButtonDblClick, at);
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
    return true;
}

std::vector<MenuEntry> menuBar(HWND window) {
    return describeBar(window);
}

RECT placement(HWND child) {
    QWidget* w = widgetOf(child);
    if (!w) return RECT{0, 0, 0, 0};
    QRect g = w->geometry();
    // Right and bottom are exclusive as in Win32: a 50×14 widget at (10, 20) gives {10, 20, 60,
    // 34}.
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

RECT controlRect(HWND dialog, int id) {
    return placement(childById(dialog, id));
}

std::vector<HWND> childWindows(HWND parent) {
    return childrenOf(parent);
}

COLORREF pixelAt(HWND window, int x, int y) {
    QWidget* w = widgetOf(window);
    if (!w) return 0;
    QImage image = w->grab().toImage();
    // Out-of-range coordinates and unknown windows both give 0, the same value as black.
    if (!image.valid(x, y)) return 0;
    QRgb c = image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

void processEvents(int milliseconds) {
    ensureApplication();
    QElapsedTimer timer;
    timer.start();
    // The do-while handles events at least once, even for 0 milliseconds, in slices of at most 10
    // ms.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects queued with deleteLater are destroyed here too, since processEvents alone does
        // not run deferred deletions.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

bool grabWindow(HWND window, const char* pngPath) {
    QWidget* w = widgetOf(window);
    // False when the window is unknown or the PNG cannot be written.
    return w && w->grab().save(toQt(pngPath), "PNG");
}

} // namespace kvui::test
