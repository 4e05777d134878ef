// The modal list dialog: video-input devices by friendly name, sorted.
#pragma once
#include "resource.h"

#include <afxwin.h>

class CChooseDlg : public CDialog {
public:
    CChooseDlg(CWnd* parent = NULL) : CDialog(IDD_CHOOSE_DIALOG, parent) {}
    CListBox m_items;
    CString m_choice; // in: the current choice; out: the selected name

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    afx_msg void OnDblclkItems();
    DECLARE_MESSAGE_MAP()
};
