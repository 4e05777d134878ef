// starterapp driven through its menu and dialogs as a user would: the menu
// and its states, the two selection dialogs, file and camera graphs through
// the chosen processing filter, failure reports, and every way to end.
#include "StdAfx.h"
#include "Host.h"
#include "HostDlg.h"

#include <commdlg.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>

#include "child_process.h"
#include "host_fixture.h"
#include "test_env.h"

using namespace hosttest;
namespace ui = kvui::test;
using kvclips::Clip;

namespace {

// Fixture for the dialog tests: prepareMachine runs before each test, and each test gets a fresh
// CHostDlg plus the DebugLog that failedSteps reads afterwards. Because log is declared before
// dlg, it is constructed before the dialog and destroyed after it.
class Starterapp : public ::testing::Test {
protected:
    void SetUp() override { prepareMachine(); }

    // Chooses the filter in "Select Filter" (empty: cancel the dialog).
    void selectFilter(HWND h, const char* name) {
        // The answer is registered before the menu command is chosen because the command opens the
        // modal dialog, and the handler must already be waiting to act on it.
        answerNextModal([name](HWND sel) {
            auto items = ui::listBoxItems(sel, IDC_COMPSEL);
            auto it = std::find(items.begin(), items.end(), std::string(name));
            // Cancel is taken both for an empty name and for a name missing from the list, so a
            // filter that is not installed ends the dialog rather than leaving it open.
            if (!*name || it == items.end()) {
                ui::clickButton(sel, IDCANCEL);
                return;
            }
            // The index is the item's position in the list as read, so the third entry is selected
            // as 2.
            ui::selectListBoxItem(sel, IDC_COMPSEL, int(it - items.begin()));
            ui::clickButton(sel, IDOK);
        });
        // chooseMenuCommand reports whether the command was accepted; a greyed item gives false,
        // as the camera test checks for Start Camera.
        EXPECT_TRUE(ui::chooseMenuCommand(h, IDD_SELFILTER));
    }

    // Chooses "Show Property Page"; true when a property frame opened.
    bool showsPropertyFrame(HWND h) {
        // opened is captured by reference and stays false when the command opens no window. That
        // is the case when there is no processing filter or the filter has no property pages.
        bool opened = false;
        answerNextModal([&](HWND frame) {
            opened = true;
            ui::closeWindow(frame);
        });
        EXPECT_TRUE(ui::chooseMenuCommand(h, IDD_SHOWPROPERTYPAGE));
        // The handler is dropped when no frame opened, so it cannot answer the next modal dialog
        // some later step opens.
        ui::clearModalActions();
        return opened;
    }

