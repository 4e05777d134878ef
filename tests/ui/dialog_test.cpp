// Dialogs from resources: placement in dialog units, the ways a modal
// dialog ends, list boxes and data exchange.
#include "test_app.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

using namespace kvui::test;

namespace {

RECT mapped(HWND dialog, RECT units) {
    MapDialogRect(dialog, &units);
    return units;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Dialog, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
    ListDialog dialog;
    RECT base{}, list{}, client{};
    onNextModal([&](HWND d) {
        base = mapped(d, RECT{0, 0, 4, 8});
        list = controlRect(d, IDC_LIST);
        // Position and size map separately, as the dialog manager does.
        RECT at = mapped(d, RECT{43, 73, 152, 105});
        EXPECT_TRUE(sameRect(list, RECT{at.left, at.top, at.left + at.right, at.top + at.bottom}));
        GetClientRect(d, &client);
        clickButton(d, IDCANCEL);
    });
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // Average character width and line height of an 8-point sans face.
    EXPECT_GE(base.right, 4);
    EXPECT_LE(base.right, 10);
    EXPECT_GE(base.bottom, 10);
    EXPECT_LE(base.bottom, 20);
    EXPECT_TRUE(
        sameRect(client, RECT{0, 0, (320 * base.right + 2) / 4, (201 * base.bottom + 4) / 8}));

    CDialog big(IDD_BIGFONT);
    RECT bigBase{};
    onNextModal([&](HWND d) {
        bigBase = mapped(d, RECT{0, 0, 4, 8});
        pressKey(d, Key::Escape);
    });
    ASSERT_EQ(big.DoModal(), IDCANCEL);
    EXPECT_GT(bigBase.right, base.right);
    EXPECT_GT(bigBase.bottom, base.bottom);
}

TEST(Dialog, EveryWayOfEndingGivesItsResultAndDestroysTheWindow) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Enter", [](HWND d) { pressKey(d, Key::Enter); }, IDOK},
        {"Esc", [](HWND d) { pressKey(d, Key::Escape); }, IDCANCEL},
        {"close box", [](HWND d) { closeWindow(d); }, IDCANCEL},
        {"OK", [](HWND d) { clickButton(d, IDOK); }, IDOK},
        {"Cancel", [](HWND d) { clickButton(d, IDCANCEL); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListDialog dialog;
        HWND shown = nullptr;
        onNextModal([&](HWND d) {
            shown = d;
            EXPECT_TRUE(isVisible(d));
            c.act(d);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.destroyCalls, 1);
        EXPECT_EQ(dialog.m_hWnd, nullptr);
        EXPECT_EQ(dialog.m_list.m_hWnd, nullptr); // the control object let go
        EXPECT_FALSE(IsWindow(shown));
        EXPECT_EQ(dialog.events.front(), "init");
        EXPECT_EQ(dialog.events.back(), "destroy");
    }
}

TEST(Dialog, SortedListSelectionAndDoubleClick) {
    ListDialog dialog;
    dialog.entries = {"Zeta Cam", "alpha cam", "Beta"};
    dialog.m_choice = "Zeta Cam";
    std::vector<std::string> shown;
    int preselected = -2;
    onNextModal([&](HWND d) {
        shown = listBoxItems(d, IDC_LIST);
        preselected = listBoxSelection(d, IDC_LIST);
        selectListBoxItem(d, IDC_LIST, 0);
        clickButton(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"alpha cam", "Beta", "Zeta Cam"}));
    EXPECT_EQ(preselected, 2);
    // The program's preselection sent nothing; the user's click did.
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "selchange", "destroy"}));
    EXPECT_EQ(dialog.m_choice, "alpha cam");

    // The same object shows again with a fresh list; a double click accepts.
    dialog.events.clear();
    onNextModal([&](HWND d) { doubleClickListBoxItem(d, IDC_LIST, 1); });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "selchange", "dblclk", "destroy"}));
    EXPECT_EQ(dialog.m_choice, "Beta");

    // Cancel leaves the member as it was; OK with nothing selected empties it.
    onNextModal([&](HWND d) {
        selectListBoxItem(d, IDC_LIST, 2);
        clickButton(d, IDCANCEL);
    });
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_choice, "Beta");
    dialog.m_choice = "nothing like it";
    onNextModal([&](HWND d) {
        EXPECT_EQ(listBoxSelection(d, IDC_LIST), -1);
        clickButton(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_choice, "");
}

class PanelDialog : public CDialog {
public:
    PanelDialog() : CDialog(IDD_PANEL) {}
    CString m_value = "1";
    CString m_input = "R";
    int presets = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_EDIT1, m_value);
        DDX_Text(pDX, IDC_EDIT2, m_input);
    }
    afx_msg void OnPreset() {
        ++presets;
        m_value = "0.299";
        UpdateData(FALSE);
        RedrawWindow();
    }
    KV_DECLARE_MESSAGE_MAP_OVERRIDE()
};

