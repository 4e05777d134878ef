/*
 * Turns a dialog template into a Qt window. buildDialog creates a FrameWidget holding a
 * ClientWidget and registers it under a handle. It picks the template's font, measures its base
 * units, then creates one Qt widget per item from the item's class name and places it by scaling
 * dialog units through those units. Controls report clicks and edits to the dialog as WM_COMMAND
 * messages carrying the item's identifier and a notification code. The base units stay in the
 * window's record so mapDialogRect converts later rectangles the same way; without a record it
 * uses 4 and 8, which leave values unchanged.
 */
#include "dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "common_controls.h"
#include "frame_widget.h"
#include "icons.h"
#include "list_box.h"
#include "runtime.h"
#include "window_registry.h"

#include <climits>
#include <cstring>

namespace kvui {

namespace {

// Multiplies in 64 bits so the product cannot overflow int, then divides with halves rounded away
// from zero: 10*6/4 gives (60+2)/4 = 15, and -10*6/4 gives (-60-2)/4 = -15, because integer
// division truncates toward zero. The denominator must not be zero.
int mulDiv(int value, int numerator, int denominator) {
    long long v = static_cast<long long>(value) * numerator;
    return static_cast<int>((v >= 0 ? v + denominator / 2 : v - denominator / 2) / denominator);
}

// Only SS_CENTER and SS_RIGHT change the horizontal alignment; every other static type aligns
// left, and text always starts at the top.
Qt::Alignment staticAlignment(DWORD style) {
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// The low word of wParam carries the control identifier and the high word the notification code;
// lParam carries the control's handle, as in a Win32 notification.
void notifyParent(HWND dialog, int id, int code, QWidget* control) {
    sendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, code),
                reinterpret_cast<LPARAM>(handleOf(control)));
}

// Only the group box title goes through withoutMnemonics; check boxes, radio buttons and push
// buttons receive the template text unchanged.
QWidget* createButton(QWidget* parent, const KvDialogItemData& item, HWND dialog) {
    QString text = toQt(item.text);
    switch (item.style & BS_TYPEMASK) {
    case BS_GROUPBOX:
        return new QGroupBox(withoutMnemonics(text), parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new QCheckBox(text, parent);
        // Only the two 3-state types allow the third state; plain and auto check boxes stay
        // two-state.
        box->setTristate((item.style & BS_TYPEMASK) == BS_3STATE ||
                         (item.style & BS_TYPEMASK) == BS_AUTO3STATE);
        // [=] copies the item, so the handler does not depend on the template outliving the
        // dialog. Using the box as the context object ends the connection when the box is
        // destroyed.
        QObject::connect(box, &QCheckBox::clicked, box,
                         [=] { notifyParent(dialog, item.id, BN_CLICKED, box); });
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new QRadioButton(text, parent);
        QObject::connect(radio, &QRadioButton::clicked, radio,
                         [=] { notifyParent(dialog, item.id, BN_CLICKED, radio); });
        return radio;
    }
    // Every button type not named above becomes a push button.
    default: {
        auto* button = new QPushButton(text, parent);
        // Auto-default is switched off so Qt never promotes a focused button on its own; the
        // frame's key handler picks the Enter target from the record's defaultId instead.
        button->setAutoDefault(false);
        button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QPushButton::clicked, button,
                         [=] { notifyParent(dialog, item.id, BN_CLICKED, button); });
        return button;
    }
    }
}

