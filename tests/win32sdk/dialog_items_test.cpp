// The dialog helpers a property page uses, on a page from a resource:
// item texts and numbers, check and radio buttons, the trackbar and the
// up-down control with its buddy, and message boxes through the UI layer.
#include "afxwin.h"
#include "commctrl.h"
#include "data/resource.h"
#include "ui/testing.h"
#include "windowsx.h"

#include <gtest/gtest.h>

// An application object at namespace scope, as MFC programs declare one, so it exists before any
// test builds a dialog.
CWinApp theApp;

namespace {

// Each test gets a fresh modeless dialog built from the IDD_SETTINGS template, so control states
// never carry between tests. page holds its window for the plain Win32 calls, and TearDown
// destroys it.
class Page : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(IDD_SETTINGS));
        page = dialog.m_hWnd;
    }
    void TearDown() override { dialog.DestroyWindow(); }
    CDialog dialog;
    HWND page = nullptr;
};

TEST_F(Page, ItemTextAndNumbers) {
    EXPECT_TRUE(SetDlgItemTextA(page, IDC_NAME, "Tee"));
    char text[16];
    // A buffer count of 3 leaves room for two characters and the terminator, so "Tee" reads back
    // as "Te" with a count of 2.
    EXPECT_EQ(GetDlgItemTextA(page, IDC_NAME, text, 3), 2u);
    EXPECT_STREQ(text, "Te");
    EXPECT_TRUE(SetDlgItemTextW(page, IDC_NAME, L"Wide"));
    wchar_t wide[16];
    EXPECT_EQ(GetDlgItemTextW(page, IDC_NAME, wide, 16), 4u);
    EXPECT_STREQ(wide, L"Wide");
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_NAME, WM_GETTEXTLENGTH, 0, 0), 4);
    Edit_SetText(GetDlgItem(page, IDC_NAME), "Edited");
    EXPECT_EQ(kvui::test::controlText(page, IDC_NAME), "Edited");

    BOOL ok = FALSE;
    // -12 goes in as an unsigned bit pattern. With the signed flag it shows and reads back as -12,
    // while the unsigned read rejects the minus sign, returning 0 with ok FALSE.
    SetDlgItemInt(page, IDC_LEVEL, static_cast<UINT>(-12), TRUE);
    EXPECT_EQ(kvui::test::controlText(page, IDC_LEVEL), "-12");
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(page, IDC_LEVEL, &ok, TRUE)), -12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetDlgItemInt(page, IDC_LEVEL, &ok, FALSE), 0u);
    EXPECT_FALSE(ok);
    // Spaces around the digits are accepted and trailing letters are not. A value beyond 32 bits
    // fails even when read as signed.
    SetDlgItemTextA(page, IDC_LEVEL, " 42 ");
    EXPECT_EQ(GetDlgItemInt(page, IDC_LEVEL, &ok, FALSE), 42u);
    EXPECT_TRUE(ok);
    SetDlgItemTextA(page, IDC_LEVEL, "42x");
    EXPECT_EQ(GetDlgItemInt(page, IDC_LEVEL, &ok, FALSE), 0u);
    EXPECT_FALSE(ok);
    SetDlgItemTextA(page, IDC_LEVEL, "99999999999");
    EXPECT_EQ(GetDlgItemInt(page, IDC_LEVEL, &ok, TRUE), 0u);
    EXPECT_FALSE(ok);
    // A missing item.
    EXPECT_FALSE(SetDlgItemTextA(page, 4242, "x"));
    EXPECT_EQ(GetDlgItemInt(page, 4242, &ok, TRUE), 0u);
    EXPECT_FALSE(ok);
}

TEST_F(Page, CheckAndRadioButtons) {
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ENABLED), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(CheckDlgButton(page, IDC_ENABLED, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ENABLED), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Button_GetCheck(GetDlgItem(page, IDC_ENABLED)), BST_CHECKED);
    // A user click toggles it, as the page would see it.
    kvui::test::clickButton(page, IDC_ENABLED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ENABLED), static_cast<UINT>(BST_UNCHECKED));

    // Checks the one ID given within IDC_MODE_A..IDC_MODE_C and clears the rest, which relies on
    // the three IDs being consecutive in resource.h.
    EXPECT_TRUE(CheckRadioButton(page, IDC_MODE_A, IDC_MODE_C, IDC_MODE_B));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_MODE_A), 0u);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_MODE_B), 1u);
    EXPECT_TRUE(CheckRadioButton(page, IDC_MODE_A, IDC_MODE_C, IDC_MODE_C));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_MODE_B), 0u);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_MODE_C), 1u);
    EnableWindow(GetDlgItem(page, IDC_MODE_A), FALSE);
    EXPECT_FALSE(kvui::test::isControlEnabled(page, IDC_MODE_A));
}

TEST_F(Page, TrackbarRangeAndPosition) {
    // MAKELPARAM packs -10 into the low 16 bits; the minimum reading back as -10 shows the sign is
    // kept.
    SendDlgItemMessageA(page, IDC_GAIN, TBM_SETRANGE, TRUE, MAKELPARAM(-10, 10));
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_GAIN, TBM_GETRANGEMIN, 0, 0), -10);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_GAIN, TBM_GETRANGEMAX, 0, 0), 10);
    SendDlgItemMessageA(page, IDC_GAIN, TBM_SETPOS, TRUE, -4);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_GAIN, TBM_GETPOS, 0, 0), -4);
    // Outside the range the position is clamped.
    SendDlgItemMessageA(page, IDC_GAIN, TBM_SETPOS, TRUE, 50);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_GAIN, TBM_GETPOS, 0, 0), 10);
    SendDlgItemMessageA(page, IDC_GAIN, TBM_SETPAGESIZE, 0, 5);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_GAIN, TBM_GETPAGESIZE, 0, 0), 5);
}

TEST_F(Page, UpDownShowsItsPositionInTheBuddy) {
    HWND spin = GetDlgItem(page, IDC_COUNT_SPIN);
    ASSERT_NE(spin, nullptr);
    // No UDM_SETBUDDY is sent, so the buddy comes from the page as created.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)),
              GetDlgItem(page, IDC_COUNT));
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(20, 1)); // upper 20, lower 1
    EXPECT_EQ(SendMessageA(spin, UDM_GETRANGE, 0, 0), MAKELONG(20, 1));
    // Setting the position also writes it as text into the buddy.
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(7, 0));
    EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 7);
    EXPECT_EQ(kvui::test::controlText(page, IDC_COUNT), "7");
    // 99 lies above the upper bound, so the 32-bit set clamps to 20 and the buddy shows 20.
    SendMessageA(spin, UDM_SETPOS32, 0, 99);
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 20);
    EXPECT_EQ(kvui::test::controlText(page, IDC_COUNT), "20");
}

TEST(MessageBoxes, ReachTheUiLayerInBothWidths) {
    kvui::test::MessageBoxRequest seen;
    // The hook records the request and answers IDNO, which MessageBoxW must return unchanged. The
    // wide text and caption must arrive in the request equal to the narrow literals checked below.
    kvui::test::setMessageBoxHook([&](const kvui::test::MessageBoxRequest& r) {
        seen = r;
        return IDNO;
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"Replace the file?", L"Writer", MB_YESNO), IDNO);
    // Cleared before the checks so no later message box reaches a lambda that refers to this
    // test's local seen.
    kvui::test::setMessageBoxHook({});
    EXPECT_EQ(seen.text, "Replace the file?");
    EXPECT_EQ(seen.caption, "Writer");
    EXPECT_EQ(seen.type, static_cast<UINT>(MB_YESNO));
}

} // namespace
