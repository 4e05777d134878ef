// The command-line front end, run as a user runs it.
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace wizardtest;

namespace {

struct Result {
    int status = -1;
    std::string output;
};

// Runs kvnewproject from the build tree with `input` on its standard input.
Result kvnewproject(const std::string& arguments, const std::string& input = "") {
    fs::path inputFile = fs::path(kvtest::scratchDir()) / "stdin.txt";
    std::ofstream(inputFile) << input;
    std::string command = "'" + kvtest::buildBinDir() + "/kvnewproject' " + arguments + " < '" +
                          inputFile.string() + "' 2>&1";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}

TEST(NewProjectCli, ListsTheWizardsOfTheBuildTree) {
    Result r = kvnewproject("--list");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Sievecraft\t"), std::string::npos) << r.output;
}

TEST(NewProjectCli, AsksBeforeWritingAndWritesNothingWhenDeclined) {
    fs::path target = freshFolder("Scanner");
    Result declined = kvnewproject("Sievecraft Scanner --target " + q(target), "n\n");
    EXPECT_EQ(declined.status, 1) << declined.output;
    EXPECT_NE(declined.output.find("processing takes place in Scanner.cpp"), std::string::npos);
    EXPECT_NE(declined.output.find("Create the project? [y/N]"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));

    Result accepted = kvnewproject("Sievecraft Scanner --target " + q(target), "y\n");
    EXPECT_EQ(accepted.status, 0) << accepted.output;
    EXPECT_TRUE(fs::exists(target / "Scanner.h"));
    EXPECT_TRUE(fs::exists(target / "Scanner.kvproj"));
    EXPECT_TRUE(fs::exists(target / "CMakeLists.txt"));
}

TEST(NewProjectCli, RefusesUnsafeNamesTargetsAndUnknownWizards) {
    fs::path base = freshFolder("");
    fs::create_directories(base / "full");
    std::ofstream(base / "full" / "mine.txt") << "keep";
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"Sievecraft ../evil --yes --target " + q(base / "a"), "holds a path separator"},
        {"Sievecraft /tmp/evil --yes --target " + q(base / "b"), "holds a path separator"},
        {"Sievecraft .. --yes --target " + q(base / "c"), "names a folder"},
        {"Sievecraft Scanner --yes --target " + q(base / "full"), "is not empty"},
        {"Nosuchwizard Scanner --yes --target " + q(base / "d"), "no wizard named"},
        {"Sievecraft", "usage:"},
    };
    for (const Case& c : cases) {
        Result r = kvnewproject(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    }
    for (const char* folder : {"a", "b", "c", "d"})
        EXPECT_FALSE(fs::exists(base / folder));
    EXPECT_FALSE(fs::exists("/tmp/evil"));
    EXPECT_EQ(readFile(base / "full" / "mine.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(base / "full"), fs::directory_iterator()), 1);
}

} // namespace
