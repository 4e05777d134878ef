// Menus on a dialog: loading, greying by command id, commands reaching the
// message map, and the framework's own commands (Exit, Help).
#include "menu_lookup.h"
#include "test_app.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

using namespace kvui::test;

namespace {

// A main dialog with the host's menu and its Start/Stop greying.
class MenuDialog : public CDialog {
public:
    // Built from the IDD_PANEL template; the menu bar is loaded and attached in OnInitDialog.
    MenuDialog() : CDialog(IDD_PANEL) {}
    // Kept as a public member so the tests can read item states straight from the CMenu while the
    // dialog runs.
    CMenu m_Menu;
    // Each WM_COMMAND wParam in arrival order, framework commands included.
    std::vector<UINT> commands;
    // Counts DestroyWindow calls, so a test can check that ending the modal loop destroys the
    // window exactly once.
    int destroyCalls = 0;
    // Client width and height from every WM_SIZE, oldest first.
    std::vector<std::pair<int, int>> sizes;

    BOOL DestroyWindow() override {
        ++destroyCalls;
        return CDialog::DestroyWindow();
    }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_Menu.LoadMenu(IDR_MENU1);
        // Stop starts greyed, so Go is the first camera command that can be chosen.
        m_Menu.EnableMenuItem(IDD_STOP, MF_BYCOMMAND | MF_GRAYED);
        // Attaching the bar takes the menu's height out of the client area, which the resize test
        // measures.
        SetMenu(&m_Menu);
        return TRUE;
    }
    // Records the command, then swaps the Go/Stop greying: choosing Go greys Go and enables Stop,
    // and Stop does the reverse.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(static_cast<UINT>(wParam));
        if (wParam == IDD_GO) {
            m_Menu.EnableMenuItem(IDD_GO, MF_BYCOMMAND | MF_GRAYED);
            m_Menu.EnableMenuItem(IDD_STOP, MF_BYCOMMAND | MF_ENABLED);
        } else if (wParam == IDD_STOP) {
            m_Menu.EnableMenuItem(IDD_STOP, MF_BYCOMMAND | MF_GRAYED);
            m_Menu.EnableMenuItem(IDD_GO, MF_BYCOMMAND | MF_ENABLED);
        }
        // Passing every command on to CDialog is what lets framework commands such as ID_APP_EXIT
        // and IDCANCEL still act.
        return CDialog::OnCommand(wParam, lParam);
    }
    afx_msg void OnSize(UINT type, int cx, int cy) {
        CDialog::OnSize(type, cx, cy);
        sizes.emplace_back(cx, cy);
    }
    KV_DECLARE_MESSAGE_MAP_OVERRIDE()
};

