// A property page for a filter: IPropertyPage over a dialog template in the
// module's resources, handed to the property frame by CLSID. The derived
// class connects to the filter (OnConnect), fills and reads the controls
// (OnActivate, OnReceiveMessage) and writes the settings back
// (OnApplyChanges). The dialog uses the dialog framework: a module with a
// page links kvui; modules without one do not need it.
#pragma once
#include "baseclasses/combase.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
public:
    CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId);
    ~CBasePropertyPage() override;
    DECLARE_IUNKNOWN

    // The page's hooks; each does nothing here.
    virtual HRESULT OnConnect(IUnknown*) { return NOERROR; }
    virtual HRESULT OnDisconnect() { return NOERROR; }
    virtual HRESULT OnActivate() { return NOERROR; }
    virtual HRESULT OnDeactivate() { return NOERROR; }
    virtual HRESULT OnApplyChanges() { return NOERROR; }
    // Every message of the page's dialog from WM_INITDIALOG on. FALSE (the
    // default) leaves a message to the dialog's default handling.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(LPPROPERTYPAGESITE pPageSite) override;
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    // The title is string m_TitleId of the module, the size the dialog's.
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO pPageInfo) override;
    // One object connects (OnConnect), none disconnects (OnDisconnect).
    STDMETHODIMP SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    // OnApplyChanges when dirty; the page is clean again if it succeeds.
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(void*) override { return E_NOTIMPL; }

protected:
    // Marks the page changed and tells the frame, which enables Apply.
    void SetDirty();

    LPPROPERTYPAGESITE m_pPageSite; // the frame's site, with a reference
    HWND m_hwnd;                    // the page's dialog while active
    HWND m_Dlg;                     // the same, as WM_INITDIALOG saw it
    BOOL m_bDirty;
    int m_TitleId;
    int m_DialogId;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    BOOL m_bObjectSet;
};
