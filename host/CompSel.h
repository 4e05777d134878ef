// The processing-filter selection dialog: lists the registered filters by
// friendly name and hands back the chosen one.
#if !defined(AFX_COMPSEL_H__3A3F8F22_E7BB_11D7_875D_0050BABA906A__INCLUDED_)
#define AFX_COMPSEL_H__3A3F8F22_E7BB_11D7_875D_0050BABA906A__INCLUDED_

class CCompSel : public CDialog {
public:
    CCompSel(CWnd* pParent = NULL);
    virtual ~CCompSel();

    HRESULT SelectFilter();

    enum { IDD = IDD_COMPSEL_DIALOG };

    CListBox m_listcomp;
    CString m_compsel;

    virtual BOOL DestroyWindow();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    afx_msg void OnSelchangeCompsel();
    afx_msg void OnDblclkCompsel();
    DECLARE_MESSAGE_MAP()
};

#endif // !defined(AFX_COMPSEL_H__3A3F8F22_E7BB_11D7_875D_0050BABA906A__INCLUDED_)
