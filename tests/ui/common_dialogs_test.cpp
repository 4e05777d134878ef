// The open-file dialog and message boxes, answered through the test hooks.
#include "afxdlgs.h"
#include "test_app.h"
#include "test_env.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace kvui::test;

namespace {

class FileDialogTest : public ::testing::Test {
protected:
    // Resets the hook to an empty function so that a lambda capturing this test's locals by
    // reference is not left installed for later tests.
    void TearDown() override { setFileDialogHook({}); }
    // Creates the file in the scratch directory with a short body and returns its full path, which
    // the hooks hand back as the user's choice.
    std::string makeFile(const std::string& name, bool readOnly = false) {
        std::string path = kvtest::scratchDir() + "/" + name;
        std::ofstream(path) << "video";
        // Mode 0444 makes the file read-only, which the refusal test needs; 0644 leaves it
        // writable, so it is accepted.
        chmod(path.c_str(), readOnly ? 0444 : 0644);
        return path;
    }
};

// The host's call, as written for the starter build.
BOOL openLikeTheHost(char* path, bool first, OPENFILENAME& ofn) {
    ZeroMemory(&ofn, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    // The filter is a list of description and pattern strings, each ending in a zero, with an
    // extra zero ending the list, so the hook sees exactly one filter.
    ofn.lpstrFilter = "Video Files (*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v)\0"
                      "*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v\0\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Open Media File...";
    // OFN_NOREADONLYRETURN is what makes a read-only choice get refused, and OFN_PATHMUSTEXIST is
    // what makes a missing folder get refused.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST;
    // Only the first call names a folder; the backslash reaches the hook as "/", and later calls
    // leave lpstrInitialDir null.
    if (first) ofn.lpstrInitialDir = "\\";
    return GetOpenFileName(&ofn);
}

TEST_F(FileDialogTest, TheRequestCarriesTheHostsOptions) {
    std::vector<FileDialogRequest> seen;
    std::string chosen = makeFile("clip.avi");
    setFileDialogHook([&](const FileDialogRequest& r) -> std::optional<std::string> {
        seen.push_back(r);
        return chosen;
    });
    char path[MAX_PATH] = "";
    OPENFILENAME ofn;
    ASSERT_TRUE(openLikeTheHost(path, true, ofn));
    EXPECT_EQ(std::string(path), chosen);
    // nFileOffset and nFileExtension are indexes into the returned path: where the file name
    // starts, and the character after its last dot.
    EXPECT_EQ(std::string(path + ofn.nFileOffset), "clip.avi");
    EXPECT_EQ(std::string(path + ofn.nFileExtension), "avi");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].open);
    EXPECT_EQ(seen[0].title, "Open Media File...");
    EXPECT_EQ(seen[0].initialDir, std::optional<std::string>("/")); // root of the drive
    ASSERT_EQ(seen[0].filters.size(), 1u);
    EXPECT_EQ(seen[0].filters[0].second, "*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v");
    EXPECT_EQ(seen[0].flags,
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST));
    EXPECT_EQ(seen[0].maxFile, static_cast<DWORD>(MAX_PATH));

    // A later call names no initial folder.
    path[0] = '\0';
    ASSERT_TRUE(openLikeTheHost(path, false, ofn));
    EXPECT_FALSE(seen[1].initialDir.has_value());
}

// The dialog shows each file type as the program wrote it, and filters by
// its patterns; a description without patterns in it shows as it is too.
TEST_F(FileDialogTest, FileTypesShowTheProgramsOwnText) {
    FileDialogRequest request;
    request.filters = {{"Video Files (*.avi; *.qt; *.mov)", "*.avi; *.qt; *.mov"},
                       {"All Files", "*.*"},
                       {"Pictures (bitmaps)", "*.bmp;*.dib"}};
    const FileDialogView view = fileDialogView(request);
    EXPECT_EQ(view.fileTypes, (std::vector<std::string>{"Video Files (*.avi; *.qt; *.mov)",
                                                        "All Files", "Pictures (bitmaps)"}));
    EXPECT_EQ(view.patterns, (std::vector<std::string>{"*.avi", "*.qt", "*.mov"}));
}

