/*
 * Defines the tests' application object, whose map sends ID_HELP to CWinApp::OnHelp, and
 * ListDialog, which records each init, selection change, double-click and destroy into events.
 */
#include "test_app.h"

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

TestApp theApp;

BEGIN_MESSAGE_MAP(ListDialog, CDialog)
ON_LBN_SELCHANGE(IDC_LIST, OnSelchange)
ON_LBN_DBLCLK(IDC_LIST, OnDblclk)
END_MESSAGE_MAP()

void ListDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_LBString(pDX, IDC_LIST, m_choice);
}

BOOL ListDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    events.push_back("init");
    for (const std::string& e : entries) {
        int at = m_list.AddString(e.c_str());
        // Preselects the entry equal to m_choice.
        if (m_choice == e.c_str()) m_list.SetCurSel(at);
    }
    return TRUE;
}

void ListDialog::OnSelchange() {
    events.push_back("selchange");
}

void ListDialog::OnDblclk() {
    events.push_back("dblclk");
    // A double-click closes the dialog as OK.
    OnOK();
}

BOOL ListDialog::DestroyWindow() {
    ++destroyCalls;
    events.push_back("destroy");
    return CDialog::DestroyWindow();
}
