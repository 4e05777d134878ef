/*
 * Builds trackbar and up-down controls for dialog items as Qt sliders and scroll bars, and answers
 * the control messages a program sends them. createCommonControl makes the widget.
 * controlRegistered runs once the control has a handle and siblings, to find an auto buddy, and
 * defaultControlMessage then routes messages. Changes the user makes reach the parent as
 * WM_HSCROLL or WM_VSCROLL through scrollNotify. Changes made by messages happen under a
 * QSignalBlocker and send nothing. An up-down control keeps its bounds and buddy as dynamic
 * properties on its scroll bar, and having the lower-bound property is what marks a widget as an
 * up-down control.
 */
#include "common_controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include "commctrl.h"
#include "control_ops.h"
#include "runtime.h"
#include "window_registry.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>

namespace kvui {

namespace {

// An up-down control: a scroll bar whose arrows step the position, which
// it shows in its buddy (the control before it in the dialog) with
// UDS_SETBUDDYINT. Its range may run downwards (lower > upper).
constexpr const char* kLower = "kvUdLower";
constexpr const char* kUpper = "kvUdUpper";
// The buddy's HWND is stored as a qulonglong, and zero means no buddy.
constexpr const char* kBuddy = "kvUdBuddy";

// wParam carries the code in its low word and the position, cut to 16 bits, in its high word;
// lParam is the control's handle. A control with no registry record sends nothing.
void scrollNotify(QWidget* control, Qt::Orientation orientation, int code, int pos) {
    HWND handle = handleOf(control);
    auto record = recordOf(handle);
    if (!record) return;
    sendMessage(record->parent, orientation == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(handle));
}

// The range is 0..100 by default. While the thumb is held down, each change goes out as
// TB_THUMBTRACK, and other changes go out as TB_THUMBPOSITION. Releasing the thumb adds
// TB_ENDTRACK with the final value.
QWidget* createTrackbar(QWidget* parent, const KvDialogItemData& item) {
    auto* slider = new QSlider(item.style & TBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
    slider->setRange(0, 100);
    slider->setTickPosition(item.style & TBS_NOTICKS ? QSlider::NoTicks : QSlider::TicksBelow);
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider](int pos) {
        scrollNotify(slider, slider->orientation(),
                     slider->isSliderDown() ? TB_THUMBTRACK : TB_THUMBPOSITION, pos);
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [slider] {
        scrollNotify(slider, slider->orientation(), TB_ENDTRACK, slider->value());
    });
    return slider;
}

int udLower(QWidget* w) {
    return w->property(kLower).toInt();
}
int udUpper(QWidget* w) {
    return w->property(kUpper).toInt();
}

// The position as the program sees it (lower..upper, either direction).
int udPos(QScrollBar* bar) {
    // With a downward range the bar's value is mirrored within its range. Lower 100 and upper 0
    // give a bar range of 0..100, and a bar value of 30 reads as 70.
    bool down = udLower(bar) > udUpper(bar);
    return down ? bar->maximum() - (bar->value() - bar->minimum()) : bar->value();
}

// Writes the position as decimal text into the buddy; with no buddy nothing happens.
void udShow(QScrollBar* bar) {
    HWND buddy = reinterpret_cast<HWND>(bar->property(kBuddy).value<qulonglong>());
    if (buddy) SetWindowTextA(buddy, std::to_string(udPos(bar)).c_str());
}

// The position is read before the bounds change, because udPos interprets the bar through them. It
// is then put back into the new range, in the new direction, and setValue clamps it.
void udSetRange(QScrollBar* bar, int lower, int upper) {
    QSignalBlocker quiet(bar);
    int pos = udPos(bar);
    bar->setProperty(kLower, lower);
    bar->setProperty(kUpper, upper);
    bar->setRange(std::min(lower, upper), std::max(lower, upper));
    // Qt's bar grows downwards: an upward range is mirrored.
    bar->setInvertedAppearance(lower <= upper);
    bar->setValue(lower > upper ? bar->maximum() - (pos - bar->minimum()) : pos);
}

// The position is clamped to the range, which min and max make the same in either direction, and
// then mirrored for a downward range. With lower 100, upper 0 and pos 30, the bar is set to 70,
// and udPos reads back 30.
void udSetPos(QScrollBar* bar, int pos) {
    QSignalBlocker quiet(bar);
    int low = bar->minimum(), high = bar->maximum();
    pos = std::clamp(pos, low, high);
    bar->setValue(udLower(bar) > udUpper(bar) ? high - (pos - low) : pos);
    if (bar->property("kvUdSetBuddyInt").toBool()) udShow(bar);
}

// The properties are set before udSetRange because it reads the current position through them. A
// page step of 1 makes a click on the track move one step, like an arrow.
QWidget* createUpDown(QWidget* parent, const KvDialogItemData& item) {
    auto* bar = new QScrollBar(item.style & UDS_HORZ ? Qt::Horizontal : Qt::Vertical, parent);
    bar->setPageStep(1);
    bar->setProperty("kvUdSetBuddyInt", (item.style & UDS_SETBUDDYINT) != 0);
    // The default range runs from 100 down to 0.
    bar->setProperty(kLower, 100);
    bar->setProperty(kUpper, 0);
    udSetRange(bar, 100, 0);
    // Only user changes arrive here, because the program's changes are made with signals blocked.
    // The buddy is updated, and the parent receives the position as the program sees it.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar] {
        if (bar->property("kvUdSetBuddyInt").toBool()) udShow(bar);
        scrollNotify(bar, bar->orientation(), SB_THUMBPOSITION, udPos(bar));
    });
    return bar;
}

