// Defines the class behaviours for the application.
#include "StdAfx.h"
#include "Host.h"
#include "HostDlg.h"

BEGIN_MESSAGE_MAP(CDXApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CDXApp::CDXApp() {}

// The one and only application object.
CDXApp theApp;

// The program is its main dialog: run it modally, then return FALSE so the
// framework ends the program instead of starting a message loop of its own.
BOOL CDXApp::InitInstance() {
    CHostDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
}
