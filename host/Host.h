// The application class: it runs the main dialog modally and then ends.
#if !defined(AFX_DXAPP_H__7420D556_E6EF_11D7_875D_0050BABA906A__INCLUDED_)
#define AFX_DXAPP_H__7420D556_E6EF_11D7_875D_0050BABA906A__INCLUDED_

#include "resource.h" // main symbols

class CDXApp : public CWinApp {
public:
    CDXApp();

    virtual BOOL InitInstance();

    DECLARE_MESSAGE_MAP()
};

#endif // !defined(AFX_DXAPP_H__7420D556_E6EF_11D7_875D_0050BABA906A__INCLUDED_)