TEST_F(FileDialogTest, CancelAndRefusedChoices) {
    // Returning nullopt acts as Cancel, so GetOpenFileName returns FALSE.
    setFileDialogHook([](const FileDialogRequest&) { return std::nullopt; });
    char path[MAX_PATH] = "";
    OPENFILENAME ofn;
    EXPECT_FALSE(openLikeTheHost(path, true, ofn));
    // A zero extended error is what tells a cancel apart from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A read-only file or a missing folder is refused and the user asked
    // again, as the real dialog does.
    std::string readOnly = makeFile("locked.avi", true);
    std::string good = makeFile("fine.avi");
    std::vector<std::string> refusals;
    std::vector<std::string> answers = {readOnly, "/no/such/folder/x.avi", good};
    setFileDialogHook([&](const FileDialogRequest& r) -> std::optional<std::string> {
        refusals.push_back(r.refusal);
        // Each call's refusal text is recorded before the answer is picked, so call 1 (no refusal)
        // returns the read-only file, call 2 returns the missing folder, and call 3 returns the
        // good file.
        return answers[refusals.size() - 1];
    });
    ASSERT_TRUE(openLikeTheHost(path, true, ofn));
    EXPECT_EQ(std::string(path), good);
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0], "");
    EXPECT_EQ(refusals[1], "The file is read-only.");
    EXPECT_EQ(refusals[2], "The path does not exist.");
}

TEST_F(FileDialogTest, PathLengthAgainstTheBuffer) {
    // 259 characters fit the 260-character buffer with the zero; 260 do not.
    std::string dir = kvtest::scratchDir();
    // The padding makes fits exactly 259 characters. For example, a 20-character directory gives
    // 20 + 1 + 234 + 4 = 259, and tooLong comes to 260. This only works if the directory is
    // shorter than 254 characters.
    std::string fits = dir + "/" + std::string(259 - dir.size() - 1 - 4, 'a') + ".avi";
    std::string tooLong = dir + "/" + std::string(260 - dir.size() - 1 - 4, 'b') + ".avi";
    ASSERT_EQ(fits.size(), 259u);
    std::ofstream(fits) << "x";
    std::ofstream(tooLong) << "x";
    std::string answer = fits;
    setFileDialogHook(
        [&](const FileDialogRequest&) -> std::optional<std::string> { return answer; });
    char path[MAX_PATH] = "";
    OPENFILENAME ofn;
    ASSERT_TRUE(openLikeTheHost(path, true, ofn));
    EXPECT_EQ(std::string(path), fits);
    answer = tooLong;
    // Together with its terminating zero, the 260-character path overruns nMaxFile, so the call
    // fails and reports FNERR_BUFFERTOOSMALL instead of truncating.
    EXPECT_FALSE(openLikeTheHost(path, true, ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(FileDialogTest, CFileDialogSplitsItsFilterAndPath) {
    std::string chosen = makeFile("movie.mpg");
    FileDialogRequest request;
    setFileDialogHook([&](const FileDialogRequest& r) -> std::optional<std::string> {
        request = r;
        return chosen;
    });
    CFileDialog dialog(TRUE, "avi", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Video (*.avi)|*.avi|All files|*.*||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[1], std::make_pair(std::string("All files"), std::string("*.*")));
    EXPECT_EQ(dialog.GetPathName(), chosen.c_str());
    EXPECT_EQ(dialog.GetFileName(), "movie.mpg");
    EXPECT_EQ(dialog.GetFileExt(), "mpg");
    // The title is the file name without its dot and extension.
    EXPECT_EQ(dialog.GetFileTitle(), "movie");
}

TEST(MessageBoxTest, HookAnswersWithTheTypeAndCaption) {
    MessageBoxRequest seen;
    setMessageBoxHook([&](const MessageBoxRequest& r) {
        seen = r;
        return IDRETRY;
    });
    // AfxMessageBox takes its caption from the application name, whereas ::MessageBox below passes
    // its own caption.
    theApp.m_pszAppName = "Kelvane Test";
    EXPECT_EQ(AfxMessageBox("Disk not ready", MB_ABORTRETRYIGNORE | MB_ICONSTOP), IDRETRY);
    EXPECT_EQ(seen.text, "Disk not ready");
    EXPECT_EQ(seen.caption, "Kelvane Test");
    EXPECT_EQ(seen.type, static_cast<UINT>(MB_ABORTRETRYIGNORE | MB_ICONSTOP));
    EXPECT_EQ(::MessageBox(nullptr, "t", "c", MB_TASKMODAL | MB_SETFOREGROUND), IDRETRY);
    EXPECT_EQ(seen.caption, "c");
    // Clears the name and the hook, because this plain TEST has no TearDown to do it.
    theApp.m_pszAppName = nullptr;
    setMessageBoxHook({});
}

} // namespace
