#include "list_box.h"

#include "runtime.h"
#include "window_registry.h"

namespace kvui {

ListBoxWidget::ListBoxWidget(QWidget* parent, DWORD style) : QListWidget(parent), m_style(style) {
    setSelectionMode(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL) ? ExtendedSelection
                                                                 : SingleSelection);
    setVerticalScrollBarPolicy(!(style & WS_VSCROLL)           ? Qt::ScrollBarAlwaysOff
                               : (style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(style & WS_HSCROLL ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    if (!(style & WS_BORDER)) setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    // Notify once the selection itself has changed: Qt moves the current row
    // before it applies a click's selection, and a handler that asks for
    // the selection (GetCurSel) must already see the new one.
    connect(this, &QListWidget::itemSelectionChanged, this, [this]() {
        if (!m_quiet) notify(LBN_SELCHANGE);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (!m_quiet) notify(LBN_DBLCLK);
    });
}

void ListBoxWidget::attach(HWND self, HWND dialog, int id) {
    m_self = self;
    m_dialog = dialog;
    m_id = id;
}

int ListBoxWidget::sortedPosition(const QString& text) const {
    // Win32 sorts without regard to case; equal texts keep insertion order.
    int lo = 0, hi = count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (QString::compare(item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void ListBoxWidget::notify(int code) {
    if (!(m_style & LBS_NOTIFY) || !m_dialog) return;
    sendMessage(m_dialog, WM_COMMAND, MAKEWPARAM(m_id, code), reinterpret_cast<LPARAM>(m_self));
}

ListBoxWidget* listBoxOf(HWND handle) {
    return dynamic_cast<ListBoxWidget*>(widgetOf(handle));
}

} // namespace kvui