    DebugLog log;
    CHostDlg dlg;
};

// The menu bar is read as six top-level entries, with the separators counted. The Options command
// is matched by id and the others by text. At start, Start Camera is enabled, Stop Camera is grey,
// and the graph interfaces already exist while the capture filter, the processing filter and both
// names are empty.
TEST_F(Starterapp, StartsWithAnEmptyGraphAndTheCameraStopped) {
    runDialog(dlg, [&](HWND h) {
        EXPECT_EQ(ui::windowText(h), "Kelvane Template");
        auto bar = ui::menuBar(h);
        ASSERT_EQ(bar.size(), 6u);
        EXPECT_EQ(bar[0].text, "File");
        ASSERT_EQ(bar[0].children.size(), 3u);
        EXPECT_EQ(bar[0].children[0].text, "&Open Media File");
        EXPECT_EQ(bar[0].children[1].text, "&Select Capture Device");
        EXPECT_EQ(bar[0].children[2].text, "E&xit");
        EXPECT_EQ(bar[1].text, "Options");
        ASSERT_EQ(bar[1].children.size(), 2u);
        EXPECT_EQ(bar[1].children[0].id, UINT(IDD_SELFILTER));
        EXPECT_EQ(bar[1].children[1].text, "Show &Property Page");
        EXPECT_TRUE(bar[2].separator);
        EXPECT_EQ(bar[3].text, "Start Camera");
        EXPECT_TRUE(bar[3].enabled);
        EXPECT_EQ(bar[4].text, "Stop Camera");
        EXPECT_FALSE(bar[4].enabled);
        EXPECT_TRUE(bar[5].separator);

        EXPECT_NE(dlg.m_pGrB, nullptr);
        EXPECT_NE(dlg.m_pMedC, nullptr);
        EXPECT_NE(dlg.m_pVidW, nullptr);
        EXPECT_EQ(dlg.m_captureFilter, nullptr);
        EXPECT_EQ(dlg.m_pFilter, nullptr);
        EXPECT_TRUE(dlg.m_capdev.IsEmpty());
        EXPECT_TRUE(dlg.m_processfilter.IsEmpty());
        // No processing filter yet: the property page command does nothing.
        EXPECT_FALSE(showsPropertyFrame(h));
    });
    // failedSteps lists the logged steps that failed, each as the text of its call. An empty list
    // means every step succeeded.
    EXPECT_TRUE(failedSteps(log).empty());
}

// The name rebuilt here must match the one AddToRot registers: the graph pointer and process id,
// each as eight hex digits, under the "!" item delimiter. For example, pointer 0x1a2b3c40 in
// process 1234 gives "FilterGraph 1a2b3c40 pid 000004d2". IsRunning must succeed before
// RemoveFromRot and fail after it.
TEST_F(Starterapp, DiagnosticsRegisterTheGraphAndSaveItForGraphTools) {
    runDialog(dlg, [&](HWND) {
        DWORD cookie = 0;
        ASSERT_EQ(dlg.AddToRot(dlg.m_pGrB, &cookie), S_OK);
        WCHAR name[64];
        swprintf(name, 64, L"FilterGraph %08x pid %08x", (DWORD)(DWORD_PTR)dlg.m_pGrB,
                 GetCurrentProcessId());
        IRunningObjectTable* rot = nullptr;
        IMoniker* moniker = nullptr;
        ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
        ASSERT_EQ(CreateItemMoniker(L"!", name, &moniker), S_OK);
        EXPECT_EQ(rot->IsRunning(moniker), S_OK);
        dlg.RemoveFromRot(cookie);
        EXPECT_NE(rot->IsRunning(moniker), S_OK);
        moniker->Release();
        rot->Release();

        // Only the saved file's size is checked, which must be non-zero; its contents are not read
        // back.
        std::string path = kvtest::scratchDir() + "/graph.grf";
        std::wstring wide(path.begin(), path.end());
        EXPECT_EQ(dlg.SaveGraphFile(dlg.m_pGrB, wide.data()), S_OK);
        EXPECT_GT(std::filesystem::file_size(path), 0u);
    });
}

// A command, with the answer for the dialog it opens.
enum class Step { Start, Stop, SelectFilterCancel, SelectDeviceCancel, OpenCancel };

// Each case runs its steps in order, then compares both camera items' enabled states and whether
// the graph builder pointer is non-null.
struct MenuCase {
    const char* name;
    std::vector<Step> steps;
    bool startEnabled, stopEnabled, graphHeld;
};

class StarterappMenu : public Starterapp, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(StarterappMenu, OnlyTheCameraCommandsChangeState) {
    const MenuCase& c = GetParam();
    // The single nullopt entry is the answer the open-file dialog gets, so OpenCancel never
    // supplies a file.
    FileDialogScript files({std::nullopt});
    runDialog(dlg, [&](HWND h) {
        for (Step step : c.steps) {
            switch (step) {
            case Step::Start:
                EXPECT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
                break;
            case Step::Stop:
                EXPECT_TRUE(ui::chooseMenuCommand(h, IDD_STOP));
                break;
            case Step::SelectFilterCancel:
                selectFilter(h, "");
                break;
            case Step::SelectDeviceCancel:
                answerNextModal([](HWND sel) { ui::clickButton(sel, IDCANCEL); });
                EXPECT_TRUE(ui::chooseMenuCommand(h, IDD_SELECT));
                break;
            case Step::OpenCancel:
                EXPECT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
                break;
            }
        }
        EXPECT_EQ(menuEnabled(h, IDD_GO), c.startEnabled);
        EXPECT_EQ(menuEnabled(h, IDD_STOP), c.stopEnabled);
        EXPECT_EQ(dlg.m_pGrB != nullptr, c.graphHeld);
        // The capture filter is only required to be null when the whole graph was released,
        // because a running camera graph keeps it.
        if (!c.graphHeld) {
            EXPECT_EQ(dlg.m_captureFilter, nullptr);
        }
    });
    EXPECT_TRUE(failedSteps(log).empty());
}

// Worked cases: StopCamera runs Start then Stop and leaves Start enabled, Stop grey and the graph
// released. SelectDeviceKeepsStartGrey runs Start and then a cancelled device selection; it
// releases the graph, yet Start stays grey and Stop stays enabled. Each test is named after its
// case's name field.
INSTANTIATE_TEST_SUITE_P(
    Commands, StarterappMenu,
    ::testing::Values(
        MenuCase{"StartCamera", {Step::Start}, false, true, true},
        MenuCase{"StopCamera", {Step::Start, Step::Stop}, true, false, false},
        MenuCase{"StartAgainAfterStop", {Step::Start, Step::Stop, Step::Start}, false, true, true},
        MenuCase{"SelectFilterStopsTheCamera",
                 {Step::Start, Step::SelectFilterCancel},
                 true,
                 false,
                 false},
        MenuCase{"SelectDeviceKeepsStartGrey",
                 {Step::Start, Step::SelectDeviceCancel},
                 false,
                 true,
                 false},
        MenuCase{
            "CancelledOpenLeavesNoGraph", {Step::Start, Step::OpenCancel}, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The filter list must be sorted case-insensitively and open with nothing selected. A double-click
// on the edge filter has to close the dialog and set m_processfilter, just as OK would.
TEST_F(Starterapp, PlaysAClipThroughTheChosenFilterInTheDialog) {
    const std::string avi = clip(Clip::Avi);
    // Answers are used in order: the first open-file dialog gets the AVI clip and the second gets
    // nullopt.
    FileDialogScript files({avi, std::nullopt});
    runDialog(dlg, [&](HWND h) {
        answerNextModal([](HWND sel) {
            auto items = ui::listBoxItems(sel, IDC_COMPSEL);
            EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](auto& a, auto& b) {
                return strcasecmp(a.c_str(), b.c_str()) < 0;
            })) << ::testing::PrintToString(items);
            EXPECT_EQ(ui::listBoxSelection(sel, IDC_COMPSEL), -1);
            auto it = std::find(items.begin(), items.end(), kEdgeFilter);
            ASSERT_NE(it, items.end());
            EXPECT_TRUE(ui::doubleClickListBoxItem(sel, IDC_COMPSEL, int(it - items.begin())));
        });
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_SELFILTER));
        EXPECT_STREQ(dlg.m_processfilter, kEdgeFilter);

        // Each file dialog request is recorded. These checks fix its title, its single description
        // and pattern pair, its flags, a MAX_PATH buffer and the presence of an initial folder.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        ASSERT_EQ(files.requests.size(), 1u);
        const auto& request = files.requests[0];
        EXPECT_EQ(request.title, "Open Media File...");
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].first,
                  "Video Files (*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v)");
        EXPECT_EQ(request.filters[0].second, "*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v");
        EXPECT_EQ(request.flags,
                  DWORD(OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST));
        EXPECT_EQ(request.maxFile, DWORD(MAX_PATH));
        EXPECT_TRUE(request.initialDir.has_value());

        // Source -> ... -> Process -> renderer, running, placed in the dialog.
        auto names = filterNames(dlg.m_pGrB);
        // The processing filter appears in the graph as "Process". A non-empty peer on both its
        // Input and Output means it sits between the source and the renderer.
        EXPECT_NE(std::find(names.begin(), names.end(), "Process"), names.end());
        EXPECT_NE(peerOf(dlg.m_pGrB, "Process", "Input"), "");
        EXPECT_NE(peerOf(dlg.m_pGrB, "Process", "Output"), "");
        EXPECT_NE(dlg.m_pFilter, nullptr);
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
        // The video window must be owned by the dialog and must fill its client area.
        // GetClientRect gives left and top of 0, so right and bottom are the width and height.
        OAHWND owner = 0;
        dlg.m_pVidW->get_Owner(&owner);
        EXPECT_EQ(owner, (OAHWND)h);
        RECT client;
        GetClientRect(h, &client);
        LONG left, top, width, height;
        dlg.m_pVidW->GetWindowPosition(&left, &top, &width, &height);
        EXPECT_EQ(width, client.right);
        EXPECT_EQ(height, client.bottom);
        // The edge filter has no property pages: the command does nothing.
        EXPECT_FALSE(showsPropertyFrame(h));

        // The choice is preselected next time; cancelling keeps it, though
        // the command has already released the graph.
        answerNextModal([](HWND sel) {
            auto items = ui::listBoxItems(sel, IDC_COMPSEL);
            int at = ui::listBoxSelection(sel, IDC_COMPSEL);
            ASSERT_GE(at, 0);
            EXPECT_EQ(items[at], kEdgeFilter);
            ui::clickButton(sel, IDCANCEL);
        });
        // This command releases the graph and filter before the dialog shows, so the cancel leaves
        // m_pGrB and m_pFilter null while the chosen name survives.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_SELFILTER));
        EXPECT_STREQ(dlg.m_processfilter, kEdgeFilter);
        EXPECT_EQ(dlg.m_pGrB, nullptr);
        EXPECT_EQ(dlg.m_pFilter, nullptr);

        // Only the first file dialog of a run names a folder.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        // The second request is answered with nullopt, so no graph is built and m_pGrB stays null.
        ASSERT_EQ(files.requests.size(), 2u);
        EXPECT_FALSE(files.requests[1].initialDir.has_value());
        EXPECT_EQ(dlg.m_pGrB, nullptr);
    });
    // The streamed message is only evaluated when the check fails, and then the list is non-empty,
    // so indexing element 0 is in range.
    EXPECT_TRUE(failedSteps(log).empty()) << failedSteps(log)[0];
}

