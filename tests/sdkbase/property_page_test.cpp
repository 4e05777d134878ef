// CBasePropertyPage: a page whose dialog comes from the module's resources,
// shown by the property frame, edited, applied to a filter.
#include "data/page_resource.h"

#include <gtest/gtest.h>
#include <streams.h>
#include <ui/olectl_frame.h>
#include <ui/testing.h>

#include <string>

using namespace kvui::test;

namespace {

// {6D1C44A0-2B7E-4F0C-8E51-0A9B3C7D2E01}
const CLSID CLSID_LevelPage = {
    0x6d1c44a0, 0x2b7e, 0x4f0c, {0x8e, 0x51, 0x0a, 0x9b, 0x3c, 0x7d, 0x2e, 0x01}};
// The private interface the page uses to reach the filter's setting.
const IID IID_ILevel = {
    0x6d1c44a0, 0x2b7e, 0x4f0c, {0x8e, 0x51, 0x0a, 0x9b, 0x3c, 0x7d, 0x2e, 0x02}};

struct ILevel : public IUnknown {
    STDMETHOD(get_Level)(int* level) PURE;
    STDMETHOD(put_Level)(int level) PURE;
};

// The filter side: one setting behind a private interface.
class LevelFilter : public CUnknown, public ILevel {
public:
    LevelFilter() : CUnknown(TEXT("level filter"), NULL) {}
    // Forwards ILevel's IUnknown methods to the owner; with no outer unknown, those are this
    // object's non-delegating methods.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // GetInterface adds a reference before handing back the ILevel view.
        if (riid == IID_ILevel) return GetInterface((ILevel*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP get_Level(int* p) override { return *p = level, S_OK; }
    STDMETHODIMP put_Level(int v) override { return level = v, S_OK; }
    // Starts at 5, which is what the page is expected to show first.
    int level = 5;
};

// The page as a filter writer writes one.
class LevelPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT*) {
        // Each creation overwrites last, so the frame callback reaches the page the frame itself
        // created.
        return last = new LevelPage(pUnk);
    }
    static LevelPage* last;
    HWND dialog() const { return m_Dlg; }

private:
    explicit LevelPage(LPUNKNOWN pUnk)
        : CBasePropertyPage(TEXT("level page"), pUnk, IDD_LEVEL_PAGE, IDS_LEVEL_TITLE) {}
    // The reference taken here is held until OnDisconnect releases it.
    HRESULT OnConnect(IUnknown* pUnknown) override {
        return pUnknown->QueryInterface(IID_ILevel, (void**)&m_pLevel);
    }
    HRESULT OnDisconnect() override {
        if (m_pLevel) m_pLevel->Release();
        m_pLevel = NULL;
        return NOERROR;
    }
    HRESULT OnActivate() override {
        int level = 0;
        m_pLevel->get_Level(&level);
        m_filling = true; // setting the text notifies like typing does
        SetDlgItemInt(m_Dlg, IDC_LEVEL, (UINT)level, TRUE);
        m_filling = false;
        return NOERROR;
    }
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // Edits to the level field mark the page dirty, which enables Apply in the frame.
        // Notifications caused by OnActivate filling the field are ignored, so the page opens
        // clean.
        if (uMsg == WM_COMMAND && LOWORD(wParam) == IDC_LEVEL && HIWORD(wParam) == EN_CHANGE) {
            if (!m_filling) SetDirty();
            return TRUE;
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
    }
    HRESULT OnApplyChanges() override {
        BOOL ok = FALSE;
        // Read as a signed number. Text that is no number leaves ok FALSE, and the filter is not
        // touched.
        int level = (int)GetDlgItemInt(m_Dlg, IDC_LEVEL, &ok, TRUE);
        return ok ? m_pLevel->put_Level(level) : E_INVALIDARG;
    }
    ILevel* m_pLevel = NULL;
    bool m_filling = false;
};
LevelPage* LevelPage::last = NULL;

class PropertyPage : public ::testing::Test {
protected:
    // DllGetClassObject finds CLSID_LevelPage in g_Templates. Registering that factory lets
    // OleCreatePropertyFrame create the page by CLSID.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
        ASSERT_EQ(S_OK, DllGetClassObject(CLSID_LevelPage, IID_IClassFactory, (void**)&factory));
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_LevelPage, factory, CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie));
        // Keeps the filter alive across the test; TearDown returns this reference.
        filter->NonDelegatingAddRef();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, uninitialising COM last.
        CoRevokeClassObject(cookie);
        factory->Release();
        filter->NonDelegatingRelease();
        CoUninitialize();
    }
    IPropertyPage* newPage() {
        IPropertyPage* page = NULL;
        EXPECT_EQ(S_OK, factory->CreateInstance(NULL, IID_IPropertyPage, (void**)&page));
        return page;
    }
    IClassFactory* factory = NULL;
    DWORD cookie = 0;
    LevelFilter* filter = new LevelFilter;
};

