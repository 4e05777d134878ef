// colourlab driven through its panel, menu and dialogs: the panel's values
// and presets, the three display branches on files and cameras, and the
// colour-space block as the display filters find it at their creation.
#include "StdAfx.h"
#include "Host.h"
#include "HostDlg.h"

#include <gtest/gtest.h>
#include <media/device_catalog.h>
#include <sys/file.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ColourSpaceBlock.h"
#include "filter_ids.h"
#include "host_fixture.h"
#include "slateshare.h"
#include "test_env.h"

using namespace hosttest;
namespace ui = kvui::test;
using kvclips::Clip;

namespace {

// Each fixture captures the debug lines a display filter writes at its creation, those starting
// with this prefix, and copies the shared colour-space block at that instant, so a test can
// compare what each branch saw with what the block holds after the build. SetUp prepares the
// machine and installs the capture. Each test then runs the host dialog through runDialog and
// drives its controls and menu by id. It opens the block with watchBoard only after the dialog
// has, and drains the captured readings with takeReadings. The fixture's first member holds a file
// lock for the whole test.
constexpr const char* kDisplayLine = "colourspace display: ";

// What a display filter read at its creation, and the block at that moment.
struct Reading {
    std::string line;
    // Taken by value from the shared block, so later builds that rewrite the block leave this copy
    // as it was at the filter's creation.
    ColourSpaceBlock block;
};

// The blackboard "GlobalIntercom" is one per user, so colourlab tests in
// concurrently running test processes take turns.
class BoardTurn {
public:
    BoardTurn() {
        fd_ = open("/tmp/kelvane-host-tests-GlobalIntercom.lock", O_CREAT | O_RDWR, 0600);
        // flock blocks until no other process holds the exclusive lock on this file; if the file
        // cannot be opened, the test goes on without waiting.
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~BoardTurn() {
        // Closing the descriptor drops the flock and lets the next waiting process take its turn.
        if (fd_ >= 0) close(fd_);
    }

private:
    int fd_ = -1;
};

class Colourlab : public ::testing::Test {
protected:
    void SetUp() override {
        prepareMachine();
        log.onLine = [this](const std::string& line) {
            // The hook runs on whichever thread wrote the debug line, hence the mutex; rfind at
            // position 0 is a starts-with test, and lines arriving before watchBoard has set board
            // are dropped.
            if (line.rfind(kDisplayLine, 0) != 0 || !board) return;
            std::lock_guard<std::mutex> hold(readingsLock);
            readings.push_back({line, *board});
        };
    }

    // The block as the host's own view shows it (opened once the dialog has
    // opened it, so the test never creates it).
    void watchBoard() {
        board = static_cast<ColourSpaceBlock*>(OpenBlackboard(COLOURSPACE_BOARD_NAME, 128));
        ASSERT_NE(board, nullptr);
    }

    // Moves the collected readings out under the lock, so each call returns only what arrived
    // since the previous call; createdLines relies on this when a test calls it after each build.
    std::vector<Reading> takeReadings() {
        std::lock_guard<std::mutex> hold(readingsLock);
        return std::move(readings);
    }

    // Builds the exact line a display filter writes, trailing newline included, e.g. created(3,
    // "blue") gives colourspace display: created for branch 3 label "blue" followed by a newline;
    // text beyond the 96-byte buffer is cut by snprintf.
    static std::string created(int branch, const char* label) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "colourspace display: created for branch %d label \"%s\"\n", branch, label);
        return text;
    }

    std::vector<std::string> createdLines() {
        std::vector<std::string> out;
        for (const Reading& r : takeReadings())
            out.push_back(r.line);
        return out;
    }

    // Compares the live block, not a reading, so it checks what the block holds now, after every
    // filter of the last build was created.
    void expectMatrix(const double (&m)[9], const double (&o)[3]) {
        for (int i = 0; i < 9; i++)
            EXPECT_DOUBLE_EQ(board->matrix[i], m[i]) << "matrix " << i;
        for (int i = 0; i < 3; i++)
            EXPECT_DOUBLE_EQ(board->offset[i], o[i]) << "offset " << i;
    }