// The device list must show kAlpha then kZeta with nothing selected. Choosing the first entry
// stores its name and creates a capture filter whose reported width identifies the device.
TEST_F(Starterapp, CaptureDialogHandsBackTheSelectedDevice) {
    runDialog(dlg, [&](HWND h) {
        answerNextModal([](HWND sel) {
            EXPECT_EQ(ui::windowText(sel), "Select Capture Device");
            EXPECT_EQ(ui::listBoxItems(sel, IDC_CAPSEL), (std::vector<std::string>{kAlpha, kZeta}));
            EXPECT_EQ(ui::listBoxSelection(sel, IDC_CAPSEL), -1);
            ui::selectListBoxItem(sel, IDC_CAPSEL, 0);
            ui::clickButton(sel, IDOK);
        });
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_SELECT));
        EXPECT_STREQ(dlg.m_capdev, kAlpha);
        EXPECT_NE(dlg.m_captureFilter, nullptr);
        EXPECT_EQ(deviceWidth(dlg.m_captureFilter), kAlphaWidth);

        // Remembered and preselected; cancelling keeps the name, hands back
        // no filter, and the next start binds the device by that name.
        answerNextModal([](HWND sel) {
            // Index 0 being preselected shows the remembered name is matched back to its list
            // entry.
            EXPECT_EQ(ui::listBoxSelection(sel, IDC_CAPSEL), 0);
            ui::clickButton(sel, IDCANCEL);
        });
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_SELECT));
        EXPECT_STREQ(dlg.m_capdev, kAlpha);
        EXPECT_EQ(dlg.m_captureFilter, nullptr);

        // m_captureFilter is null here, so Start has to find the device by the stored name; the
        // kAlphaWidth check proves it bound the same device.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        EXPECT_EQ(deviceWidth(dlg.m_captureFilter), kAlphaWidth);
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
        LONG width = 0;
        dlg.m_pVidW->get_Width(&width);
        EXPECT_GT(width, 0);
        // A second Start is refused because the first one greyed the item.
        EXPECT_FALSE(ui::chooseMenuCommand(h, IDD_GO)) << "Start Camera must be grey";

        // Events drain on the dialog's own thread; one queued after the
        // teardown finds no graph and is only passed on.
        ui::processEvents(200);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_STOP));
        // The notification is posted after Stop has released the graph, so the handler must cope
        // with no graph and leave both pointers null.
        PostMessage(h, WM_GRAPHNOTIFY, 0, 0);
        ui::processEvents(50);
        EXPECT_EQ(dlg.m_captureFilter, nullptr);
        EXPECT_EQ(dlg.m_pGrB, nullptr);
    });
    EXPECT_TRUE(failedSteps(log).empty());
}

