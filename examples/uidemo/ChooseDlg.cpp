/*
 * Fills a list box with the friendly names of the video-input devices and hands back the chosen
 * one. OnInitDialog walks the device category and selects the entry equal to m_choice. Closing
 * with OK, or by a double-click, runs DoDataExchange, where DDX_LBString copies the selected text
 * into m_choice.
 */
#include "ChooseDlg.h"

#include <dshow.h>

BEGIN_MESSAGE_MAP(CChooseDlg, CDialog)
ON_LBN_DBLCLK(IDC_ITEMS, OnDblclkItems)
END_MESSAGE_MAP()

void CChooseDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ITEMS, m_items);
    DDX_LBString(pDX, IDC_ITEMS, m_choice);
}

BOOL CChooseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ICreateDevEnum* devices = NULL;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, (void**)&devices)))
        return TRUE;
    IEnumMoniker* monikers = NULL;
    // S_FALSE means the category is empty, and then the list stays empty. If the enumerator cannot
    // be created, the dialog also opens empty.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK) {
        IMoniker* moniker = NULL;
        while (monikers->Next(1, &moniker, NULL) == S_OK) {
            IPropertyBag* bag = NULL;
            if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag))) {
                VARIANT name;
                VariantInit(&name);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL))) {
                    CString text(name.bstrVal);
                    // In a sorted list, AddString's return value, not the current count, is where
                    // the entry landed, so that index is the one selected.
                    int at = m_items.AddString(text);
                    if (text == m_choice) m_items.SetCurSel(at);
                }
                VariantClear(&name);
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devices->Release();
    return TRUE;
}

void CChooseDlg::OnDblclkItems() {
    OnOK();
}
