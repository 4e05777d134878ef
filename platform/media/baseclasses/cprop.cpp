// CBasePropertyPage. Kept in a file of its own: the dialog calls need the
// dialog framework, which only modules with a page link.
#include "streams.h"

#include <cwchar>

// Starts with no site, no window and no object. m_bObjectSet stays FALSE until SetObjects receives
// exactly one object, and both Activate and Apply refuse to work before that.
CBasePropertyPage::CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId)
    : CUnknown(pName, pUnk), m_pPageSite(NULL), m_hwnd(NULL), m_Dlg(NULL), m_bDirty(FALSE),
      m_TitleId(TitleId), m_DialogId(DialogId), m_bObjectSet(FALSE) {}

CBasePropertyPage::~CBasePropertyPage() {
    // A frame that went away without the closing calls leaves these behind.
    if (m_hwnd) DestroyWindow(m_hwnd);
    if (m_pPageSite) m_pPageSite->Release();
}

// Adds IPropertyPage to what CUnknown answers. Every other interface goes to the base, so
// aggregation behaves as it does in CUnknown.
STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IPropertyPage) return GetInterface((IPropertyPage*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Default handler. Returning FALSE tells the dialog manager the message was not handled here, so
// it takes its default action; derived pages override this to handle their controls.
INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// One static procedure serves every page. WM_INITDIALOG carries the last argument given to
// CreateDialogParam, and keeping it in DWLP_USER lets each later message find its page. A message
// that arrives before WM_INITDIALOG finds no pointer and returns FALSE.
INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        // Measuring the dialog (GetPageInfo) creates it without a page.
        if (lParam == 0) return TRUE;
        ((CBasePropertyPage*)lParam)->m_Dlg = hwnd;
    }
    CBasePropertyPage* pPage = (CBasePropertyPage*)GetWindowLongPtr(hwnd, DWLP_USER);
    if (pPage == NULL) return FALSE;
    return pPage->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

// Marks the page as changed and tells the frame about it. Without a site only the flag is set, and
// Apply still sees that flag later.
void CBasePropertyPage::SetDirty() {
    m_bDirty = TRUE;
    if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

// A non-null site is taken, with a reference, only when no site is held; a null site releases the
// one that is held. Either call in the wrong state returns E_UNEXPECTED, so the old site must be
// cleared before a new one is set.
STDMETHODIMP CBasePropertyPage::SetPageSite(LPPROPERTYPAGESITE pPageSite) {
    if (pPageSite) {
        if (m_pPageSite) return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        m_pPageSite->AddRef();
    } else {
        if (m_pPageSite == NULL) return E_UNEXPECTED;
        m_pPageSite->Release();
        m_pPageSite = NULL;
    }
    return NOERROR;
}

// Only the counts 0 and 1 are accepted. One object goes to OnConnect, zero objects means
// OnDisconnect, and any other count gets E_UNEXPECTED.
STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) {
    if (cObjects == 1) {
        if (ppUnk == NULL || *ppUnk == NULL) return E_POINTER;
        m_bObjectSet = TRUE;
        return OnConnect(*ppUnk);
    }
    if (cObjects == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(LPPROPPAGEINFO pPageInfo) {
    CheckPointer(pPageInfo, E_POINTER);
    WCHAR title[256] = L"";
    // A missing string resource leaves the title empty.
    LoadStringW(g_hInst, (UINT)m_TitleId, title, (int)(sizeof title / sizeof title[0]));
    // The length includes the terminator: a five-letter title needs 6 × 2 = 12 bytes.
    size_t bytes = (std::wcslen(title) + 1) * sizeof(WCHAR);
    // Task memory is used because the caller of GetPageInfo frees pszTitle with CoTaskMemFree.
    LPOLESTR pszTitle = (LPOLESTR)CoTaskMemAlloc(bytes);
    if (pszTitle == NULL) return E_OUTOFMEMORY;
    std::memcpy(pszTitle, title, bytes);

    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = pszTitle;
    pPageInfo->pszDocString = NULL;
    pPageInfo->pszHelpFile = NULL;
    pPageInfo->dwHelpContext = 0;
    // The dialog's own size, measured on a hidden copy; a missing template
    // leaves the size pages usually have.
    pPageInfo->size.cx = 340;
    pPageInfo->size.cy = 150;
    // An lParam of 0 makes DialogProc return at WM_INITDIALOG without touching any page, so
    // measuring leaves m_Dlg alone.
    HWND measure = CreateDialogParam(g_hInst, MAKEINTRESOURCE(m_DialogId), NULL, DialogProc, 0);
    if (measure) {
        RECT r;
        if (GetWindowRect(measure, &r)) {
            pPageInfo->size.cx = r.right - r.left;
            pPageInfo->size.cy = r.bottom - r.top;
        }
        DestroyWindow(measure);
    }
    return NOERROR;
}

// Needs an object and no window yet. The dialog is created as a child of the frame's window and is
// given this, so DialogProc can bind to the page. The order is then the OnActivate hook, position,
// show, and a creation failure is reported as E_OUTOFMEMORY.
STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT pRect, BOOL) {
    CheckPointer(pRect, E_POINTER);
    if (!m_bObjectSet || m_hwnd) return E_UNEXPECTED;
    m_hwnd = CreateDialogParam(g_hInst, MAKEINTRESOURCE(m_DialogId), hwndParent, DialogProc,
                               (LPARAM)this);
    if (m_hwnd == NULL) {
        DbgLog((LOG_ERROR, 0, TEXT("Property page: no dialog %d in this module"), m_DialogId));
        return E_OUTOFMEMORY;
    }
    OnActivate();
    Move(pRect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (m_hwnd == NULL) return E_UNEXPECTED;
    // OnDeactivate runs while the window still exists, so a derived page can still read its
    // controls.
    OnDeactivate();
    DestroyWindow(m_hwnd);
    m_hwnd = NULL;
    m_Dlg = NULL;
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT pRect) {
    CheckPointer(pRect, E_POINTER);
    if (m_hwnd == NULL) return E_UNEXPECTED;
    MoveWindow(m_hwnd, pRect->left, pRect->top, pRect->right - pRect->left,
               pRect->bottom - pRect->top, TRUE);
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (m_hwnd == NULL) return E_UNEXPECTED;
    // Only these three show commands are accepted.
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_hwnd, (int)nCmdShow);
    InvalidateRect(m_hwnd, NULL, TRUE);
    return NOERROR;
}

// Needs both an object and a site. A clean page succeeds without calling OnApplyChanges. The dirty
// flag is cleared only when applying succeeds, so a failed apply can be tried again.
STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_bObjectSet || m_pPageSite == NULL) return E_UNEXPECTED;
    if (!m_bDirty) return NOERROR;
    HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr)) m_bDirty = FALSE;
    return hr;
}