// The remembered name matches no device, yet Start still builds a camera graph. It binds the
// device reporting kZetaWidth, and the graph's first filter is named "Source".
TEST_F(Starterapp, CameraFallsBackToTheFirstDeviceWhenTheRememberedOneIsGone) {
    runDialog(dlg, [&](HWND h) {
        dlg.m_capdev = "Gamma Cam";
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        EXPECT_EQ(deviceWidth(dlg.m_captureFilter), kZetaWidth);
        const std::vector<std::string> names = filterNames(dlg.m_pGrB);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "Source");
    });
}

TEST_F(Starterapp, StartWithoutAnyCameraDoesNothingButGreyTheCommand) {
    // Cameras are removed before the dialog runs, so no device exists at any point in this test.
    removeCameras();
    runDialog(dlg, [&](HWND h) {
        // With no device, Start must keep the startup graph pointer unchanged and bind nothing. It
        // still greys Start and enables Stop.
        IGraphBuilder* startupGraph = dlg.m_pGrB;
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        EXPECT_EQ(dlg.m_pGrB, startupGraph);
        EXPECT_EQ(dlg.m_captureFilter, nullptr);
        EXPECT_FALSE(menuEnabled(h, IDD_GO));
        EXPECT_TRUE(menuEnabled(h, IDD_STOP));
    });
    EXPECT_TRUE(failedSteps(log).empty());
}

