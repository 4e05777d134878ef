// The capture-device selection dialog.
#include "StdAfx.h"
#include "Host.h"
#include "apSel.h"

#include <string.h>

CapSel::CapSel(CWnd* pParent) : CDialog(CapSel::IDD, pParent) {
    m_pGrB = NULL;
    pSysDevEnum = NULL;
    m_pFilter = NULL;
    for (int i = 0; i < CAPSEL_MAX_DEVICES; i++)
        m_array[i] = NULL;
    m_listidx = -1;
}

CapSel::~CapSel() {}

void CapSel::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CAPSEL, m_listcap);
    DDX_LBString(pDX, IDC_CAPSEL, m_capsel);
}

BEGIN_MESSAGE_MAP(CapSel, CDialog)
ON_LBN_SELCHANGE(IDC_CAPSEL, OnSelchangeCapsel)
ON_LBN_DBLCLK(IDC_CAPSEL, OnDblclkCapsel)
END_MESSAGE_MAP()

BOOL CapSel::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pFilter) {
        m_pFilter->Release();
        m_pFilter = NULL;
    }
    for (int i = 0; i < CAPSEL_MAX_DEVICES; i++)
        m_array[i] = NULL;
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    SelectDevice();
    return TRUE;
}

// Lists every device whose name can be read and creates its filter, so the
// chosen device can go into a graph without another enumeration. Each entry
// remembers its slot, since the sorted list reorders the names. Devices past
// the last slot are not listed: an entry always has a filter slot.
HRESULT CapSel::SelectDevice() {
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, (void**)&pSysDevEnum);
    if (FAILED(hr)) return hr;
    int slot = 0;
    WalkDeviceNames(pSysDevEnum, CLSID_VideoInputDeviceCategory,
                    [&](IMoniker* pMoniker, const char* name) {
                        if (slot >= CAPSEL_MAX_DEVICES) return false;
                        int index = m_listcap.AddString(name);
                        m_listcap.SetItemData(index, slot);
                        if (strcmp(name, m_capsel) == 0) m_listcap.SetCurSel(index);
                        pMoniker->BindToObject(0, 0, IID_IBaseFilter, (void**)&m_array[slot]);
                        slot++;
                        return true;
                    });
    pSysDevEnum->Release();
    pSysDevEnum = NULL;
    return S_OK;
}

void CapSel::OnSelchangeCapsel() {
    m_listidx = m_listcap.GetCurSel();
    if (m_listidx < 0) return;
    m_listcap.GetText(m_listidx, m_capsel);
    m_pFilter = m_array[m_listcap.GetItemData(m_listidx)];
}

void CapSel::OnDblclkCapsel() {
    OnOK();
}

// Releases the filters made for the list, except the one handed back.
BOOL CapSel::DestroyWindow() {
    for (int i = 0; i < CAPSEL_MAX_DEVICES; i++) {
        if (m_array[i] && m_array[i] != m_pFilter) m_array[i]->Release();
        m_array[i] = NULL;
    }
    return CDialog::DestroyWindow();
}