    // Declared first, so it is constructed before the dialog and the log and destroyed after them;
    // the whole test, dialog included, runs inside the lock.
    BoardTurn turn;
    DebugLog log;
    CHostDlg dlg;
    // Null until watchBoard; the log hook checks it, so readings are only kept once the block is
    // open.
    ColourSpaceBlock* board = nullptr;
    std::mutex readingsLock;
    std::vector<Reading> readings;
};

// The values the block is expected to hold when no build has published other values.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kNoOffset[3] = {0, 0, 0};

TEST_F(Colourlab, PanelShowsItsStartValuesAndTheBlockStartsAtBranchZero) {
    runDialog(dlg, [&](HWND h) {
        EXPECT_EQ(ui::windowText(h), "Colour Space Conversion");
        const char* start[] = {"1", "0", "0", "0", "1", "0", "0", "0", "1"};
        // Fields 1012 to 1020 hold the nine matrix entries in order; they start at the identity.
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(ui::controlText(h, 1012 + i), start[i]);
        const char* inputs[] = {"R", "G", "B"};
        const char* labels[] = {"red", "green", "blue"};
        // For channel i, 1021+i is the disabled input letter that typing cannot change, 1024+i the
        // output label, and 1028+i the offset.
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(ui::controlText(h, 1021 + i), inputs[i]);
            EXPECT_FALSE(ui::isControlEnabled(h, 1021 + i));
            EXPECT_FALSE(ui::typeText(h, 1021 + i, "X"));
            EXPECT_EQ(ui::controlText(h, 1024 + i), labels[i]);
            EXPECT_EQ(ui::controlText(h, 1028 + i), "0");
        }
        auto bar = ui::menuBar(h);
        ASSERT_EQ(bar.size(), 7u);
        EXPECT_TRUE(bar[5].separator);
        EXPECT_EQ(bar[6].text, "Pause/Play");
        EXPECT_EQ(bar[6].id, UINT(IDD_PAUSEPLAY));

        watchBoard();
        // Branch 0 means no display branch has been created yet.
        EXPECT_EQ(board->branch, 0);
    });
}

struct PresetCase {
    const char* name;
    // Control id of the preset button the case clicks; fields lists only a sample of the controls
    // it fills.
    int button;
    // control id and the text it must show afterwards
    std::vector<std::pair<int, const char*>> fields;
};

class ColourlabPreset : public Colourlab, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(ColourlabPreset, ReplacesTypedValuesButNotTheRunningGraphsBlock) {
    const PresetCase& c = GetParam();
    FileDialogScript files({clip(Clip::Avi)});
    runDialog(dlg, [&](HWND h) {
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        watchBoard();
        // Typing into the first matrix field before the click shows that the preset overwrites a
        // typed value.
        ASSERT_TRUE(ui::typeText(h, 1012, "7"));
        ASSERT_TRUE(ui::clickButton(h, c.button));
        for (auto [id, text] : c.fields)
            EXPECT_EQ(ui::controlText(h, id), text) << id;
        EXPECT_EQ(ui::controlText(h, 1021), "R");
        // The block still holds what the file build published, the identity, and the graph keeps
        // running, so a preset changes only the panel.
        expectMatrix(kIdentity, kNoOffset);
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
    });
}