// The buddy of an up-down control with UDS_AUTOBUDDY: the previous sibling.
void attachAutoBuddy(QWidget* control, HWND dialog) {
    // Walks the dialog's children in order and keeps the last one before this control; a control
    // that comes first gets a null buddy.
    HWND self = handleOf(control);
    HWND previous = nullptr;
    for (HWND child : childrenOf(dialog)) {
        if (child == self) break;
        previous = child;
    }
    control->setProperty(kBuddy, reinterpret_cast<qulonglong>(previous));
}

// Unknown messages return 0.
LRESULT trackbarMessage(QSlider* slider, UINT message, WPARAM wParam, LPARAM lParam) {
    QSignalBlocker quiet(slider); // the program's changes send no notification
    switch (message) {
    case TBM_GETPOS:
        return slider->value();
    case TBM_GETRANGEMIN:
        return slider->minimum();
    case TBM_GETRANGEMAX:
        return slider->maximum();
    case TBM_SETPOS:
        slider->setValue(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // The low word is the minimum and the high word the maximum, each a signed 16-bit value,
        // so MAKELONG(-5, 50) sets the range -5..50.
        slider->setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
    case TBM_SETRANGEMIN:
        slider->setMinimum(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGEMAX:
        slider->setMaximum(static_cast<int>(lParam));
        return 0;
    case TBM_SETTICFREQ:
        slider->setTickInterval(static_cast<int>(wParam));
        return 0;
    // Setting the page or line size returns the previous size.
    case TBM_SETPAGESIZE: {
        int previous = slider->pageStep();
        slider->setPageStep(static_cast<int>(lParam));
        return previous;
    }
    case TBM_GETPAGESIZE:
        return slider->pageStep();
    case TBM_SETLINESIZE: {
        int previous = slider->singleStep();
        slider->setSingleStep(static_cast<int>(lParam));
        return previous;
    }
    case TBM_GETLINESIZE:
        return slider->singleStep();
    }
    return 0;
}

// Bounds and position are given as the program sees them, in either direction. Unknown messages
// return 0.
LRESULT upDownMessage(QScrollBar* bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case UDM_SETRANGE: // upper in the low word, lower in the high word
        // UDM_GETRANGE packs the bounds the same way: upper in the low word, lower in the high
        // word.
        udSetRange(bar, static_cast<SHORT>(HIWORD(lParam)), static_cast<SHORT>(LOWORD(lParam)));
        return 0;
    case UDM_SETRANGE32:
        udSetRange(bar, static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(udUpper(bar), udLower(bar));
    case UDM_GETRANGE32:
        // The 32-bit query writes only through the pointers that are non-null.
        if (wParam) *reinterpret_cast<int*>(wParam) = udLower(bar);
        if (lParam) *reinterpret_cast<int*>(lParam) = udUpper(bar);
        return 0;
    case UDM_SETPOS:
    // Both forms return the previous position, and the 16-bit form takes a signed low word. With
    // UDS_SETBUDDYINT, udSetPos also shows the new position in the buddy.
    case UDM_SETPOS32: {
        int previous = udPos(bar);
        udSetPos(bar, message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam))
                                            : static_cast<int>(lParam));
        return previous;
    }
    case UDM_GETPOS:
        return MAKELONG(udPos(bar), 0);
    case UDM_GETPOS32:
        // The error flag is set to FALSE, which reports that no error occurred.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return udPos(bar);
    case UDM_SETBUDDY: {
        // Swapping buddies leaves both buddies' text as it was and returns the previous handle.
        LRESULT previous = static_cast<LRESULT>(bar->property(kBuddy).value<qulonglong>());
        bar->setProperty(kBuddy, static_cast<qulonglong>(wParam));
        return previous;
    }
    case UDM_GETBUDDY:
        return static_cast<LRESULT>(bar->property(kBuddy).value<qulonglong>());
    }
    return 0;
}

} // namespace

// Class names are compared without regard to case, and a null name counts as empty. Any class
// other than these two gives null.
QWidget* createCommonControl(QWidget* parent, const KvDialogItemData& item) {
    const char* cls = item.className ? item.className : "";
    if (strcasecmp(cls, TRACKBAR_CLASSA) == 0) return createTrackbar(parent, item);
    if (strcasecmp(cls, UPDOWN_CLASSA) != 0) return nullptr;
    return createUpDown(parent, item);
}

// Only up-down controls with UDS_AUTOBUDDY get a buddy here. This must run after registration so
// that the control and its earlier siblings have handles.
void controlRegistered(QWidget* control, const KvDialogItemData& item, HWND dialog) {
    if (control->property(kLower).isValid() && (item.style & UDS_AUTOBUDDY))
        attachAutoBuddy(control, dialog);
}

// Text, check, click and edit messages are handled first. Each widget-specific case applies only
// when the cast matches the widget's type. Everything else goes to the trackbar or up-down handler
// according to the widget's kind. A handle with no widget, or a message nothing handles, gives 0.
LRESULT defaultControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = widgetOf(window);
    if (!widget) return 0;
    switch (message) {
    case WM_SETTEXT:
        return SetWindowTextA(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthA(window);
    case BM_GETCHECK:
        return buttonCheck(window);
    case BM_SETCHECK:
        setButtonCheck(window, static_cast<int>(wParam));
        return 0;
    case BM_CLICK:
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->click();
        return 0;
    case EM_LIMITTEXT:
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setMaxLength(wParam ? static_cast<int>(wParam) : 0x7FFFFFFE);
        return 0;
    case EM_SETREADONLY:
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setReadOnly(wParam != 0);
        return TRUE;
    }
    if (auto* slider = qobject_cast<QSlider*>(widget))
        return trackbarMessage(slider, message, wParam, lParam);
    if (widget->property(kLower).isValid())
        return upDownMessage(static_cast<QScrollBar*>(widget), message, wParam, lParam);
    return 0;
}

} // namespace kvui