TEST_F(PropertyPage, FrameShowsThePageAndApplyReachesTheFilter) {
    std::string shown;
    bool applyBefore = true, applyAfterTyping = false, applyAfterApply = true;
    int levelAfterApply = 0;
    // The callback drives the frame while OleCreatePropertyFrame runs its modal loop. What it
    // observes is stored and checked after the frame returns.
    onNextModal([&](HWND frame) {
        HWND page = LevelPage::last->dialog();
        shown = controlText(page, IDC_LEVEL);
        applyBefore = isControlEnabled(frame, ID_APPLY_NOW);
        typeText(page, IDC_LEVEL, "42");
        applyAfterTyping = isControlEnabled(frame, ID_APPLY_NOW);
        clickButton(frame, ID_APPLY_NOW);
        levelAfterApply = filter->level;
        applyAfterApply = isControlEnabled(frame, ID_APPLY_NOW);
        // The page is dirty again when OK is clicked, so closing applies -7 as well.
        typeText(page, IDC_LEVEL, "-7");
        clickButton(frame, IDOK);
    });
    // Passed as ILevel*; the page's OnConnect queries it for the same interface.
    IUnknown* object = (ILevel*)filter;
    CLSID pages[] = {CLSID_LevelPage};
    EXPECT_EQ(S_OK, OleCreatePropertyFrame(NULL, 0, 0, L"Level filter", 1, &object, 1, pages, 0, 0,
                                           NULL));
    EXPECT_EQ("5", shown);
    EXPECT_FALSE(applyBefore); // filling the field in is no change
    EXPECT_TRUE(applyAfterTyping);
    EXPECT_EQ(42, levelAfterApply);
    EXPECT_FALSE(applyAfterApply);
    EXPECT_EQ(-7, filter->level); // OK applies too
}

TEST_F(PropertyPage, InfoComesFromTheModuleResources) {
    IPropertyPage* page = newPage();
    ASSERT_NE(nullptr, page);
    PROPPAGEINFO info{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_EQ(sizeof info, info.cb);
    ASSERT_NE(nullptr, info.pszTitle);
    EXPECT_EQ(std::wstring(L"Level"), info.pszTitle);
    // The dialog is 160 x 60 dialog units: wider than high, and not the
    // size used when there is no template.
    EXPECT_GT(info.size.cx, info.size.cy);
    EXPECT_GT(info.size.cy, 0);
    EXPECT_NE(340, info.size.cx);
    // The title belongs to the caller once GetPageInfo returns, so it is freed with CoTaskMemFree.
    CoTaskMemFree(info.pszTitle);
    page->Release();
}

TEST_F(PropertyPage, CallsOutOfOrderAreRefused) {
    IPropertyPage* page = newPage();
    ASSERT_NE(nullptr, page);
    RECT r{0, 0, 100, 100};
    IUnknown* object = (ILevel*)filter;
    IUnknown* two[] = {object, object};
    IUnknown* none[] = {NULL};
    struct Case {
        const char* call;
        HRESULT hr;
        HRESULT expected;
    };
    // Each call runs on the fresh page in the order listed. None of them has a connected object,
    // so each is refused.
    const Case cases[] = {
        {"activate before objects", page->Activate(NULL, &r, TRUE), E_UNEXPECTED},
        {"show before activate", page->Show(SW_SHOW), E_UNEXPECTED},
        {"move before activate", page->Move(&r), E_UNEXPECTED},
        {"deactivate before activate", page->Deactivate(), E_UNEXPECTED},
        {"apply without objects", page->Apply(), E_UNEXPECTED},
        {"no site to release", page->SetPageSite(NULL), E_UNEXPECTED},
        {"two objects", page->SetObjects(2, two), E_UNEXPECTED},
        {"a null object", page->SetObjects(1, none), E_POINTER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.hr) << c.call;

    // Connected and activated, the page still refuses a second activation
    // and a command it does not know.
    ASSERT_EQ(S_OK, page->SetObjects(1, &object));
    ASSERT_EQ(S_OK, page->Activate(NULL, &r, TRUE));
    EXPECT_EQ(E_UNEXPECTED, page->Activate(NULL, &r, TRUE));
    // SW_MAXIMIZE is not among the accepted show commands.
    EXPECT_EQ(E_INVALIDARG, page->Show(SW_MAXIMIZE));
    EXPECT_EQ(S_OK, page->Deactivate());
    // Zero objects disconnect the page, and OnDisconnect releases its ILevel reference.
    EXPECT_EQ(S_OK, page->SetObjects(0, NULL));
    page->Release();
}

} // namespace

// The one class this module serves: the page, created by LevelPage::CreateInstance, with no init
// routine and no setup data.
CFactoryTemplate g_Templates[] = {
    {L"Level page", &CLSID_LevelPage, LevelPage::CreateInstance, NULL, NULL},
};
// The count follows the array, so adding a template needs no other change.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
