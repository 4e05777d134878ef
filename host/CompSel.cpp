// The processing-filter selection dialog.
#include "StdAfx.h"
#include "Host.h"
#include "CompSel.h"
#include "apSel.h"

#include <string.h>

CCompSel::CCompSel(CWnd* pParent) : CDialog(CCompSel::IDD, pParent) {}

CCompSel::~CCompSel() {}

void CCompSel::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMPSEL, m_listcomp);
    // On OK, DDX_LBString copies the selected entry's text into m_compsel. With no selection it
    // stores empty text.
    DDX_LBString(pDX, IDC_COMPSEL, m_compsel);
}

BEGIN_MESSAGE_MAP(CCompSel, CDialog)
ON_LBN_SELCHANGE(IDC_COMPSEL, OnSelchangeCompsel)
ON_LBN_DBLCLK(IDC_COMPSEL, OnDblclkCompsel)
END_MESSAGE_MAP()

BOOL CCompSel::OnInitDialog() {
    CDialog::OnInitDialog();
    // COM must be initialized on this thread before SelectFilter creates the device enumerator.
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    SelectFilter();
    return TRUE;
}

// Lists the registered filters by name only; no filter is created here.
HRESULT CCompSel::SelectFilter() {
    ICreateDevEnum* pDevEnum;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, (void**)&pDevEnum);
    if (FAILED(hr)) return hr;
    // In a sorted list, AddString returns the index where the entry landed. Only an exact,
    // case-sensitive match with the previous choice is selected.
    WalkDeviceNames(pDevEnum, CLSID_LegacyAmFilterCategory, [&](IMoniker*, const char* name) {
        int index = m_listcomp.AddString(name);
        if (strcmp(name, m_compsel) == 0) m_listcomp.SetCurSel(index);
        return true;
    });
    pDevEnum->Release();
    return S_OK;
}

BOOL CCompSel::DestroyWindow() {
    return CDialog::DestroyWindow();
}

void CCompSel::OnOK() {
    CDialog::OnOK();
}

void CCompSel::OnSelchangeCompsel() {}

// A double-click accepts the entry through the same data exchange as the OK button.
void CCompSel::OnDblclkCompsel() {
    OnOK();
}
