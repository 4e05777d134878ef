// The command-line front end, run as a user runs it.
#include "child_process.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace wizardtest;

namespace {

struct Result {
    // Stays at -1 unless the run reports an exit code.
    int status = -1;
    std::string output;
};

// Runs kvnewproject from the build tree with `input` on its standard input.
Result kvnewproject(std::vector<std::string> arguments, const std::string& input = "") {
    // The arguments are taken by value so that the program path can be put in front of them.
    arguments.insert(arguments.begin(), kvtest::buildBinDir() + "/kvnewproject");
    const kvtest::Finished run = kvtest::runProgram(arguments, {}, input);
    // Standard output and standard error are joined, so the checks do not depend on which stream
    // carries a message.
    return {run.exitCode, run.out + run.err};
}

TEST(NewProjectCli, ListsTheWizardsOfTheBuildTree) {
    Result r = kvnewproject({"--list"});
    EXPECT_EQ(r.status, 0) << r.output;
    // --list prints each wizard's name followed by a tab.
    EXPECT_NE(r.output.find("Sievecraft\t"), std::string::npos) << r.output;
}

TEST(NewProjectCli, AsksBeforeWritingAndWritesNothingWhenDeclined) {
    fs::path target = freshFolder("Scanner");
    Result declined = kvnewproject({"Sievecraft", "Scanner", "--target", target}, "n\n");
    // Declining exits with 1, which keeps it apart from the usage errors that exit with 2.
    EXPECT_EQ(declined.status, 1) << declined.output;
    EXPECT_NE(declined.output.find("processing takes place in Scanner.cpp"), std::string::npos);
    // The piped answer is not echoed: the result starts a line of its own.
    EXPECT_NE(declined.output.find("Create the project? [y/N] \nNothing written."),
              std::string::npos)
        << declined.output;
    // A declined run must not create even an empty target folder.
    EXPECT_FALSE(fs::exists(target));

    // The same target is reused, which works only because the declined run wrote nothing.
    Result accepted = kvnewproject({"Sievecraft", "Scanner", "--target", target}, "y\n");
    EXPECT_EQ(accepted.status, 0) << accepted.output;
    EXPECT_TRUE(fs::exists(target / "Scanner.h"));
    EXPECT_TRUE(fs::exists(target / "Scanner.kvproj"));
    EXPECT_TRUE(fs::exists(target / "CMakeLists.txt"));
}

TEST(NewProjectCli, RefusesUnsafeNamesTargetsAndUnknownWizards) {
    // Every case gets its own target under this scratch folder, so each refusal can be checked to
    // have created nothing.
    fs::path base = freshFolder("");
    fs::create_directories(base / "full");
    // A target that already holds a file, used by the "is not empty" case.
    std::ofstream(base / "full" / "mine.txt") << "keep";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"Sievecraft", "../evil", "--yes", "--target", base / "a"}, "holds a path separator"},
        {{"Sievecraft", "/tmp/evil", "--yes", "--target", base / "b"}, "holds a path separator"},
        {{"Sievecraft", "..", "--yes", "--target", base / "c"}, "names a folder"},
        {{"Sievecraft", "Scanner", "--yes", "--target", base / "full"}, "is not empty"},
        {{"Nosuchwizard", "Scanner", "--yes", "--target", base / "d"}, "no wizard named"},
        {{"Sievecraft"}, "usage:"},
        // Characters that are syntax in the generated build.
        {{"Sievecraft", "a;b", "--yes", "--target", base / "e"}, "holds ';'"},
        {{"Sievecraft", "a$b", "--yes", "--target", base / "f"}, "holds '$'"},
        {{"Sievecraft", "a#b", "--yes", "--target", base / "g"}, "holds '#'"},
        {{"Sievecraft", "a\"b", "--yes", "--target", base / "h"}, "holds '\"'"},
        // A target that cannot be written: the reason, and the usage status.
        {{"Sievecraft", "Scanner", "--yes", "--target", "/proc/kv-newproject"},
         "cannot write the project into \"/proc/kv-newproject\": "},
    };
    for (const Case& c : cases) {
        Result r = kvnewproject(c.arguments);
        const std::string shown = ::testing::PrintToString(c.arguments) + "\n" + r.output;
        // Each refusal exits with the usage status 2 and names its reason.
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << shown;
    }
    for (const char* folder : {"a", "b", "c", "d", "e", "f", "g", "h"})
        EXPECT_FALSE(fs::exists(base / folder));
    // The absolute name must not have created anything outside the target either.
    EXPECT_FALSE(fs::exists("/tmp/evil"));
    EXPECT_EQ(readFile(base / "full" / "mine.txt"), "keep");
    // The non-empty target still holds only the user's file, unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(base / "full"), fs::directory_iterator()), 1);
}

} // namespace
