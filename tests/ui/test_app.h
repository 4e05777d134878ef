// The tests' application object and a small dialog class that records what
// the framework does to it.
#pragma once
#include "afxwin.h"
#include "data/resource.h"

#include <string>
#include <vector>

class TestApp : public CWinApp {
public:
    DECLARE_MESSAGE_MAP()
};
extern TestApp theApp;

// The list dialog of the tests, written the way the host's CapSel is.
class ListDialog : public CDialog {
public:
    ListDialog() : CDialog(IDD_LIST) {}
    CListBox m_list;
    CString m_choice;
    std::vector<std::string> entries; // added in OnInitDialog
    std::vector<std::string> events;  // what ran, in order
    int destroyCalls = 0;

    BOOL DestroyWindow() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelchange();
    afx_msg void OnDblclk();
    KV_DECLARE_MESSAGE_MAP_OVERRIDE()
};
