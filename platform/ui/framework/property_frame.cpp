// OleCreatePropertyFrame: a modal dialog with one tab per property page.
#include <QTabWidget>

#include "afxwin.h"
#include "dialog_builder.h"
#include "runtime.h"
#include "window_registry.h"

#include <string>
#include <vector>

namespace {

// One tab of the frame. It holds the page object, plus the title and requested size as GetPageInfo
// reported them (empty and 0×0 if that call fails). It also holds the handle of the host widget
// the page is activated into, which OnInitDialog sets.
struct Page {
    IPropertyPage* page = nullptr;
    std::wstring title;
    SIZE size{0, 0};
    HWND host = nullptr;
};

// The frame's side of the page contract: pages report changes here.
class PageSite : public IPropertyPageSite {
public:
    PageSite(LCID locale, std::function<void()> dirty)
        : m_locale(locale), m_dirty(std::move(dirty)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPageSite)) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the frame's stack for the whole time pages may hold it.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP OnStatusChange(DWORD flags) override {
        // Only the dirty bit matters: it enables Apply through the callback, and other status
        // flags are accepted and ignored.
        if (flags & PROPPAGESTATUS_DIRTY) m_dirty();
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID* locale) override {
        if (!locale) return E_POINTER;
        *locale = m_locale;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** container) override {
        // No container object is offered, and the out pointer is cleared before E_NOTIMPL is
        // returned.
        if (container) *container = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(void*) override { return S_FALSE; }

private:
    ULONG m_refs = 1;
    LCID m_locale;
    std::function<void()> m_dirty;
};

// Control id of the static placeholder whose widget receives the QTabWidget.
const int kTabs = 100;

// Placeholder on top, then OK, Cancel and Apply in a row below it; Apply starts disabled until
// pageDirty enables it, and OnApply disables it again.
const KvDialogItemData kFrameItems[] = {
    {"STATIC", "", kTabs, WS_CHILD | WS_VISIBLE, 0, 4, 4, 212, 150},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 58, 160, 50,
     14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 112, 160, 50, 14},
    {"BUTTON", "&Apply", ID_APPLY_NOW, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 166,
     160, 50, 14},
};

class PropertyFrame : public CDialog {
public:
    PropertyFrame(std::vector<Page>& pages, CWnd* owner, POINT at) : m_pages(pages), m_at(at) {
        m_template = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                      0,
                      0,
                      0,
                      220,
                      178,
                      "",
                      8,
                      0,
                      0,
                      "MS Sans Serif",
                      nullptr,
                      0,
                      "",
                      kFrameItems,
                      4,
                      0};
        InitModalIndirect(&m_template, owner);
    }
    CString caption;
    // Reached through the page site whenever any page reports itself dirty.
    void pageDirty() { GetDlgItem(ID_APPLY_NOW)->EnableWindow(TRUE); }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetWindowText(caption);
        QWidget* holder = kvui::widgetOf(::GetDlgItem(m_hWnd, kTabs));
        auto* tabs = new QTabWidget(holder);
        tabs->setGeometry(0, 0, holder->width(), holder->height());
        QSize largest(0, 0);
        // Largest requested page size on each axis; for example, pages of 200×100 and 150×140 give
        // 200×140.
        for (Page& p : m_pages)
            largest = largest.expandedTo(QSize(p.size.cx, p.size.cy));
        for (Page& p : m_pages) {
            auto* host = new QWidget;
            tabs->addTab(host, QString::fromStdWString(p.title));
            // Each tab gets a registered child window, so the page can be handed an HWND as its
            // parent in Activate.
            p.host = kvui::registerWindow(host, kvui::WindowKind::Child, m_hWnd, 0, WS_CHILD, 0);
        }
        // Grow the frame so the largest page fits; the buttons keep their
        // place below the tabs.
        QSize grow = (largest - tabs->currentWidget()->size()).expandedTo(QSize(0, 0));
        // grow is clamped at zero on each axis, so the frame only grows. For example, largest
        // 200×140 against a 210×120 tab page gives 0×20, moving the buttons 20 down and 0 across.
        if (!grow.isEmpty() || grow.width() > 0 || grow.height() > 0) {
            holder->resize(holder->size() + grow);
            tabs->resize(holder->size());
            for (int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW)}) {
                QWidget* button = kvui::widgetOf(::GetDlgItem(m_hWnd, id));
                button->move(button->pos() + QPoint(grow.width(), grow.height()));
            }
            QWidget* frame = kvui::widgetOf(m_hWnd);
            frame->setFixedSize(frame->size() + grow);
        }
        for (Page& p : m_pages) {
            QWidget* host = kvui::widgetOf(p.host);
            RECT r{0, 0, host->width(), host->height()};
            // Each page is activated only after the frame has been grown, with its host's size at
            // that point as the rectangle.
            p.page->Activate(p.host, &r, TRUE);
            p.page->Show(SW_SHOW);
        }
        // x and y are in the owner's client coordinates; without an owner the frame's position is
        // left unchanged.
        if (CWnd* owner = m_pParentWnd) {
            POINT at = m_at;
            ::ClientToScreen(owner->m_hWnd, &at);
            kvui::widgetOf(m_hWnd)->move(at.x, at.y);
        }
        return TRUE;
    }
    void OnOK() override {
        applyAll();
        EndDialog(IDOK);
    }
    afx_msg void OnApply() {
        applyAll();
        GetDlgItem(ID_APPLY_NOW)->EnableWindow(FALSE);
    }
    KV_DECLARE_MESSAGE_MAP_OVERRIDE()

