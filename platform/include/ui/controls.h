// Control classes. They wrap controls a dialog created from its template
// (through DDX_Control or SubclassDlgItem); every call acts on the control's
// window. Programmatic selection and check changes (SetCurSel, SetCheck ...)
// send no notifications, as in Win32; a user's clicks and keys do. An edit
// control sends EN_CHANGE whenever its text changes, SetWindowText included,
// as in Win32.
#pragma once
#include "ui/wnd.h"

class CStatic : public CWnd {
public:
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
};

class CEdit : public CWnd {
public:
    void SetLimitText(UINT maxChars);
    void LimitText(int maxChars = 0) { SetLimitText(static_cast<UINT>(maxChars)); }
    UINT GetLimitText() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
};

// Single-selection list box. With LBS_SORT, AddString inserts in order
// (without regard to case) and returns the new entry's index.
class CListBox : public CWnd {
public:
    int GetCount() const;
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text); // -1: at the end
    int DeleteString(UINT index);             // remaining count, or LB_ERR
    void ResetContent();
    int GetCurSel() const;                      // LB_ERR when nothing is selected
    int SetCurSel(int index);                   // -1 clears; LB_ERR for a bad index
    int GetText(int index, LPSTR buffer) const; // length, or LB_ERR
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int startAfter, LPCSTR prefix) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    int SelectString(int startAfter, LPCSTR prefix);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetTopIndex() const;
    int SetTopIndex(int index);
};

class CComboBox : public CWnd {
public:
    int GetCount() const;
    int AddString(LPCSTR text);
    int GetCurSel() const;
    int SetCurSel(int index);
    void ResetContent();
    void GetLBText(int index, CString& text) const;
};