// Only WM_SIZE goes through the map; commands reach the OnCommand override.
BEGIN_MESSAGE_MAP(MenuDialog, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

TEST(Menu, LoadedMenuBarGreysAndEnablesByCommand) {
    MenuDialog dialog;
    onNextModal([&](HWND d) {
        std::vector<MenuEntry> bar = menuBar(d);
        // Six top-level entries, with separators at positions 2 and 5.
        ASSERT_EQ(bar.size(), 6u);
        EXPECT_EQ(bar[0].text, "File");
        ASSERT_EQ(bar[0].children.size(), 3u);
        EXPECT_EQ(bar[0].children[2].text, "E&xit");
        EXPECT_EQ(bar[0].children[2].id, static_cast<UINT>(ID_APP_EXIT));
        EXPECT_EQ(bar[1].text, "Options");
        EXPECT_TRUE(bar[2].separator);
        EXPECT_EQ(bar[3].text, "Start Camera");
        EXPECT_TRUE(bar[5].separator);
        // Both items are looked up by command id; this snapshot must show Stop greyed and Go
        // usable, as OnInitDialog set them.
        const MenuEntry* stop = kvtest::findMenuItem(bar, IDD_STOP);
        const MenuEntry* go = kvtest::findMenuItem(bar, IDD_GO);
        ASSERT_TRUE(stop && go);
        EXPECT_FALSE(stop->enabled);
        EXPECT_TRUE(go->enabled);
        EXPECT_EQ(dialog.m_Menu.GetMenuState(IDD_STOP, MF_BYCOMMAND) & MF_GRAYED,
                  static_cast<UINT>(MF_GRAYED));

        // A greyed item cannot be chosen: no command arrives.
        EXPECT_FALSE(chooseMenuCommand(d, IDD_STOP));
        EXPECT_TRUE(dialog.commands.empty());

        ASSERT_TRUE(chooseMenuCommand(d, IDD_GO));
        EXPECT_EQ(dialog.commands, std::vector<UINT>{IDD_GO});
        // menuBar returns a snapshot, so it is read again to see the flip that choosing Go made.
        bar = menuBar(d);
        stop = kvtest::findMenuItem(bar, IDD_STOP);
        go = kvtest::findMenuItem(bar, IDD_GO);
        ASSERT_TRUE(stop && go);
        EXPECT_FALSE(go->enabled);
        EXPECT_TRUE(stop->enabled);
        // With no other flags set, the whole state equals MF_GRAYED or MF_ENABLED, which is zero.
        EXPECT_EQ(dialog.m_Menu.GetMenuState(IDD_GO, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
        EXPECT_EQ(dialog.m_Menu.GetMenuState(IDD_STOP, MF_BYCOMMAND),
                  static_cast<UINT>(MF_ENABLED));
        // By position, entry 1 is the Options popup: MF_POPUP plus its item count in the high
        // byte, here 2 items, so 2 << 8 = 0x200.
        EXPECT_EQ(dialog.m_Menu.GetMenuState(1, MF_BYPOSITION), MF_POPUP | (2u << 8));
        // An id on no item gives (UINT)-1 rather than a state.
        EXPECT_EQ(dialog.m_Menu.GetMenuState(4242, MF_BYCOMMAND), static_cast<UINT>(-1));

        // Choosing Stop re-enables Go.
        ASSERT_TRUE(chooseMenuCommand(d, IDD_STOP));
        bar = menuBar(d);
        go = kvtest::findMenuItem(bar, IDD_GO);
        ASSERT_TRUE(go);
        EXPECT_TRUE(go->enabled);
        // Exit is the framework's: it closes the main window, which is Cancel.
        ASSERT_TRUE(chooseMenuCommand(d, ID_APP_EXIT));
    });
    // ID_APP_EXIT closes the application's main window, so the dialog is registered as it before
    // DoModal; the pointer is cleared afterwards because the dialog object ends with the test.
    theApp.m_pMainWnd = &dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    theApp.m_pMainWnd = nullptr;
    EXPECT_EQ(dialog.destroyCalls, 1);
    // Exit turned into an IDCANCEL command that also passed through OnCommand; the refused Stop
    // choice added nothing.
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{IDD_GO, IDD_STOP, ID_APP_EXIT, IDCANCEL}));
}

TEST(Menu, MenuBarTakesItsHeightFromTheClientArea) {
    MenuDialog dialog;
    onNextModal([&](HWND d) {
        RECT client{};
        GetClientRect(d, &client);
        RECT frame{};
        GetWindowRect(d, &frame);
        // The outer size is the template's plus caption and borders; the
        // menu bar set in OnInitDialog comes out of the client area.
        EXPECT_EQ(client.bottom, frame.bottom - frame.top - GetSystemMetrics(SM_CYCAPTION) -
                                     2 * GetSystemMetrics(SM_CYBORDER) -
                                     GetSystemMetrics(SM_CYMENU));
        // Escape ends DoModal once the measurement is done.
        pressKey(d, Key::Escape);
    });
    dialog.DoModal();
    // The first WM_SIZE comes before the menu is attached and the second after, so their heights
    // differ by exactly one menu bar.
    ASSERT_GE(dialog.sizes.size(), 2u);
    EXPECT_EQ(dialog.sizes[0].second - dialog.sizes[1].second, GetSystemMetrics(SM_CYMENU));
}

TEST(Menu, HelpGoesToTheApplicationsHandler) {
    // Static because the sink is a captureless lambda used as a function pointer, which can reach
    // no locals; cleared so a repeated run starts empty.
    static std::string seen;
    seen.clear();
    // F1 on the dialog must route to TestApp's ID_HELP entry, whose output arrives through this
    // debug sink.
    KvSetDebugSink([](const char* text, void*) { seen += text; }, nullptr);
    CDialog dialog(IDD_LIST);
    onNextModal([](HWND d) {
        pressKey(d, Key::F1);
        pressKey(d, Key::Escape);
    });
    dialog.DoModal();
    // Unhooked before the check so nothing later appends to seen.
    KvSetDebugSink(nullptr, nullptr);
    EXPECT_NE(seen.find("help requested"), std::string::npos);
}

TEST(Menu, MenusBuiltInCode) {
    CMenu bar, popup;
    ASSERT_TRUE(bar.CreateMenu());
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(popup.AppendMenu(MF_STRING, 10, "Ten"));
    ASSERT_TRUE(popup.AppendMenu(MF_SEPARATOR));
    ASSERT_TRUE(popup.AppendMenu(MF_STRING | MF_GRAYED, 11, "Eleven"));
    // Detach hands the popup's handle to the bar, so the popup object no longer owns it and the
    // bar does.
    ASSERT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "Menu"));
    EXPECT_EQ(bar.GetMenuItemCount(), 1);
    CMenu* sub = bar.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetMenuItemID(0), 10u);
    // A separator reports MF_SEPARATOR as its whole state by position.
    EXPECT_EQ(sub->GetMenuState(1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    CString text;
    // A by-command lookup searches submenus, so id 11 is found through the bar.
    bar.GetMenuString(11, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Eleven");
    // EnableMenuItem and CheckMenuItem return the previous state: 11 was added greyed and 10
    // unchecked.
    EXPECT_EQ(bar.EnableMenuItem(11, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(bar.CheckMenuItem(10, MF_BYCOMMAND | MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(bar.GetMenuState(10, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
}

} // namespace