// A file of random bytes makes RenderFile fail. The log must then hold exactly that one step, and
// the graph is kept but not running.
TEST_F(Starterapp, UnplayableFileReportsTheRenderStepAndKeepsTheGraph) {
    FileDialogScript files({clip(Clip::RandomBytes)});
    runDialog(dlg, [&](HWND h) {
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        ASSERT_NE(dlg.m_pGrB, nullptr);
        EXPECT_NE(graphState(dlg.m_pMedC), State_Running);
    });
    EXPECT_EQ(failedSteps(log), (std::vector<std::string>{"m_pGrB->RenderFile(wFile, NULL)\n"}));
}

// Starting the camera while a file plays must replace the file graph: the new one has a "Source"
// filter, no "Process" filter, and runs.
TEST_F(Starterapp, FileGraphIsReplacedByTheCamera) {
    FileDialogScript files({clip(Clip::Avi)});
    runDialog(dlg, [&](HWND h) {
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        ASSERT_EQ(graphState(dlg.m_pMedC), State_Running);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        auto names = filterNames(dlg.m_pGrB);
        EXPECT_NE(std::find(names.begin(), names.end(), "Source"), names.end());
        EXPECT_EQ(std::find(names.begin(), names.end(), "Process"), names.end());
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
    });
    EXPECT_TRUE(failedSteps(log).empty());
}

