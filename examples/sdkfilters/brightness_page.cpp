#include "brightness_page.h"
#include "brightness_res.h"
#include "sdkfilters_ids.h"

CUnknown* WINAPI CBrightnessPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) CBrightnessPage(pUnk);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CBrightnessPage::CBrightnessPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(NAME("Example brightness page"), pUnk, IDD_BRIGHTNESS,
                        IDS_BRIGHTNESS_TITLE) {}

HRESULT CBrightnessPage::OnConnect(IUnknown* pUnknown) {
    CheckPointer(pUnknown, E_POINTER);
    return pUnknown->QueryInterface(IID_ISdkExampleBrightness, (void**)&m_pBrightness);
}

HRESULT CBrightnessPage::OnDisconnect() {
    if (m_pBrightness) m_pBrightness->Release();
    m_pBrightness = NULL;
    return S_OK;
}

HRESULT CBrightnessPage::OnActivate() {
    LONG offset = 0;
    if (m_pBrightness) m_pBrightness->GetOffset(&offset);
    SetDlgItemInt(m_Dlg, IDC_OFFSET, (UINT)offset, TRUE);
    // Filling the field is not an edit.
    m_bDirty = FALSE;
    return S_OK;
}

// A value that is not a number in range is refused: the page stays dirty,
// the filter keeps its offset, and the range is there on the page to read.
HRESULT CBrightnessPage::OnApplyChanges() {
    if (!m_pBrightness) return E_UNEXPECTED;
    BOOL ok = FALSE;
    const int offset = (int)GetDlgItemInt(m_Dlg, IDC_OFFSET, &ok, TRUE);
    if (!ok || offset < BrightnessMin || offset > BrightnessMax) return E_INVALIDARG;
    return m_pBrightness->SetOffset(offset);
}

INT_PTR CBrightnessPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND && LOWORD(wParam) == IDC_OFFSET && HIWORD(wParam) == EN_CHANGE)
        SetDirty();
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
