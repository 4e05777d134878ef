// kvrc on scripts it must refuse: a "file:line: message" report, a non-zero
// exit and no output file; and on a good script, a dependency list. Numbers
// that do not fit: arithmetic that overflows wraps, while what has no value
// (a zero divisor, INT64_MIN / -1), nesting deep enough to exhaust the stack,
// values too large for the generated fields and the unsupported MENUEX are
// refused instead of crashing or truncating.
#include "child_process.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// What one kvrc run leaves behind: status is the exit code and errors is everything it wrote to
// standard error.
struct Outcome {
    int status;
    std::string errors;
    std::string output; // the generated source, "" when none was written
};

// Writes the script to script.rc in the scratch folder and runs kvrc on it with the SDK include
// path, any extra arguments and -o out.cpp. It then reads back whatever out.cpp holds afterwards.
Outcome compile(const std::string& script, const std::vector<std::string>& extraArgs = {}) {
    const std::string dir = kvtest::scratchDir();
    const std::string path = dir + "/script.rc";
    std::ofstream(path) << script;
    // Deleting the previous run's out.cpp keeps a refused run from appearing to have written the
    // last test's output.
    std::remove((dir + "/out.cpp").c_str());
    std::vector<std::string> argv{kvtest::buildBinDir() + "/kvrc", "-I", KVRC_SDK_INCLUDE};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    argv.insert(argv.end(), {"-o", dir + "/out.cpp", path});
    const kvtest::Finished run = kvtest::runProgram(argv);
    std::stringstream output;
    // When kvrc wrote nothing, the failed ifstream inserts no characters, so output stays "",
    // which is the empty result expectRefused demands.
    output << std::ifstream(dir + "/out.cpp").rdbuf();
    return {run.exitCode, run.err, output.str()};
}

// The refusal contract: exit status 1, an error report that starts with
// "<scratch>/script.rc:<line>: ", the expected message somewhere in it, and no output file.
void expectRefused(const std::string& script, int line, const char* message) {
    Outcome run = compile(script);
    EXPECT_EQ(run.status, 1);
    std::string where = kvtest::scratchDir() + "/script.rc:" + std::to_string(line) + ": ";
    // rfind from position 0 can only match at the start, so this checks that the first thing
    // reported is the file and line.
    EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
    EXPECT_TRUE(run.output.empty());
}

// Concatenates s the given number of times; it builds the 100000-deep nestings below.
std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// "#define M0 1", then each M<i> defined as M<i-1> twice: M<n> stands for
// 2^n ones.
std::string doublingMacros(int levels) {
    std::string script = "#define M0 1\n";
    for (int i = 1; i <= levels; ++i)
        script += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
                  std::to_string(i - 1) + "\n";
    return script;
}

// M<i> defined as M<i-1>, down to M0: one macro nesting `levels` deep.
std::string macroChain(int levels) {
    std::string script = "#define M0 1\n";
    for (int i = 1; i <= levels; ++i)
        script += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
    return script;
}

// One malformed script. name labels the trace, line is where kvrc must report the fault, and
// message is a fragment that must appear in the report.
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

// All cases share one test, so SCOPED_TRACE tags each failure with the case name.
TEST(ResourceCompiler, RefusesBrokenScriptsWithFileAndLine) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.name);
        expectRefused(c.script, c.line, c.message);
    }
}

TEST(ResourceCompiler, DefinesFromTheCommandLineSteerConditionals) {
    const char* script = "#if FEATURE > 1\nSTRINGTABLE BEGIN 1 \"on\" END\n#else\n"
                         "STRINGTABLE BEGIN 1 \"off\" END\n#endif\n";
    // -DFEATURE=2 makes "FEATURE > 1" true, so only the first STRINGTABLE should be compiled.
    ASSERT_EQ(compile(script, {"-DFEATURE=2"}).status, 0);
    std::ifstream out(kvtest::scratchDir() + "/out.cpp");
    std::string source((std::istreambuf_iterator<char>(out)), {});
    // String bytes appear in decimal: 111 and 110 are 'o' and 'n'. "off" would read 111,102,102,0,
    // so this match shows that the #if branch was kept.
    EXPECT_NE(source.find("111,110,0}"), std::string::npos); // "on" and its zero
}