BEGIN_MESSAGE_MAP(PanelDialog, CDialog)
ON_BN_CLICKED(IDC_PRESET, OnPreset)
END_MESSAGE_MAP()

TEST(Dialog, DataExchangeRunsBothWays) {
    PanelDialog panel;
    ASSERT_TRUE(panel.Create(IDD_PANEL));
    HWND d = panel.m_hWnd;
    EXPECT_TRUE(isVisible(d)); // WS_VISIBLE in the template
    EXPECT_EQ(controlText(d, IDC_EDIT1), "1");
    EXPECT_EQ(controlText(d, IDC_EDIT2), "R");
    EXPECT_FALSE(isControlEnabled(d, IDC_EDIT2));
    EXPECT_FALSE(typeText(d, IDC_EDIT2, "X"));

    // Typed text stays in the field until the exchange takes it; a long text
    // is not cut.
    std::string longText(40000, '7');
    ASSERT_TRUE(typeText(d, IDC_EDIT1, "-0.1"));
    EXPECT_EQ(panel.m_value, "1");
    ASSERT_TRUE(panel.UpdateData(TRUE));
    EXPECT_EQ(panel.m_value, "-0.1");
    EXPECT_EQ(panel.m_input, "R");
    panel.SetDlgItemText(IDC_EDIT1, longText.c_str()); // past Qt's default limit
    ASSERT_TRUE(panel.UpdateData(TRUE));
    EXPECT_EQ(panel.m_value.GetLength(), 40000);

    // A button's handler replaces member and field alike.
    ASSERT_TRUE(clickButton(d, IDC_PRESET));
    EXPECT_EQ(panel.presets, 1);
    EXPECT_EQ(controlText(d, IDC_EDIT1), "0.299");
    EXPECT_TRUE(panel.DestroyWindow());
    EXPECT_FALSE(IsWindow(d));
}

// A text wider than its field shows its start, as an edit control does: a
// negative coefficient must not read as a positive one.
TEST(Dialog, FieldShowsTheStartOfATextThatDoesNotFit) {
    PanelDialog panel;
    ASSERT_TRUE(panel.Create(IDD_PANEL));
    HWND d = panel.m_hWnd;
    for (const char* text : {"-0.147000000", "-0.498538", "12345678901234567890"}) {
        SCOPED_TRACE(text);
        panel.SetDlgItemText(IDC_EDIT1, text);
        EXPECT_FALSE(fieldFitsText(d, IDC_EDIT1)); // too wide for 16 dialog units
        EXPECT_TRUE(fieldShowsTextStart(d, IDC_EDIT1));
        panel.m_value = text;
        panel.UpdateData(FALSE); // the data exchange sets the text the same way
        EXPECT_TRUE(fieldShowsTextStart(d, IDC_EDIT1));
    }
    panel.SetDlgItemText(IDC_EDIT1, "1");
    EXPECT_TRUE(fieldFitsText(d, IDC_EDIT1));
    EXPECT_TRUE(panel.DestroyWindow());
}

} // namespace

namespace {

TEST(Dialog, GetDlgItemGivesObjectsOfTheControlsClass) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_LIST));
    // The MFC idiom: cast GetDlgItem's result to the control's class.
    auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(IDC_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->AddString("b"), 0);
    EXPECT_EQ(list->AddString("A"), 0);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_NE(dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK)), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);
    // Stand-ins live as long as their window: the same object each time.
    EXPECT_EQ(dialog.GetDlgItem(IDC_LIST), list);
    // A static's text reads back as written, "&" included.
    dialog.SetDlgItemText(IDOK, "&Go");
    CString text;
    dialog.GetDlgItemText(IDOK, text);
    EXPECT_EQ(text, "&Go");
    dialog.DestroyWindow();
}

// A template built in code: an item without a class still gets a control,
// and the template's menu goes with the window, FromHandle's object too.
TEST(Dialog, TemplateInCodeWithoutAClassAndWithAMenu) {
    const KvDialogItemData items[] = {
        {nullptr, "Go", 100, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 4, 4, 40, 14}};
    KvDialogData tmpl{};
    tmpl.style = WS_POPUP | WS_CAPTION;
    tmpl.cx = 100, tmpl.cy = 60;
    tmpl.caption = "Built";
    tmpl.menuId = IDR_MENU1;
    tmpl.items = items, tmpl.itemCount = 1;
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&tmpl));
    EXPECT_NE(controlOf(dialog.m_hWnd, 100), nullptr);
    HMENU menu = ::GetMenu(dialog.m_hWnd);
    ASSERT_NE(CMenu::FromHandle(menu), nullptr);
    EXPECT_NE(CMenu::FromHandle(menu)->GetSubMenu(0), nullptr);
    dialog.DestroyWindow();
    EXPECT_EQ(CMenu::FromHandle(menu), nullptr);
}

} // namespace
