// The modal property frame hosting property pages through COM.
#include "test_app.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvui::test;

namespace {

// {5B1F0A2E-7C1D-4E55-9A0B-3D6E2F4A1B01}
const CLSID CLSID_TestPage = {
    0x5b1f0a2e, 0x7c1d, 0x4e55, {0x9a, 0x0b, 0x3d, 0x6e, 0x2f, 0x4a, 0x1b, 0x01}};
// Never registered with COM, so the frame cannot create this page.
const CLSID CLSID_Missing = {
    0x5b1f0a2e, 0x7c1d, 0x4e55, {0x9a, 0x0b, 0x3d, 0x6e, 0x2f, 0x4a, 0x1b, 0x02}};

// A page that records every call the frame makes.
class TestPage : public IPropertyPage {
public:
    // Every frame call in order, as short words: site or no site, objects N, activate, apply,
    // deactivate.
    std::vector<std::string> calls;
    // Holds a reference on the site while set, and releases it when the site is replaced or
    // cleared.
    IPropertyPageSite* site = nullptr;
    HWND parent = nullptr;
    // Checked inside Activate, because after the frame closes the parent window is gone.
    bool parentWasWindow = false;
    ULONG objects = 0;
    // Starts at 1 for the test's own stack object; Release only counts and never deletes, so the
    // count can be compared after the frame returns.
    ULONG refs = 1;

    // Hands out the same object for IUnknown and IPropertyPage and adds a reference, as COM
    // requires of a successful query.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPage)) {
            *ppv = static_cast<IPropertyPage*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetPageSite(IPropertyPageSite* s) override {
        calls.push_back(s ? "site" : "no site");
        if (site) site->Release();
        site = s;
        if (site) site->AddRef();
        return S_OK;
    }
    STDMETHODIMP Activate(HWND p, LPCRECT, BOOL) override {
        calls.push_back("activate");
        parent = p;
        parentWasWindow = IsWindow(p) && CWnd::FromHandle(p) != nullptr;
        return S_OK;
    }
    STDMETHODIMP Deactivate() override {
        calls.push_back("deactivate");
        return S_OK;
    }
    // The title buffer comes from CoTaskMemAlloc because the caller frees it with CoTaskMemFree;
    // six wide characters copy Edges and its terminator.
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        static const wchar_t title[] = L"Edges";
        info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof title));
        std::wmemcpy(info->pszTitle, title, 6);
        info->size = SIZE{300, 200};
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        return S_OK;
    }
    STDMETHODIMP SetObjects(ULONG count, IUnknown**) override {
        calls.push_back("objects " + std::to_string(count));
        objects = count;
        return S_OK;
    }
    STDMETHODIMP Show(UINT) override { return S_OK; }
    STDMETHODIMP Move(LPCRECT) override { return S_OK; }
    // Apply clears the flag, so the page is dirty only between makeDirty and the next Apply.
    STDMETHODIMP IsPageDirty() override { return dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override {
        calls.push_back("apply");
        dirty = false;
        return S_OK;
    }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(void*) override { return S_FALSE; }

    // Needs a site, so it is valid only between SetPageSite with a site and SetPageSite(nullptr);
    // the status change tells the frame the page has edits.
    void makeDirty() {
        dirty = true;
        site->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }

private:
    bool dirty = false;
};

// Returns the one test page for every CreateInstance; its AddRef and Release return fixed values
// because it lives on the test's stack and is never freed.
class PageFactory : public IClassFactory {
public:
    explicit PageFactory(TestPage* page) : m_page(page) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The outer object is ignored; the page's QueryInterface supplies the reference the caller
    // gets.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        return m_page->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    TestPage* m_page;
};

TEST(PropertyFrame, PagesAreHostedAppliedAndReleased) {
    // COM must be initialized on this thread before class objects can be registered or pages
    // created.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    TestPage page;
    PageFactory factory(&page);
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE keeps the factory serving every OleCreatePropertyFrame call below, not
    // only the first.
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestPage, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    CDialog owner;
    ASSERT_TRUE(owner.Create(IDD_PANEL));
    // The page passes itself as the edited object; it only counts what SetObjects receives.
    IUnknown* object = &page; // any object will do for the page

    bool applyEnabledBefore = true, applyEnabledAfter = false;
    std::string caption;
    // Apply starts disabled, enables once the page reports itself dirty, and runs Apply; a second
    // edit is applied by OK, so apply is recorded twice.
    onNextModal([&](HWND frame) {
        caption = windowText(frame);
        applyEnabledBefore = isControlEnabled(frame, ID_APPLY_NOW);
        page.makeDirty();
        applyEnabledAfter = isControlEnabled(frame, ID_APPLY_NOW);
        clickButton(frame, ID_APPLY_NOW);
        page.makeDirty();
        clickButton(frame, IDOK);
    });
    CLSID pages[] = {CLSID_TestPage, CLSID_Missing};
    // One object and two pages; the unregistered second page is left out while the first still
    // shows.
    HRESULT hr = OleCreatePropertyFrame(owner.m_hWnd, 0, 100, L"Filter Properties", 1, &object, 2,
                                        pages, 0, 0, nullptr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(caption, "Filter Properties");
    EXPECT_FALSE(applyEnabledBefore);
    EXPECT_TRUE(applyEnabledAfter);
    EXPECT_TRUE(page.parentWasWindow);
    EXPECT_FALSE(IsWindow(page.parent)); // gone with the frame
    // Site and objects come before activation, then the two applies, and teardown runs in reverse:
    // deactivate, objects 0, no site.
    EXPECT_EQ(page.calls,
              (std::vector<std::string>{"site", "objects 1", "activate", "apply", "apply",
                                        "deactivate", "objects 0", "no site"}));
    EXPECT_EQ(page.refs, 1u); // every reference the frame took is back

    // Cancel applies nothing; a caption of any length shows whole; no
    // creatable page shows nothing at all.
    page.calls.clear();
    const std::wstring longCaption(600, L'W');
    onNextModal([&](HWND frame) {
        caption = windowText(frame);
        page.makeDirty();
        pressKey(frame, Key::Escape);
    });
    // A page count of 1 passes only the registered page.
    EXPECT_EQ(OleCreatePropertyFrame(owner.m_hWnd, 0, 100, longCaption.c_str(), 1, &object, 1,
                                     pages, 0, 0, nullptr),
              S_OK);
    // The page was made dirty before Escape, so a zero count shows the edit was dropped.
    EXPECT_EQ(std::count(page.calls.begin(), page.calls.end(), "apply"), 0);
    EXPECT_EQ(caption, std::string(600, 'W'));
    // No frame appears for the next call, so no modal action may be left waiting for one.
    clearModalActions();
    EXPECT_TRUE(FAILED(OleCreatePropertyFrame(owner.m_hWnd, 0, 100, L"x", 1, &object, 1, &pages[1],
                                              0, 0, nullptr)));

    // The factory is revoked and the owner destroyed while COM is still up, before CoUninitialize.
    CoRevokeClassObject(cookie);
    owner.DestroyWindow();
    CoUninitialize();
}

} // namespace