QWidget* createEdit(QWidget* parent, const KvDialogItemData& item, HWND dialog) {
    auto* edit = new QLineEdit(toQt(item.text), parent);
    // The program sets no limit: the field takes any length of text.
    edit->setMaxLength(INT_MAX);
    edit->setCursorPosition(0); // the start of a text that does not fit shows
    edit->setReadOnly(item.style & ES_READONLY);
    if (item.style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    // ES_CENTER is tested first, so a style carrying both flags centres the text; with neither
    // flag, QLineEdit keeps its own default alignment.
    if (item.style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if (item.style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!(item.style & WS_BORDER)) edit->setFrame(false);
    // textChanged also fires when the program itself sets the text, so EN_CHANGE reaches the
    // dialog in that case too.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [=] { notifyParent(dialog, item.id, EN_CHANGE, edit); });
    return edit;
}

// For SS_ICON the item text names an icon in the module; if loading fails, the label stays empty
// but is still returned.
QWidget* createStatic(QWidget* parent, const KvDialogItemData& item, HMODULE module) {
    auto* label = new QLabel(parent);
    if ((item.style & SS_TYPEMASK) == SS_ICON) {
        if (HICON icon = loadIcon(module, item.text)) label->setPixmap(iconOf(icon).pixmap(32, 32));
        return label;
    }
    QString text = toQt(item.text);
    // The property keeps the text exactly as given, while the shown text may have its mnemonics
    // removed.
    label->setProperty(kStaticTextProperty, text);
    label->setText(item.style & SS_NOPREFIX ? text : withoutMnemonics(text));
    // Plain text, so characters that look like markup are shown as typed rather than read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(staticAlignment(item.style));
    // Every type except SS_LEFTNOWORDWRAP wraps, including centred and right-aligned text.
    label->setWordWrap((item.style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP);
    if (item.style & (WS_BORDER | SS_SUNKEN)) label->setFrameShape(QFrame::Box);
    return label;
}

// A template may leave the class out.
const char* classOf(const KvDialogItemData& item) {
    // A null class becomes an empty string, so the strcmp calls never receive null; the empty name
    // matches no known class.
    return item.className ? item.className : "";
}

// Class names match exactly and case-sensitively. Common controls are tried only after the
// built-in classes, and SCROLLBAR only after common controls have declined.
QWidget* createControl(QWidget* parent, const KvDialogItemData& item, HWND dialog, HMODULE module) {
    const char* cls = classOf(item);
    if (std::strcmp(cls, "BUTTON") == 0) return createButton(parent, item, dialog);
    if (std::strcmp(cls, "EDIT") == 0) return createEdit(parent, item, dialog);
    if (std::strcmp(cls, "STATIC") == 0) return createStatic(parent, item, module);
    // The list box gets only its style here; buildDialog attaches its handle and identifier once
    // the control is registered.
    if (std::strcmp(cls, "LISTBOX") == 0) return new ListBoxWidget(parent, item.style);
    if (std::strcmp(cls, "COMBOBOX") == 0) {
        auto* combo = new QComboBox(parent);
        // The low two style bits select the combo type: CBS_SIMPLE and CBS_DROPDOWN give an
        // editable field, and any other value a fixed list.
        combo->setEditable((item.style & 3) == CBS_DROPDOWN || (item.style & 3) == CBS_SIMPLE);
        return combo;
    }
    if (QWidget* common = createCommonControl(parent, item)) return common;
    if (std::strcmp(cls, "SCROLLBAR") == 0)
        return new QScrollBar(item.style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
    // A class we do not know: an empty placeholder keeps the layout.
    return new QWidget(parent);
}

// CustomizeWindowHint removes Qt's default decorations, so only the hints whose styles are set
// appear; for example, WS_CAPTION without WS_SYSMENU gives a title bar with no close button.
Qt::WindowFlags frameFlags(DWORD style, DWORD exStyle) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    if (exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
    return flags;
}

} // namespace

// Dividing the 52 letters' width by 26 gives twice the average letter width; adding 1 and halving
// rounds it. A width of 338 gives 13, then 14/2 = 7.
BaseUnits baseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

QFont dialogFont(const KvDialogData& t) {
    // A null or empty name falls back to MS Sans Serif, and the sans-serif hint lets Qt substitute
    // a similar font where that one is missing.
    QFont font(t.fontName && *t.fontName ? toQt(t.fontName) : QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // A point size of zero or less becomes 8. Weights from 600 up are bold; lighter weights leave
    // the font's default weight.
    font.setPointSize(t.pointSize > 0 ? t.pointSize : 8);
    if (t.weight >= 600) font.setBold(true);
    font.setItalic(t.italic != 0);
    return font;
}

HWND buildDialog(const KvDialogData& t, HWND parent, HMODULE module) {
    ensureApplication();
    // WS_CHILD decides the whole shape: an undecorated widget inside the parent's client area, or
    // a top-level window decorated from the template styles.
    const bool child = t.style & WS_CHILD;
    QWidget* parentWidget = child ? clientOf(parent) : widgetOf(parent);
    auto* frame =
        new FrameWidget(parentWidget, child ? Qt::Widget : frameFlags(t.style, t.exStyle));
    // An application window gets its own task-bar entry: no owner window.
    if (!child && (t.exStyle & WS_EX_APPWINDOW)) frame->setParent(nullptr, frame->windowFlags());
    HWND handle =
        registerWindow(frame, WindowKind::Frame, child ? parent : nullptr, 0, t.style, t.exStyle);
    auto* client = new ClientWidget(frame, handle);
    frame->attach(handle, client);
    // The record is used without a check, so registerWindow must have created it for this handle.
    auto record = recordOf(handle);
    record->client = client;

    QFont font = dialogFont(t);
    frame->setFont(font);
    BaseUnits units = baseUnitsOf(font);
    record->baseUnitX = units.x;
    record->baseUnitY = units.y;
    frame->setWindowTitle(toQt(t.caption));

    // Items are created in template order, which also sets their stacking order among siblings.
    for (unsigned i = 0; i < t.itemCount; ++i) {
        const KvDialogItemData& item = t.items[i];
        // Controls are children of the client widget, so their coordinates start below any menu
        // bar.
        QWidget* control = createControl(client, item, handle, module);
        HWND controlHandle =
            registerWindow(control, WindowKind::Control, handle, item.id, item.style, item.exStyle);
        // The list box needs its own handle, which exists only after registerWindow.
        if (auto* list = dynamic_cast<ListBoxWidget*>(control))
            list->attach(controlHandle, handle, item.id);
        controlRegistered(control, item, handle);
        // If several items are BS_DEFPUSHBUTTON, the last one becomes the default.
        if (std::strcmp(classOf(item), "BUTTON") == 0 &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            record->defaultId = static_cast<UINT>(item.id);
        // Horizontal values scale by base unit x over 4 and vertical ones by base unit y over 8.
        // With units 6 and 13, x 10 becomes 60/4 = 15 and y 20 becomes (260+4)/8 = 33.
        control->setGeometry(mulDiv(item.x, units.x, 4), mulDiv(item.y, units.y, 8),
                             mulDiv(item.cx, units.x, 4), mulDiv(item.cy, units.y, 8));
        control->setEnabled(!(item.style & WS_DISABLED));
        // Without WS_TABSTOP a focusable control takes focus only by click, so Tab passes over it;
        // controls that take no focus are left alone.
        if (!(item.style & WS_TABSTOP) && control->focusPolicy() != Qt::NoFocus)
            control->setFocusPolicy(Qt::ClickFocus);
        // Lowering puts the group box below every sibling, so it never covers the controls drawn
        // inside it.
        if (qobject_cast<QGroupBox*>(control)) control->lower();
        control->setVisible(item.style & WS_VISIBLE);
    }

    int width = mulDiv(t.cx, units.x, 4), height = mulDiv(t.cy, units.y, 8);
    frame->resize(width, height);
    // Only top-level dialogs without WS_THICKFRAME are fixed in size; child dialogs can still be
    // resized.
    if (!(t.style & WS_THICKFRAME) && !child) frame->setFixedSize(width, height);
    // Only a child dialog takes its position from the template; a top-level window is left where
    // the window system puts it.
    if (child) frame->move(mulDiv(t.x, units.x, 4), mulDiv(t.y, units.y, 8));
    return handle;
}

// Each edge converts on its own, so right and bottom stay edge coordinates rather than becoming a
// width and height.
RECT mapDialogRect(HWND dialog, const RECT& r) {
    auto record = recordOf(dialog);
    int bx = record ? record->baseUnitX : 4, by = record ? record->baseUnitY : 8;
    return RECT{mulDiv(r.left, bx, 4), mulDiv(r.top, by, 8), mulDiv(r.right, bx, 4),
                mulDiv(r.bottom, by, 8)};
}

} // namespace kvui
