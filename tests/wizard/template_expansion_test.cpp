// Template text expansion, the file-list format and the host's name entries.
#include "wizard/errors.h"
#include "wizard/template_expansion.h"

#include <gtest/gtest.h>
#include <functional>

using namespace kvwizard;

namespace {

// The dictionary holds only the name entries for root, which the tests below show as root, ROOT,
// Safe_root and SAFE_ROOT.
CWizardDictionary dictionaryFor(const std::string& root) {
    CWizardDictionary d;
    fillProjectNameEntries(d, root);
    return d;
}

// Returns the message of any std::exception the callable throws, or "(no error)", so tests can
// compare the exact message text.
std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// A line starting with "$$//" is dropped together with its line end. Every other line keeps its
// own CRLF or LF, and a last line without a newline stays without one.
TEST(TemplateExpansion, ReplacesMacrosDropsCommentLinesKeepsLineEnds) {
    CWizardDictionary d = dictionaryFor("Scanner");
    d["APP_CLSID"] = " 0x1, 0x2 ";
    std::string text = "$$// a comment line\r\n"
                       "class C$$root$$ : $$ROOT$$\r\n"
                       "  indented $$root$$\n"
                       "DEFINE_GUID(CLSID_$$root$$,$$APP_CLSID$$);\n"
                       "$$//last\n"
                       "no newline at end $$Safe_root$$";
    EXPECT_EQ(expandTemplate(text, d, "T"), "class CScanner : SCANNER\r\n"
                                            "  indented Scanner\n"
                                            "DEFINE_GUID(CLSID_Scanner, 0x1, 0x2 );\n"
                                            "no newline at end Scanner");
}

TEST(TemplateExpansion, UnknownOrUnclosedMacroNamesTemplateAndLine) {
    CWizardDictionary d = dictionaryFor("x");
    EXPECT_EQ(errorOf([&] { expandTemplate("ok\nint $$nope$$;\n", d, "ROOT.H"); }),
              "template \"ROOT.H\", line 2: unknown macro \"$$nope$$\"");
    EXPECT_EQ(errorOf([&] { expandTemplate("a\nb\nprice $$root\n", d, "A.TXT"); }),
              "template \"A.TXT\", line 3: \"$$\" without its closing \"$$\"");
    // The dictionary's values are not expanded again.
    d["root"] = "$$x";
    EXPECT_EQ(expandTemplate("$$root$$", d, "T"), "$$x");
}

// Each character that cannot appear in an identifier becomes "_", and a leading digit gets a "_"
// prefix. "é" is two UTF-8 bytes and so becomes two underscores, while the upper form leaves those
// bytes unchanged.
TEST(ProjectNameEntries, SafeFormsReplaceNonIdentifierCharacters) {
    struct Case {
        const char *root, *upper, *safe, *safeUpper;
    } cases[] = {
        {"Scanner", "SCANNER", "Scanner", "SCANNER"},
        {"my-app 2", "MY-APP 2", "my_app_2", "MY_APP_2"},
        {"3d", "3D", "_3d", "_3D"},
        {"a.b", "A.B", "a_b", "A_B"},
        {"caf\xc3\xa9", "CAF\xc3\xa9", "caf__", "CAF__"},
    };
    for (const Case& c : cases) {
        CWizardDictionary d = dictionaryFor(c.root);
        EXPECT_EQ(d["root"], c.root);
        EXPECT_EQ(d["ROOT"], c.upper) << c.root;
        EXPECT_EQ(d["Safe_root"], c.safe) << c.root;
        EXPECT_EQ(d["SAFE_ROOT"], c.safeUpper) << c.root;
    }
}

// Names are refused when they are empty, are dot names, contain a path separator or a control
// character, or are 101 characters long. Spaces and an inner dot are allowed.
TEST(ProjectName, RefusesNamesThatCannotNameAProjectFolder) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/abs", "tab\there"})
        EXPECT_THROW(checkProjectName(bad), UsageError) << bad;
    EXPECT_THROW(checkProjectName(std::string(101, 'a')), UsageError);
    for (const char* good : {"Scanner", "ab", "my app", "3d", "x.y"})
        EXPECT_NO_THROW(checkProjectName(good)) << good;
}

// A leading "/" marks a directory, and blank or whitespace-only lines are skipped, so six lines
// give four entries. Flag characters before the template name set file properties, and a backslash
// in the destination becomes "/".
TEST(FileList, ParsesFlagsSubdirectoriesAndBlankLines) {
    auto entries = parseFileList("/res\n"
                                 "\n"
                                 "APSEL.CPP\tapSel.cpp\r\n"
                                 "=:ROOT.ICO\tres\\Scanner.ico\n"
                                 "   \n"
                                 "-!?#*NOTES.TXT\tdoc/notes.txt\n");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[0].file.path, "res");

    const ProjectFile& plain = entries[1].file;
    EXPECT_EQ(plain.templateName, "APSEL.CPP");
    EXPECT_EQ(plain.path, "apSel.cpp");
    EXPECT_TRUE(plain.inProject);
    EXPECT_FALSE(plain.binary || plain.excludedFromBuild || plain.resourceFile);

    const ProjectFile& icon = entries[2].file;
    EXPECT_EQ(icon.templateName, "ROOT.ICO");
    EXPECT_EQ(icon.path, "res/Scanner.ico");
    EXPECT_TRUE(icon.binary && icon.resourceFile && icon.inProject);

    const ProjectFile& all = entries[3].file;
    EXPECT_EQ(all.templateName, "NOTES.TXT");
    EXPECT_FALSE(all.inProject);
    EXPECT_TRUE(all.excludedFromBuild && all.helpFile && all.templateFile && all.fromHost);
    EXPECT_FALSE(all.binary);
}

TEST(FileList, TemplateFlagImpliesExcludedFromBuild) {
    auto entries = parseFileList("#X.TXT\tx.txt\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].file.templateFile);
    EXPECT_TRUE(entries[0].file.excludedFromBuild);
}

TEST(FileList, RefusesDestinationsOutsideTheProjectAndMalformedLines) {
    const char* lines[] = {
        "A\t/etc/passwd",
        "A\t\\windows\\x",
        "A\t..\\x",
        "A\tres/../../x",
        "A\tres//x",
        "A\t./x",
        "/..",
        "/",
        "A.TXT a.txt",
        "=\tx.txt",
        "A\tres/\x01.txt",
    };
    for (const char* line : lines) {
        std::string error = errorOf([&] { parseFileList(std::string("\n") + line + "\n"); });
        EXPECT_NE(error.find("NEWPROJ.INF\", line 2"), std::string::npos) << line << ": " << error;
    }
}

} // namespace
