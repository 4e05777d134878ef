// The list box control: single or multiple selection, sorted insertion for
// LBS_SORT, and LBN_SELCHANGE / LBN_DBLCLK to the parent for a user's
// selection and double click when the list has LBS_NOTIFY.
#pragma once
#include <QListWidget>

#include "afxwin.h"

namespace kvui {

class ListBoxWidget : public QListWidget {
public:
    ListBoxWidget(QWidget* parent, DWORD style);
    void attach(HWND self, HWND dialog, int id);

    bool sorted() const { return m_style & LBS_SORT; }
    // Index where a text goes in a sorted list (after equal entries).
    int sortedPosition(const QString& text) const;
    // Changes made by the program send no notification, as in Win32.
    class Quiet {
    public:
        explicit Quiet(ListBoxWidget* list) : m_list(list) { ++m_list->m_quiet; }
        ~Quiet() { --m_list->m_quiet; }

    private:
        ListBoxWidget* m_list;
    };

private:
    void notify(int code);
    DWORD m_style;
    HWND m_self = nullptr;
    HWND m_dialog = nullptr;
    int m_id = 0;
    int m_quiet = 0;
};

ListBoxWidget* listBoxOf(HWND handle);

} // namespace kvui
