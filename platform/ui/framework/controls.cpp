// The control classes over the control widgets.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "control_ops.h"
#include "icons.h"
#include "list_box.h"
#include "runtime.h"
#include "window_registry.h"

#include <climits>
#include <cstring>

namespace kvui {

namespace {
// Bounds-checked row lookup: yields null both for a null list and for any index outside
// 0..count-1, so callers can treat the two failures as one. With 3 rows, index 3 or -1 gives null.
QListWidgetItem* itemAt(ListBoxWidget* list, int index) {
    return list && index >= 0 && index < list->count() ? list->item(index) : nullptr;
}
} // namespace

// LB_ERR when the handle maps to no list box widget.
int listCount(HWND handle) {
    ListBoxWidget* list = listBoxOf(handle);
    return list ? list->count() : LB_ERR;
}

// An index equal to the count appends, and so does any negative index, because only an index above
// the count is refused. With 2 rows, index -1 inserts at 2 and returns 2, while index 5 returns
// LB_ERR. The Quiet guard is held for the whole change.
int listInsert(HWND handle, int index, const char* text) {
    ListBoxWidget* list = listBoxOf(handle);
    if (!list || index > list->count()) return LB_ERR;
    ListBoxWidget::Quiet quiet(list);
    if (index < 0) index = list->count();
    list->insertItem(index, toQt(text));
    return index;
}

// The null check is needed before sorted() is called. A sorted list takes the position from
// sortedPosition; any other list appends. The result is the index listInsert actually used.
int listAdd(HWND handle, const char* text) {
    ListBoxWidget* list = listBoxOf(handle);
    if (!list) return LB_ERR;
    return listInsert(handle, list->sorted() ? list->sortedPosition(toQt(text)) : list->count(),
                      text);
}

// Scans from the top and returns the lowest selected row, or LB_ERR when no row is selected or
// there is no list.
int listCurSel(HWND handle) {
    ListBoxWidget* list = listBoxOf(handle);
    if (!list) return LB_ERR;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
    return LB_ERR;
}

// Passing -1 clears both the selection and the current row and still reports LB_ERR, as
// LB_SETCURSEL does. An out-of-range index returns LB_ERR and leaves the selection untouched.
int listSetCurSel(HWND handle, int index) {
    ListBoxWidget* list = listBoxOf(handle);
    if (!list) return LB_ERR;
    ListBoxWidget::Quiet quiet(list);
    if (index == -1) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return LB_ERR;
    }
    QListWidgetItem* item = itemAt(list, index);
    if (!item) return LB_ERR;
    // The item is also selected explicitly instead of relying on the current row to carry the
    // selection. It is then scrolled into view.
    list->setCurrentRow(index);
    item->setSelected(true);
    list->scrollToItem(item);
    return index;
}

// Returns false for a missing list or an out-of-range index, and `text` is left as it was.
bool listText(HWND handle, int index, std::string& text) {
    QListWidgetItem* item = itemAt(listBoxOf(handle), index);
    if (!item) return false;
    text = fromQt(item->text());
    return true;
}

// The search starts one past `startAfter` and wraps through every row once. With 4 rows and
// startAfter 2, it visits 3, 0, 1, 2. A startAfter of -1, or one at or past the count, starts at
// row 0. An empty list or a null text gives LB_ERR.
int listFind(HWND handle, int startAfter, const char* text, bool exact) {
    ListBoxWidget* list = listBoxOf(handle);
    if (!list || list->count() == 0 || !text) return LB_ERR;
    QString wanted = toQt(text);
    int n = list->count();
    int start = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        const QString entry = list->item(i)->text();
        bool hit = exact ? entry.compare(wanted, Qt::CaseInsensitive) == 0
                         : entry.startsWith(wanted, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return LB_ERR;
}

// A checkbox maps its tri-state to 0, 1 or 2 (unchecked, checked, partial). Any other checkable
// button gives only 1 or 0. A handle that is not a button gives 0.
int buttonCheck(HWND handle) {
    auto* box = qobject_cast<QCheckBox*>(widgetOf(handle));
    if (box)
        return box->checkState() == Qt::Checked            ? 1
               : box->checkState() == Qt::PartiallyChecked ? 2
                                                           : 0;
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(handle));
    return button && button->isChecked() ? 1 : 0;
}

// For a checkbox, 1 means checked, 2 means partial, and any other value (3, -1) means unchecked.
// For other buttons, any nonzero value checks them, so 2 checks a radio button.
void setButtonCheck(HWND handle, int check) {
    if (auto* box = qobject_cast<QCheckBox*>(widgetOf(handle))) {
        box->setCheckState(check == 1   ? Qt::Checked
                           : check == 2 ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widgetOf(handle))) {
        button->setChecked(check != 0);
    }
}

} // namespace kvui