private:
    // Only pages whose IsPageDirty returns exactly S_OK are applied; S_FALSE or an error skips the
    // page.
    void applyAll() {
        for (Page& p : m_pages)
            if (p.page->IsPageDirty() == S_OK) p.page->Apply();
    }
    std::vector<Page>& m_pages;
    POINT m_at;
    KvDialogData m_template{};
};

BEGIN_MESSAGE_MAP(PropertyFrame, CDialog)
ON_COMMAND(ID_APPLY_NOW, OnApply)
END_MESSAGE_MAP()

} // namespace

extern "C" HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                                 ULONG objectCount, LPUNKNOWN* objects,
                                                 ULONG pageCount, LPCLSID pageIds, LCID locale,
                                                 DWORD, LPVOID) {
    // Null arrays are rejected only when their count is non-zero; a page count of zero returns
    // S_OK without showing a dialog.
    if (pageCount && !pageIds) return E_POINTER;
    if (objectCount && !objects) return E_POINTER;
    kvui::ensureApplication();
    PropertyFrame* frame = nullptr;
    // frame is null before the dialog exists and after it ends, so status changes in those times,
    // including any during SetObjects, do nothing. The site lives on this stack frame, and every
    // page is given a null site before return.
    PageSite site(locale, [&frame] {
        if (frame && frame->m_hWnd) frame->pageDirty();
    });
    std::vector<Page> pages;
    HRESULT firstError = S_OK;
    // A page that cannot be created is skipped and only the first failure is kept, with
    // E_NOINTERFACE standing for a success that still gave no pointer.
    for (ULONG i = 0; i < pageCount; ++i) {
        Page p;
        HRESULT hr = CoCreateInstance(pageIds[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                      reinterpret_cast<void**>(&p.page));
        if (FAILED(hr) || !p.page) {
            if (SUCCEEDED(firstError)) firstError = FAILED(hr) ? hr : E_NOINTERFACE;
            continue;
        }
        p.page->SetPageSite(&site);
        p.page->SetObjects(objectCount, objects);
        PROPPAGEINFO info{};
        info.cb = sizeof info;
        if (SUCCEEDED(p.page->GetPageInfo(&info))) {
            p.title = info.pszTitle ? info.pszTitle : L"";
            p.size = info.size;
            // The strings GetPageInfo returns belong to the caller and are freed here, after the
            // title has been copied.
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszDocString);
            CoTaskMemFree(info.pszHelpFile);
        }
        pages.push_back(p);
    }
    // firstError is returned only when no page could be made; for example, three ids with one
    // failing still show a two-tab frame and return S_OK.
    if (pages.empty()) return pageCount ? firstError : S_OK;

    PropertyFrame dialog(pages, CWnd::FromHandle(owner),
                         POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    dialog.caption = CString(caption);
    frame = &dialog;
    dialog.DoModal();
    frame = nullptr;
    // Deactivate, drop the objects, detach the site (which dies with this stack frame), then
    // release the reference CoCreateInstance gave.
    for (Page& p : pages) {
        p.page->Deactivate();
        p.page->SetObjects(0, nullptr);
        p.page->SetPageSite(nullptr);
        p.page->Release();
    }
    // The dialog's result is not passed on: OK and Cancel both return S_OK.
    return S_OK;
}