// The lambda makes the case name the test's suffix, e.g.
// Buttons/ColourlabPreset.ReplacesTypedValuesButNotTheRunningGraphsBlock/Yuv.
INSTANTIATE_TEST_SUITE_P(Buttons, ColourlabPreset,
                         ::testing::Values(PresetCase{"Yuv",
                                                      1027,
                                                      {{1012, "0.299"},
                                                       {1016, "-0.289"},
                                                       {1020, "-0.1"},
                                                       {1028, "0"},
                                                       {1029, "128"},
                                                       {1030, "128"},
                                                       {1024, "Y"},
                                                       {1025, "U"},
                                                       {1026, "V"}}},
                                           PresetCase{"CieXyz",
                                                      1031,
                                                      {{1012, "3.24079"},
                                                       {1017, "0.041556"},
                                                       {1020, "1.057311"},
                                                       {1029, "0"},
                                                       {1024, "X"},
                                                       {1025, "y"},
                                                       {1026, "Z"}}},
                                           PresetCase{"Hsv",
                                                      1032,
                                                      {{1012, "-1"},
                                                       {1020, "-1"},
                                                       {1030, "0"},
                                                       {1024, "HSV (H)"},
                                                       {1026, "HSV (V)"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Colourlab, FileBuildPublishesBeforeEachDisplayFilterIsCreated) {
    FileDialogScript files({clip(Clip::Avi)});
    runDialog(dlg, [&](HWND h) {
        watchBoard();
        ASSERT_TRUE(ui::clickButton(h, 1027)); // YUV
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        // One reading per branch, in order 1 to 3. Each shows the block already holding that
        // branch number and the YUV values when the filter was created, so the host publishes
        // before it creates each display filter.
        auto seen = takeReadings();
        ASSERT_EQ(seen.size(), 3u);
        const char* labels[] = {"Y", "U", "V"};
        for (int k = 1; k <= 3; k++) {
            EXPECT_EQ(seen[k - 1].line, created(k, labels[k - 1]));
            EXPECT_EQ(seen[k - 1].block.branch, k);
            EXPECT_DOUBLE_EQ(seen[k - 1].block.matrix[8], -0.1);
            EXPECT_DOUBLE_EQ(seen[k - 1].block.offset[1], 128);
        }
        // After the build: the last branch, and the build's parameters.
        EXPECT_EQ(board->branch, 3);
        EXPECT_STREQ(board->label, "V");
        const double yuv[9] = {0.299, 0.587, 0.114, -0.147, -0.289, 0.436, 0.615, -0.515, -0.1};
        const double offsets[3] = {0, 128, 128};
        expectMatrix(yuv, offsets);

        // name[6] is the digit of the filter name, so "colour2" must be fed from "tee.Output2".
        for (const char* name : {"colour1", "colour2", "colour3"}) {
            std::string tee = peerOf(dlg.m_pGrB, name, "Input");
            EXPECT_EQ(tee, std::string("tee.Output") + name[6]);
            EXPECT_NE(peerOf(dlg.m_pGrB, name, "Output"), "");
        }
        EXPECT_NE(peerOf(dlg.m_pGrB, "tee", "Input"), "");
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
        // File graphs are not placed in the dialog.
        OAHWND owner = 1;
        dlg.m_pVidW->get_Owner(&owner);
        EXPECT_NE(owner, (OAHWND)h);
    });
    // The streamed message is only evaluated when the expectation fails, so failedSteps(log)[0] is
    // then read from a non-empty list.
    EXPECT_TRUE(failedSteps(log).empty()) << failedSteps(log)[0];
}

TEST_F(Colourlab, TypedValuesReachTheBlockOnlyThroughACameraBuild) {
    // Two answers, since the test opens a file twice.
    FileDialogScript files({clip(Clip::Avi), clip(Clip::Avi)});
    runDialog(dlg, [&](HWND h) {
        watchBoard();
        // These texts are read as 0.2, 1.5 and 0 at the camera build, as the expected matrix below
        // shows; clearing label 1025 makes the camera build skip branch 2.
        ASSERT_TRUE(ui::typeText(h, 1012, " 2e-1"));
        ASSERT_TRUE(ui::typeText(h, 1013, "1.5x"));
        ASSERT_TRUE(ui::typeText(h, 1014, "abc"));
        ASSERT_TRUE(ui::typeText(h, 1025, ""));

        // A file build publishes the member texts, not the fields.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        expectMatrix(kIdentity, kNoOffset);
        EXPECT_EQ(createdLines(), (std::vector<std::string>{created(1, "red"), created(2, "green"),
                                                            created(3, "blue")}));

        // A camera build takes the fields first; branch 2 is skipped and
        // branch 3 takes the tee's second output.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        // Only the first two entries change; the third, typed as "abc", reads as 0, which is also
        // its start value.
        const double typed[9] = {0.2, 1.5, 0, 0, 1, 0, 0, 0, 1};
        expectMatrix(typed, kNoOffset);
        EXPECT_EQ(createdLines(),
                  (std::vector<std::string>{created(1, "red"), created(3, "blue")}));
        EXPECT_EQ(peerOf(dlg.m_pGrB, "colour1", "Input"), "tee.Output1");
        EXPECT_EQ(peerOf(dlg.m_pGrB, "colour3", "Input"), "tee.Output2");
        EXPECT_FALSE(hasFilter(dlg.m_pGrB, "colour2"));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);

        // The members keep what the camera build took.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_STOP));
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        expectMatrix(typed, kNoOffset);
        EXPECT_EQ(createdLines(),
                  (std::vector<std::string>{created(1, "red"), created(3, "blue")}));
    });
    EXPECT_TRUE(failedSteps(log).empty()) << failedSteps(log)[0];
}

TEST_F(Colourlab, NoLabelsBuildsNoBranchAndLeavesTheBranchNumber) {
    runDialog(dlg, [&](HWND h) {
        watchBoard();
        for (int id = 1024; id <= 1026; id++)
            ASSERT_TRUE(ui::typeText(h, id, ""));
        ASSERT_TRUE(ui::typeText(h, 1028, "5"));
        // With all three labels empty, no branch is built. The block still takes the typed offset
        // and keeps branch 0, the graph holds only Source and tee, and the one reported failure is
        // the video window's width query.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        EXPECT_EQ(board->branch, 0);
        EXPECT_DOUBLE_EQ(board->offset[0], 5);
        EXPECT_TRUE(createdLines().empty());
        EXPECT_EQ(filterNames(dlg.m_pGrB), (std::vector<std::string>{"Source", "tee"}));
        EXPECT_NE(graphState(dlg.m_pMedC), State_Running);
    });
    EXPECT_EQ(failedSteps(log), (std::vector<std::string>{"m_pVidW->get_Width(&lWidth)\n"}));
}

// Every preset's values are readable whole in their fields: a field that
// showed only part of "-0.498538" would mislead about the coefficient.
TEST_F(Colourlab, EveryPresetValueShowsWholeInItsField) {
    runDialog(dlg, [&](HWND h) {
        const struct {
            int button;
            const char* name;
        } presets[] = {{1027, "YUV"}, {1031, "CIE XYZ"}, {1032, "HSV (scaled)"}};
        for (const auto& preset : presets) {
            SCOPED_TRACE(preset.name);
            ASSERT_TRUE(ui::clickButton(h, preset.button));
            for (int id = 1012; id <= 1030; ++id) {
                // 1031 and 1032, the other two preset buttons, lie outside the range; only 1027
                // sits inside it.
                if (id == 1027) continue; // the YUV button
                // The trace puts the field's current text into any failure message, next to the
                // preset's name.
                SCOPED_TRACE(ui::controlText(h, id));
                EXPECT_TRUE(ui::fieldFitsText(h, id)) << "field " << id;
                EXPECT_TRUE(ui::fieldShowsTextStart(h, id)) << "field " << id;
            }
        }
        if (const char* dir = std::getenv("KV_HOST_SCREENSHOT_DIR")) {
            ASSERT_TRUE(ui::clickButton(h, 1031)); // the widest values
            ui::processEvents(200);
            EXPECT_TRUE(ui::grabWindow(h, (std::string(dir) + "/colourlab-panel.png").c_str()));
        }
    });
}

TEST_F(Colourlab, LongLabelIsCutToTheField) {
    runDialog(dlg, [&](HWND h) {
        watchBoard();
        ASSERT_TRUE(ui::typeText(h, 1024, "abcdefghijklmnopqrstuvwxyz0123"));
        // With the other two labels cleared, only branch 1 is built, so exactly one created line
        // is expected.
        ASSERT_TRUE(ui::typeText(h, 1025, ""));
        ASSERT_TRUE(ui::typeText(h, 1026, ""));
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        // Of the 30 characters typed, the block and the filter's line receive the first 23.
        EXPECT_EQ(std::string(board->label), "abcdefghijklmnopqrstuvw");
        EXPECT_EQ(createdLines(),
                  (std::vector<std::string>{created(1, "abcdefghijklmnopqrstuvw")}));
        // The dialog's member keeps the whole label; only the copy published into the block is
        // cut.
        EXPECT_STREQ(dlg.m_label[0], "abcdefghijklmnopqrstuvwxyz0123");
    });
}

// Which source chain a path takes, and how each ends.
struct SourceCase {
    const char* name;
    Clip clip;
    const char* fileName; // the clip is copied under this name
    bool windowsMediaChain;
    bool plays;
};

class ColourlabSource : public Colourlab, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ColourlabSource, PathChoosesTheChain) {
    const SourceCase& c = GetParam();
    // The clip is copied under the case's name because the chain is chosen from the path;
    // create_directories makes folders such as "a.wmv" in the path exist.
    std::filesystem::path path = std::filesystem::path(kvtest::scratchDir()) / c.fileName;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(clip(c.clip), path,
                               std::filesystem::copy_options::overwrite_existing);
    FileDialogScript files({path.string()});
    runDialog(dlg, [&](HWND h) {
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        // A filter named "temp" in the graph marks the chain taken for Windows Media paths.
        EXPECT_EQ(hasFilter(dlg.m_pGrB, "temp"), c.windowsMediaChain);
        EXPECT_EQ(graphState(dlg.m_pMedC) == State_Running, c.plays);
    });
    if (c.plays) {
        EXPECT_TRUE(failedSteps(log).empty()) << failedSteps(log)[0];
    } else {
        EXPECT_EQ(failedSteps(log), (std::vector<std::string>{"m_pGrB->Connect(p1,p2)\n"}));
    }
}

// A lowercase ".wmv" path takes that chain, while "CLIP.WMV" takes the file source and still
// plays. An AVI inside a folder named "a.wmv" takes the chain and fails at Connect. Random bytes
// take the file source and fail at Connect.
INSTANTIATE_TEST_SUITE_P(
    Paths, ColourlabSource,
    ::testing::Values(SourceCase{"Wmv", Clip::Wmv, "clip.wmv", true, true},
                      SourceCase{"CapitalWmvTakesTheFileSource", Clip::Wmv, "CLIP.WMV", false,
                                 true},
                      SourceCase{"FolderNamedWmv", Clip::Avi, "a.wmv/clip.avi", true, false},
                      SourceCase{"NotAVideo", Clip::RandomBytes, "noise.avi", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Colourlab, MissingDisplayFilterFailsAtTheBranchConnection) {
    // The next test's SetUp registers the module again through prepareMachine.
    ASSERT_EQ(regsvr32({"/u", "/s"}, "qvColourSpaceDisplay.ax"), 0);
    FileDialogScript files({clip(Clip::Avi)});
    runDialog(dlg, [&](HWND h) {
        watchBoard();
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        // The block already holds branch 1 and its label, published before the missing filter
        // could be created; the tee built before it stays in the graph.
        EXPECT_EQ(board->branch, 1);
        EXPECT_STREQ(board->label, "red");
        EXPECT_TRUE(hasFilter(dlg.m_pGrB, "tee"));
    });
    EXPECT_EQ(failedSteps(log), (std::vector<std::string>{"m_pGrB->Connect(p1,p2)\n"}));
}

TEST_F(Colourlab, PausePlayTogglesAndEveryBuildResetsIt) {
    FileDialogScript files({clip(Clip::Avi)});
    runDialog(dlg, [&](HWND h) {
        // With no graph, the command only toggles the flag; the file build below resets it, so the
        // file starts running rather than paused.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_PAUSEPLAY)); // no graph: flag only
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_OPEN));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_PAUSEPLAY));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Paused);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_PAUSEPLAY));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_PAUSEPLAY));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Paused);
        // The camera replaces the paused file graph and starts unpaused.
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Running);
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_PAUSEPLAY));
        EXPECT_EQ(graphState(dlg.m_pMedC), State_Paused);
    });
}

// Run by hand under Xvfb for the docs' picture (see docs/host.md).
TEST_F(Colourlab, DISABLED_ScreenshotOfTheYuvPresetOnACamera) {
    // Adds a camera named "Pattern Cam" with the "pattern" source; the script selects it through
    // m_capdev before the camera build.
    ASSERT_EQ(kv::media::registerVirtualCaptureDevice(
                  L"cam0", L"Pattern Cam", kv::filters::CLSID_KvVideoCapture, L"pattern"),
              S_OK);
    runDialog(dlg, [&](HWND h) {
        dlg.m_capdev = "Pattern Cam";
        ASSERT_TRUE(ui::clickButton(h, 1027));
        ASSERT_TRUE(ui::chooseMenuCommand(h, IDD_GO));
        ASSERT_EQ(graphState(dlg.m_pMedC), State_Running);
        EXPECT_TRUE(screenshot("colourlab-yuv.png"));
    });
}

} // namespace