// The dependency file must name the local and SDK headers, the included .rc2 script, the icon and
// the template data file that full.rc pulls in; names are matched as substrings.
TEST(ResourceCompiler, DependencyListNamesIncludesAndDataFiles) {
    const std::string dir = kvtest::scratchDir();
    const kvtest::Finished run =
        kvtest::runProgram({kvtest::buildBinDir() + "/kvrc", "-I", KVRC_SDK_INCLUDE, "--depfile",
                            dir + "/full.d", "-o", dir + "/full.cpp", KVRC_TEST_DATA "/full.rc"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(dir + "/full.d");
    std::string deps((std::istreambuf_iterator<char>(in)), {});
    for (const char* file : {"resource.h", "afxres.h", "res/extra.rc2", "app.ico", "newproj.inf"})
        EXPECT_NE(deps.find(file), std::string::npos) << file;
}

// An unknown option is a command-line error with status 2, kept apart from status 1 for a refused
// script.
TEST(ResourceCompiler, UsageErrorsExitWithStatusTwo) {
    EXPECT_EQ(kvtest::runProgram({kvtest::buildBinDir() + "/kvrc", "--bogus"}).exitCode, 2);
}

TEST(ResourceCompilerArithmetic, OverflowWrapsInBothExpressionReaders) {
    // Each #if term wraps: MAX + 1 gives INT64_MIN, negating 2^63 gives INT64_MIN, 2^62 * 4 gives
    // 0 and -(2^63 - 1) - 2 gives INT64_MAX, so WRAPPED is defined. In the dialog, INT64_MIN +
    // (INT64_MIN + 5) = 5, INT64_MIN - (2^63 - 5) = 5 and 0 + 7 = 7.
    Outcome run = compile("#if 0x7fffffffffffffff + 1 < 0 && -0x8000000000000000 < 0 && "
                          "0x4000000000000000 * 4 == 0 && -0x7fffffffffffffff - 2 > 0\n"
                          "#define WRAPPED 8\n#endif\n"
                          "2 DIALOG 0x7fffffffffffffff + 1 + 0x8000000000000005, "
                          "-(-0x8000000000000000) - 0x7ffffffffffffffb, "
                          "0x4000000000000000 * 4 + 7, WRAPPED\nBEGIN\nEND\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // The expected numbers are the three wrapped values, then 8, which exists only if the #if was
    // true.
    EXPECT_NE(run.output.find(", 5, 5, 7, 8, "), std::string::npos) << run.output;
}

// Like BrokenCase, except the script is a std::string so it can be built at run time.
struct RefusedCase {
    const char* name;
    std::string script;
    int line;
    const char* message;
};

TEST(ResourceCompilerArithmetic, RefusesWhatHasNoValueOrDoesNotFit) {
    const std::string dialog = "1 DIALOG 0,0,10,10\n";
    const RefusedCase cases[] = {
        {"#if quotient overflow", "#if 0x8000000000000000 / -1\n#endif\n", 1, "division overflow"},
        {"#if remainder overflow", "\n#if 0x8000000000000000 % -1\n#endif\n", 2,
         "division overflow"},
        {"#if zero divisor", "#if 1 % 0\n#endif\n", 1, "division by zero"},
        {"dialog quotient overflow", "1 DIALOG 0, 0x8000000000000000 / -1, 10, 10\nBEGIN\nEND\n", 1,
         "division overflow"},
        {"#if nested parentheses",
         "#if " + repeat("(", 100000) + "1" + repeat(")", 100000) + "\n#endif\n", 1,
         "nested too deeply"},
        {"#if nested minus", "#if " + repeat("-", 100000) + "1\n#endif\n", 1, "nested too deeply"},
        {"#if nested conditional",
         "#if " + repeat("1 ? ", 100000) + "1" + repeat(" : 0", 100000) + "\n#endif\n", 1,
         "nested too deeply"},
        {"dialog nested parentheses",
         "1 DIALOG 0,0,10," + repeat("(", 100000) + "1" + repeat(")", 100000) + "\nBEGIN\nEND\n", 1,
         "nested too deeply"},
        {"nested pop-ups", "1 MENU\n" + repeat("BEGIN POPUP \"x\"\n", 100000), 258,
         "nested too deeply"},
        {"doubling macros", doublingMacros(22) + "1 TEMPLATE BEGIN M22 END\n", 24,
         "macro 'M22' expands to more than"},
        {"macro chain", macroChain(100000) + "#if M100000\n#endif\n", 100002,
         "macro 'M100000' nests more than"},
        {"dialog x", "1 DIALOG 32768,0,10,10\nBEGIN\nEND\n", 1, "dialog coordinate out of range"},
        {"dialog cy", "1 DIALOG 0,0,10,-32769\nBEGIN\nEND\n", 1, "dialog coordinate out of range"},
        {"control width", dialog + "BEGIN\n PUSHBUTTON \"x\",1,0,0,70000,10\nEND\n", 3,
         "dialog coordinate out of range"},
        {"icon position", dialog + "BEGIN\n ICON 1,2,-40000,0\nEND\n", 3,
         "dialog coordinate out of range"},
        {"font size", dialog + "FONT 65536, \"Sans\"\nBEGIN\nEND\n", 2, "font size out of range"},
        {"font weight", dialog + "FONT 8, \"Sans\", -1\nBEGIN\nEND\n", 2,
         "font weight out of range"},
        {"font italic", dialog + "FONT 8, \"Sans\", 400, 256\nBEGIN\nEND\n", 2,
         "font italic flag out of range"},
        {"MENUEX", "\n1 MENUEX\nBEGIN\n MENUITEM \"x\", 1\nEND\n", 2, "MENUEX not supported"},
    };
    // All cases write the same script.rc and out.cpp, so they must run one after another.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.script, c.line, c.message);
    }
}

// Each field at its extremes: coordinates span -32768..32767, point size and weight 0..65535, and
// the italic flag 0..255. One step past each limit is refused in the previous test.
TEST(ResourceCompilerArithmetic, AcceptsTheLimitsOfEachField) {
    Outcome run = compile("1 DIALOG -32768, 32767, 0, 0\nFONT 65535, \"Sans\", 65535, 255\n"
                          "BEGIN\n PUSHBUTTON \"x\",1,-32768,0,32767,0\nEND\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // The dialog record lists x, y, cx and cy, then an empty string, then point size, weight,
    // italic flag and font name, in that order.
    EXPECT_NE(run.output.find("-32768, 32767, 0, 0, \"\", 65535, 65535, 255, \"Sans\""),
              std::string::npos)
        << run.output;
    // The control record ends with x, y, cx and cy, closed by "},".
    EXPECT_NE(run.output.find("-32768, 0, 32767, 0},"), std::string::npos) << run.output;
}

} // namespace
