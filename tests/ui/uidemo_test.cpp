// The sample program, driven as a user would: data exchange, the modal list
// dialog, the menu and a live video child window fed by a capture graph.
#include "DemoDlg.h"
#include "child_process.h"
#include "filter_ids.h"
#include "media/device_catalog.h"
#include "menu_lookup.h"
#include "test_env.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvui::test;

namespace {

// The demo needs an application object of its own; its m_pMainWnd is pointed at the dialog so Exit
// can close it.
class DemoApp : public CWinApp {};
DemoApp theApp;

// Compares a grid of pixels, stepping a seventh of the width and height from (2,2), against the
// pixel at (1,1); any difference means a picture is drawn, e.g. a 350x280 window is sampled every
// 50 by 40.
bool showsPicture(HWND video, int width, int height) {
    // The test pattern is never one flat colour.
    COLORREF first = pixelAt(video, 1, 1);
    for (int y = 2; y < height; y += height / 7)
        for (int x = 2; x < width; x += width / 7)
            if (pixelAt(video, x, y) != first) return true;
    return false;
}

TEST(UiDemo, GreetingListDialogMenuAndVideo) {
    // Zeta is registered before Alpha, so the expected Alpha-then-Zeta list cannot come from
    // registration order.
    ASSERT_EQ(kv::media::registerVirtualCaptureDevice(
                  L"zeta", L"Zeta Cam", kv::filters::CLSID_KvVideoCapture, L"pattern"),
              S_OK);
    ASSERT_EQ(kv::media::registerVirtualCaptureDevice(
                  L"alpha", L"Alpha Cam", kv::filters::CLSID_KvVideoCapture, L"pattern"),
              S_OK);
    CDemoDlg dialog;
    theApp.m_pMainWnd = &dialog;
    std::vector<std::string> listed;
    bool videoShown = false;
    onNextModal([&](HWND d) {
        ASSERT_TRUE(typeText(d, IDC_NAME, "Ada"));
        ASSERT_TRUE(clickButton(d, IDC_GREET));
        EXPECT_EQ(controlText(d, IDC_GREETING), "Hello, Ada!");

        onNextModal([&](HWND chooser) {
            listed = listBoxItems(chooser, IDC_ITEMS);
            // Index 1 of that list is Zeta Cam; the double-click closes the chooser with it.
            doubleClickListBoxItem(chooser, IDC_ITEMS, 1);
        });
        ASSERT_TRUE(chooseMenuCommand(d, IDM_CHOOSE));
        EXPECT_EQ(dialog.m_camera, "Zeta Cam");

        // Stop stays greyed until Start has run.
        EXPECT_FALSE(chooseMenuCommand(d, IDM_STOP)); // grey until started
        ASSERT_TRUE(chooseMenuCommand(d, IDM_START));
        ASSERT_NE(dialog.VideoWindow(), nullptr);
        const std::vector<MenuEntry> bar = menuBar(d);
        const MenuEntry* start = kvtest::findMenuItem(bar, IDM_START);
        const MenuEntry* stop = kvtest::findMenuItem(bar, IDM_STOP);
        ASSERT_TRUE(start && stop);
        EXPECT_FALSE(start->enabled);
        EXPECT_TRUE(stop->enabled);

        std::vector<HWND> children = childWindows(d);
        // The video window is the dialog's last child, laid out to the client area's left, right
        // and bottom edges.
        HWND video = children.empty() ? nullptr : children.back();
        RECT at = placement(video);
        RECT client{};
        GetClientRect(d, &client);
        EXPECT_EQ(at.left, 0);
        EXPECT_GT(at.top, controlRect(d, IDC_NAME).bottom); // below the controls
        EXPECT_EQ(at.right, client.right);
        EXPECT_EQ(at.bottom, client.bottom);
        // Up to 100 rounds of 20 ms for the first frames to be painted.
        for (int tries = 0; tries < 100 && !videoShown; ++tries) {
            processEvents(20);
            videoShown = showsPicture(video, at.right - at.left, at.bottom - at.top);
        }
        ASSERT_TRUE(chooseMenuCommand(d, ID_APP_EXIT));
    });
    // Exit ends the modal loop with IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    theApp.m_pMainWnd = nullptr;
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha Cam", "Zeta Cam"}));
    EXPECT_TRUE(videoShown);
    EXPECT_EQ(dialog.VideoWindow(), nullptr); // the graph went with the window
    EXPECT_EQ(dialog.m_name, "Ada");
}

TEST(UiDemo, TheProgramRunsAndEndsOnItsOwn) {
    // Runs the built program in a process of its own with the LSAN suppressions file, then checks
    // its screenshot is a PNG: the signature's second byte is P.
    std::string shot = kvtest::scratchDir() + "/demo.png";
    const kvtest::Finished run = kvtest::runProgram(
        {kvtest::buildBinDir() + "/uidemo", "--start", "--quit-after", "800", "--screenshot", shot},
        {"LSAN_OPTIONS=suppressions=" KV_LSAN_SUPPRESSIONS});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    FILE* png = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(png, nullptr);
    unsigned char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, png), 4u);
    std::fclose(png);
    EXPECT_EQ(magic[1], 'P');
}

} // namespace
