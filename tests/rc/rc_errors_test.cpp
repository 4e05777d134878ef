// kvrc on scripts it must refuse: a "file:line: message" report, a non-zero
// exit and no output file; and on a good script, a dependency list.
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status;
    std::string errors;
};

Outcome compile(const std::string& script, const std::string& extraArgs = "") {
    const std::string dir = kvtest::scratchDir();
    const std::string path = dir + "/script.rc";
    std::ofstream(path) << script;
    std::remove((dir + "/out.cpp").c_str());
    std::string command = kvtest::buildBinDir() + "/kvrc -I " KVRC_SDK_INCLUDE " " + extraArgs +
                          " -o " + dir + "/out.cpp " + path + " 2>" + dir + "/errors.txt";
    int status = std::system(command.c_str());
    std::ifstream in(dir + "/errors.txt");
    std::stringstream errors;
    errors << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors.str()};
}

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

struct BrokenCase {
    const char* name;
    const char* script;
    int line;
    const char* message;
};

const BrokenCase kBroken[] = {
    {"unterminated string", "STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", 3, "unterminated string"},
    {"unknown control", "1 DIALOG 0,0,10,10\nBEGIN\n  FANCYBUTTON \"x\",1,0,0,1,1\nEND\n", 3,
     "unknown control 'FANCYBUTTON'"},
    {"missing endif", "#ifdef X\n1 TEMPLATE BEGIN 1 END\n", 2, "missing #endif"},
    {"error directive", "\n#error stop here\n", 2, "#error stop here"},
    {"missing include", "#include \"nowhere.h\"\n", 1, "cannot open include file 'nowhere.h'"},
    {"undefined symbol", "1 DIALOG 0,0,10,10\nBEGIN\n  PUSHBUTTON \"x\",IDC_NOPE,0,0,1,1\nEND\n", 3,
     "undefined symbol 'IDC_NOPE'"},
    {"duplicate resource", "5 TEMPLATE BEGIN 1 END\n5 TEMPLATE BEGIN 2 END\n", 2,
     "duplicate resource 5"},
    {"missing icon", "1 ICON \"absent.ico\"\n", 1, "cannot open 'absent.ico'"},
    {"not an icon", "1 ICON \"script.rc\"\n", 1, "not an icon file"},
    {"empty popup", "1 MENU\nBEGIN\n POPUP \"File\"\n BEGIN\n END\nEND\n", 3, "empty POPUP"},
    {"bad number", "1 DIALOG 0,0,10,1x\nBEGIN\nEND\n", 1, "bad number '1x'"},
    {"bad if", "#if (1 +\n#endif\n", 1, "bad #if expression"},
    {"endif alone", "#endif\n", 1, "#endif without #if"},
    {"no type", "IDD_X\n", 1, "resource without a type"},
    {"stray keyword in dialog", "1 DIALOG 0,0,1,1\nSTYLISH 3\nBEGIN\nEND\n", 2,
     "unexpected 'STYLISH' in DIALOG"},
};

TEST(ResourceCompiler, RefusesBrokenScriptsWithFileAndLine) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.name);
        Outcome run = compile(c.script);
        EXPECT_EQ(run.status, 1);
        std::string where = kvtest::scratchDir() + "/script.rc:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(exists(kvtest::scratchDir() + "/out.cpp"));
    }
}

TEST(ResourceCompiler, DefinesFromTheCommandLineSteerConditionals) {
    const char* script = "#if FEATURE > 1\nSTRINGTABLE BEGIN 1 \"on\" END\n#else\n"
                         "STRINGTABLE BEGIN 1 \"off\" END\n#endif\n";
    ASSERT_EQ(compile(script, "-DFEATURE=2").status, 0);
    std::ifstream out(kvtest::scratchDir() + "/out.cpp");
    std::string source((std::istreambuf_iterator<char>(out)), {});
    EXPECT_NE(source.find("111,110,0}"), std::string::npos); // "on" and its zero
}

TEST(ResourceCompiler, DependencyListNamesIncludesAndDataFiles) {
    const std::string dir = kvtest::scratchDir();
    std::string command = kvtest::buildBinDir() + "/kvrc -I " KVRC_SDK_INCLUDE " --depfile " + dir +
                          "/full.d -o " + dir + "/full.cpp " KVRC_TEST_DATA "/full.rc";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir + "/full.d");
    std::string deps((std::istreambuf_iterator<char>(in)), {});
    for (const char* file : {"resource.h", "afxres.h", "res/extra.rc2", "app.ico", "newproj.inf"})
        EXPECT_NE(deps.find(file), std::string::npos) << file;
}

TEST(ResourceCompiler, UsageErrorsExitWithStatusTwo) {
    std::string command = kvtest::buildBinDir() + "/kvrc --bogus 2>/dev/null";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