// Run by hand under Xvfb for the docs' picture (see docs/host.md).
TEST_F(Starterapp, DISABLED_ScreenshotOfAClipThroughTheEdgeFilter) {
    const std::string sample = kvtest::scratchDir() + "/sample.avi";
    // A 5-second, 320x240, 25-frames-per-second MPEG-4 test pattern is generated first; a non-zero
    // ffmpeg exit code aborts the test before the dialog opens.
    ASSERT_EQ(
        kvtest::runProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=25", "-t", "5", "-c:v", "mpeg4", sample})
            .exitCode,
        0);
    FileDialogScript files({sample});
    runDialog(dlg, [&](HWND h) {
        selectFilter(h, kEdgeFilter);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        ASSERT_EQ(graphState(dlg.m_pMedC), State_Running);
        // screenshot returns true when the image was written.
        EXPECT_TRUE(screenshot("starterapp-ridgemark.png"));
    });
}

// Every way to end the program, from every kind of graph state.
enum class Setup { StartUp, FilePlaying, CameraRunning, FailedBuild };
enum class Ending { Exit, Enter, Escape, CloseBox };
// Each case pairs a starting state with one way to close the dialog. FailedBuild uses a text file
// with a media extension, so opening it fails after a filter has been chosen.
struct EndCase {
    const char* name;
    Setup setup;
    Ending ending;
};

class StarterappEnd : public Starterapp, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StarterappEnd, TearsEverythingDown) {
    const EndCase& c = GetParam();
    FileDialogScript files(
        {c.setup == Setup::FailedBuild ? clip(Clip::TextFile) : clip(Clip::Avi)});
    // runDialog returns the dialog's modal result, and it returns only after the dialog has ended.
    INT_PTR result = runDialog(dlg, [&](HWND h) {
        if (c.setup == Setup::FilePlaying || c.setup == Setup::FailedBuild) {
            selectFilter(h, kEdgeFilter);
            ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        }
        if (c.setup == Setup::CameraRunning) {
            ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        }
        switch (c.ending) {
        case Ending::Exit:
            EXPECT_TRUE(ui::chooseMenuCommand(h, ID_APP_EXIT));
            break;
        case Ending::Enter:
            EXPECT_TRUE(ui::pressKey(h, ui::Key::Enter));
            break;
        case Ending::Escape:
            EXPECT_TRUE(ui::pressKey(h, ui::Key::Escape));
            break;
        case Ending::CloseBox:
            EXPECT_TRUE(ui::closeWindow(h));
            break;
        }
        // Events are processed briefly so the close request is handled before visibility is
        // checked.
        ui::processEvents(20);
        EXPECT_FALSE(ui::isVisible(h));
    });
    // Only Enter ends with IDOK; the Exit command, Escape and the close box all end with IDCANCEL.
    EXPECT_EQ(result, c.ending == Ending::Enter ? IDOK : IDCANCEL);
    // All eleven interface members must be null after the dialog ends, whatever graph state it was
    // closed from.
    for (IUnknown* member : std::initializer_list<IUnknown*>{
             dlg.m_pGrB, dlg.m_pBld, dlg.m_pMedC, dlg.m_pMedE, dlg.m_pMedS, dlg.m_pMedP,
             dlg.m_pVidW, dlg.m_pBasA, dlg.m_pBasV, dlg.m_pFilter, dlg.m_captureFilter})
        EXPECT_EQ(member, nullptr);
}

// Five cases: an idle dialog closed by Enter or Escape, a playing file ended by Exit, a running
// camera ended by the close box, and Exit after a failed build.
INSTANTIATE_TEST_SUITE_P(
    Endings, StarterappEnd,
    ::testing::Values(EndCase{"EnterAtStartUp", Setup::StartUp, Ending::Enter},
                      EndCase{"EscapeAtStartUp", Setup::StartUp, Ending::Escape},
                      EndCase{"ExitWhileAFilePlays", Setup::FilePlaying, Ending::Exit},
                      EndCase{"CloseBoxWhileTheCameraRuns", Setup::CameraRunning, Ending::CloseBox},
                      EndCase{"ExitAfterAFailedBuild", Setup::FailedBuild, Ending::Exit}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
