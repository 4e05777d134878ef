// The capture-device selection dialog: lists the video capture devices and
// hands back the chosen name with a filter already created for it.
#if !defined(AFX_APSEL_H__3A3F8F21_E7BB_11D7_875D_0050BABA906A__INCLUDED_)
#define AFX_APSEL_H__3A3F8F21_E7BB_11D7_875D_0050BABA906A__INCLUDED_

#include <dshow.h>

#define CAPSEL_MAX_DEVICES 11

// Friendly names are compared as 8-bit text in the thread's ANSI code page.
#define FRIENDLY_NAME_CHARS 256

// Walks the entries of a device category of the system device enumerator in
// enumeration order. For every entry whose "FriendlyName" can be read, calls
// visit(moniker, name) with the name as 8-bit text; the walk stops when visit
// returns false. Entries whose property bag or name cannot be read are
// skipped. The category is walked only when the enumerator answers exactly
// S_OK (an empty category answers S_FALSE).
template <class Visit>
void WalkDeviceNames(ICreateDevEnum* pDevEnum, const GUID& category, Visit visit) {
    IEnumMoniker* pEnum = NULL;
    if (pDevEnum->CreateClassEnumerator(category, &pEnum, 0) != S_OK) return;
    IMoniker* pMoniker = NULL;
    bool more = true;
    while (more && pEnum->Next(1, &pMoniker, NULL) == S_OK) {
        IPropertyBag* pBag = NULL;
        if (SUCCEEDED(pMoniker->BindToStorage(0, 0, IID_IPropertyBag, (void**)&pBag))) {
            VARIANT varName;
            VariantInit(&varName);
            if (SUCCEEDED(pBag->Read(L"FriendlyName", &varName, 0)) && varName.vt == VT_BSTR) {
                char name[FRIENDLY_NAME_CHARS] = "";
                WideCharToMultiByte(CP_ACP, 0, varName.bstrVal, -1, name, sizeof(name), NULL, NULL);
                name[sizeof(name) - 1] = 0;
                more = visit(pMoniker, name);
            }
            VariantClear(&varName);
            pBag->Release();
        }
        pMoniker->Release();
    }
    pEnum->Release();
}

class CapSel : public CDialog {
public:
    CapSel(CWnd* pParent = NULL);
    virtual ~CapSel();

    HRESULT SelectDevice();

    enum { IDD = IDD_APSEL_DIALOG };

    IGraphBuilder* m_pGrB;
    ICreateDevEnum* pSysDevEnum;
    IBaseFilter* m_pFilter;
    IBaseFilter* m_array[CAPSEL_MAX_DEVICES];
    int m_listidx;
    CListBox m_listcap;
    CString m_capsel;

    virtual BOOL DestroyWindow();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    afx_msg void OnSelchangeCapsel();
    afx_msg void OnDblclkCapsel();
    DECLARE_MESSAGE_MAP()
};

#endif // !defined(AFX_APSEL_H__3A3F8F21_E7BB_11D7_875D_0050BABA906A__INCLUDED_)