using namespace kvui;

// These members forward to the handle-based operations, so the class and the data exchange
// routines behave identically on the same list.
int CListBox::GetCount() const {
    return listCount(m_hWnd);
}
int CListBox::AddString(LPCSTR text) {
    return listAdd(m_hWnd, text);
}
int CListBox::InsertString(int index, LPCSTR text) {
    return listInsert(m_hWnd, index, text);
}

// Because the index is unsigned, a negative argument becomes a huge value and fails the count
// check. takeItem hands over the item, which is deleted here. Returns the number of rows left.
int CListBox::DeleteString(UINT index) {
    ListBoxWidget* list = listBoxOf(m_hWnd);
    if (!list || index >= static_cast<UINT>(list->count())) return LB_ERR;
    ListBoxWidget::Quiet quiet(list);
    delete list->takeItem(static_cast<int>(index));
    return list->count();
}

// Does nothing when the handle is not a list box.
void CListBox::ResetContent() {
    if (ListBoxWidget* list = listBoxOf(m_hWnd)) {
        ListBoxWidget::Quiet quiet(list);
        list->clear();
    }
}

int CListBox::GetCurSel() const {
    return listCurSel(m_hWnd);
}
int CListBox::SetCurSel(int index) {
    return listSetCurSel(m_hWnd, index);
}

// The terminator is copied as well; the return value is the length without it.
int CListBox::GetText(int index, LPSTR buffer) const {
    std::string text;
    if (!listText(m_hWnd, index, text)) return LB_ERR;
    // Win32 trusts the caller's buffer to hold GetTextLen + 1 characters.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// A missing row yields an empty string, with no error reported.
void CListBox::GetText(int index, CString& text) const {
    std::string value;
    text = listText(m_hWnd, index, value) ? value.c_str() : "";
}

// The length is measured on the converted std::string, so it matches exactly what GetText copies.
int CListBox::GetTextLen(int index) const {
    std::string text;
    return listText(m_hWnd, index, text) ? static_cast<int>(text.size()) : LB_ERR;
}

int CListBox::FindString(int startAfter, LPCSTR prefix) const {
    return listFind(m_hWnd, startAfter, prefix, false);
}

int CListBox::FindStringExact(int startAfter, LPCSTR text) const {
    return listFind(m_hWnd, startAfter, text, true);
}

// Searches by prefix and then selects. With no match, the selection is unchanged and LB_ERR is
// returned.
int CListBox::SelectString(int startAfter, LPCSTR prefix) {
    int index = FindString(startAfter, prefix);
    return index == LB_ERR ? LB_ERR : SetCurSel(index);
}

// The value is stored under Qt::UserRole as a quintptr, so a row never given data reads back as 0.
// On a bad index, LB_ERR is returned cast to DWORD_PTR.
DWORD_PTR CListBox::GetItemData(int index) const {
    ListBoxWidget* list = listBoxOf(m_hWnd);
    if (!list || index < 0 || index >= list->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return list->item(index)->data(Qt::UserRole).value<quintptr>();
}

// Returns 0 on success and LB_ERR for a bad index or handle.
int CListBox::SetItemData(int index, DWORD_PTR data) {
    ListBoxWidget* list = listBoxOf(m_hWnd);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<quintptr>(data));
    return 0;
}

// Probes the viewport point (1,1), just inside the top-left corner, and reports that item's row.
// An empty area there gives 0.
int CListBox::GetTopIndex() const {
    ListBoxWidget* list = listBoxOf(m_hWnd);
    if (!list) return LB_ERR;
    QListWidgetItem* top = list->itemAt(1, 1);
    return top ? list->row(top) : 0;
}

// Asks the view to put the row at the top. The view scrolls only as far as its range allows, so
// rows near the end may not reach the top.
int CListBox::SetTopIndex(int index) {
    ListBoxWidget* list = listBoxOf(m_hWnd);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}

// The HICON is kept in the "kvIcon" dynamic property because the pixmap cannot give the handle
// back. The pixmap is rendered at the label's size at call time. Returns the previous handle,
// which is null on the first call.
HICON CStatic::SetIcon(HICON icon) {
    auto* label = qobject_cast<QLabel*>(widgetOf(m_hWnd));
    if (!label) return nullptr;
    HICON previous = reinterpret_cast<HICON>(label->property("kvIcon").value<quintptr>());
    label->setProperty("kvIcon", QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
    label->setPixmap(iconOf(icon).pixmap(label->size()));
    return previous;
}

// Reads the property from any widget, not just a label. Gives null when no icon was ever set.
HICON CStatic::GetIcon() const {
    QWidget* label = widgetOf(m_hWnd);
    return label ? reinterpret_cast<HICON>(label->property("kvIcon").value<quintptr>()) : nullptr;
}

int CButton::GetCheck() const {
    return buttonCheck(m_hWnd);
}
void CButton::SetCheck(int check) {
    setButtonCheck(m_hWnd, check);
}

// Reads the stored style in the window record, not the widget, and keeps only its low 16 bits.
UINT CButton::GetButtonStyle() const {
    auto record = recordOf(m_hWnd);
    return record ? record->style & 0xFFFF : 0;
}

// Replaces only the low 16 bits and keeps the high window-style bits. A stored 0x50010000 with
// BS_DEFPUSHBUTTON becomes 0x50010001. A push button's default flag follows the new type. The
// redraw argument is ignored.
void CButton::SetButtonStyle(UINT style, BOOL) {
    auto record = recordOf(m_hWnd);
    if (!record) return;
    record->style = (record->style & ~0xFFFFu) | (style & 0xFFFF);
    if (auto* button = qobject_cast<QPushButton*>(record->widget.data()))
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
}

// A limit of 0 means unlimited, and values above INT_MAX are clamped to it. Only line edits are
// affected.
void CEdit::SetLimitText(UINT maxChars) {
    if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(m_hWnd)))
        edit->setMaxLength(maxChars == 0 || maxChars > INT_MAX ? INT_MAX
                                                               : static_cast<int>(maxChars));
}

UINT CEdit::GetLimitText() const {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(m_hWnd));
    return edit ? static_cast<UINT>(edit->maxLength()) : 0;
}

// A start of -1 removes the selection. An end that is negative or past the text is moved to the
// end: on "hello", SetSel(1, -1) selects 4 characters from 1. The scroll argument is ignored.
void CEdit::SetSel(int start, int end, BOOL) {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(m_hWnd));
    if (!edit) return;
    if (start == -1) return edit->deselect();
    int length = edit->text().size();
    if (end < 0 || end > length) end = length;
    edit->setSelection(start, end - start);
}

// Without a selection, both values equal the cursor position. Both are 0 when the handle is not a
// line edit.
void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(m_hWnd));
    if (!edit) return;
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        end = start + edit->selectedText().size();
    } else {
        start = end = edit->cursorPosition();
    }
}

// QLineEdit::insert replaces the selection if there is one, or inserts at the cursor. The undo
// flag is ignored.
void CEdit::ReplaceSel(LPCSTR text, BOOL) {
    if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(m_hWnd))) edit->insert(toQt(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(m_hWnd));
    if (!edit) return FALSE;
    edit->setReadOnly(readOnly);
    return TRUE;
}

// -1 (CB_ERR) when the handle is not a combo box.
int CComboBox::GetCount() const {
    auto* combo = qobject_cast<QComboBox*>(widgetOf(m_hWnd));
    return combo ? combo->count() : -1;
}

// Always appends, whatever the combo's style. Returns the new item's index.
int CComboBox::AddString(LPCSTR text) {
    auto* combo = qobject_cast<QComboBox*>(widgetOf(m_hWnd));
    if (!combo) return -1;
    combo->addItem(toQt(text));
    return combo->count() - 1;
}

int CComboBox::GetCurSel() const {
    auto* combo = qobject_cast<QComboBox*>(widgetOf(m_hWnd));
    return combo ? combo->currentIndex() : -1;
}

// Only indexes at or past the count are refused. A negative index passes through, so -1 clears the
// selection and returns -1.
int CComboBox::SetCurSel(int index) {
    auto* combo = qobject_cast<QComboBox*>(widgetOf(m_hWnd));
    if (!combo || index >= combo->count()) return -1;
    combo->setCurrentIndex(index);
    return index;
}

void CComboBox::ResetContent() {
    if (auto* combo = qobject_cast<QComboBox*>(widgetOf(m_hWnd))) combo->clear();
}

// An out-of-range index or a non-combo handle gives an empty string.
void CComboBox::GetLBText(int index, CString& text) const {
    auto* combo = qobject_cast<QComboBox*>(widgetOf(m_hWnd));
    text =
        combo && index >= 0 && index < combo->count() ? fromQt(combo->itemText(index)).c_str() : "";
}
