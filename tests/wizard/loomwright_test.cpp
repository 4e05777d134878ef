// The application wizard: library entry, dictionary keys, build
// configuration, and the template set made from the host sources.
#include "wizard/errors.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <regex>

using namespace kvwizard;
using namespace wizardtest;
namespace fs = std::filesystem;

namespace {

// The trailing backslash lets tests append "Debug\strmbasd.lib" or "Release\strmbase.lib" and get
// the exact link setting expected for each configuration.
const std::string kBaseClasses = "C:\\DXSDK\\Samples\\C++\\DirectShow\\BaseClasses\\";

// Collects the debugger output channel while alive.
class DebugOutput {
public:
    // Passing this as the context lets the static sink reach the members; the destructor
    // unregisters before the object dies, so the sink never holds a dangling pointer.
    DebugOutput() { KvSetDebugSink(&DebugOutput::sink, this); }
    ~DebugOutput() { KvSetDebugSink(nullptr, nullptr); }
    // Returns a copy taken under the lock, so the sink cannot append while the text is being read.
    std::string text() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_text;
    }

private:
    // Static so that it fits the plain function-pointer form of the sink; self is the object
    // registered in the constructor.
    static void sink(const char* text, void* self) {
        auto* me = static_cast<DebugOutput*>(self);
        std::lock_guard<std::mutex> hold(me->m_lock);
        me->m_text += text;
    }
    std::mutex m_lock;
    std::string m_text;
};

TEST(LoomwrightModule, TracesLoadAndUnload) {
    DebugOutput output;
    {
        // The module lives only inside this block, so its terminating trace must appear once the
        // block's closing brace unloads it.
        auto module = WizardModule::load(modulePath("Loomwright"));
        EXPECT_NE(output.text().find("Loomwright.AWX Initializing!\n"), std::string::npos);
    }
    EXPECT_NE(output.text().find("Loomwright.AWX Terminating!\n"), std::string::npos);
}

class LoomwrightTest : public ::testing::Test {
protected:
    // Each test loads its own module, so dictionary keys set by one test never reach another.
    void SetUp() override { module = WizardModule::load(modulePath("Loomwright")); }
    CHostWizard& wizard() { return module->wizard(); }
    std::unique_ptr<WizardModule> module;
};

TEST_F(LoomwrightTest, DocumentKeysFromTheProjectName) {
    // Doc is root cut to six characters ("Scanner" gives "Scanne"), DOC is that in upper case, and
    // MAC_TYPE is the first four characters in upper case padded with spaces to four ("ab" gives
    // "AB  ", "" gives four spaces).
    struct Case {
        const char *root, *doc, *DOC, *mac;
    } cases[] = {
        {"ab", "ab", "AB", "AB  "},
        {"Scanner", "Scanne", "SCANNE", "SCAN"},
        {"", "", "", "    "},
    };
    wizard().InitWizard();
    EXPECT_EQ(wizard().m_Dictionary["HELP"], "1");
    for (const Case& c : cases) {
        wizard().m_Dictionary["root"] = c.root;
        // There is no further step, and each call recomputes the keys from root, so one wizard can
        // run every case in turn.
        EXPECT_EQ(wizard().NextStep(nullptr), nullptr);
        EXPECT_EQ(wizard().m_Dictionary["Doc"], c.doc) << c.root;
        EXPECT_EQ(wizard().m_Dictionary["DOC"], c.DOC) << c.root;
        EXPECT_EQ(wizard().m_Dictionary["MAC_TYPE"], c.mac) << c.root;
    }
    // A missing root gives the same keys as an empty one.
    wizard().m_Dictionary.RemoveKey("root");
    wizard().NextStep(nullptr);
    EXPECT_EQ(wizard().m_Dictionary["MAC_TYPE"], "    ");
    EXPECT_EQ(wizard().m_Dictionary["Doc"], "");
}

TEST_F(LoomwrightTest, NineStepsPerConfiguration) {
    auto project = std::make_shared<ProjectModel>();
    project->configurations = defaultConfigurations(ProjectKind::Application);
    // Three configurations: the two defaults and a copy of the second renamed "debug" in lower
    // case. The checks below treat only index 0 as debug, so that lower-case copy must still get
    // the release libraries and import library.
    project->configurations.push_back(project->configurations[1]);
    project->configurations[1].name = "Release";
    project->configurations[2].name = "debug";
    // Snapshot taken before the wizard runs, so the count of cl.exe switches can be compared
    // afterwards.
    const std::vector<ConfigurationModel> before = project->configurations;
    wizard().m_Dictionary["root"] = "Scanner";
    IBuildProject* automation = createBuildProject(project);
    wizard().ConfigureProject(automation);
    // The test releases its reference to the automation object once the wizard is done with it.
    automation->Release();

    auto has = [](const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    for (size_t i = 0; i < project->configurations.size(); ++i) {
        const ConfigurationModel& c = project->configurations[i];
        const bool debug = i == 0;
        // findSwitches returns a pointer, and every configuration here is expected to hold cl.exe
        // settings.
        const auto& cl = *c.findSwitches("cl.exe");
        EXPECT_TRUE(has(cl, "/D \"_MBCS\"") && has(cl, "/D \"_WIN32_WINNT=0x400\"")) << c.name;
        EXPECT_FALSE(has(cl, "/D \"_WINDLL\"") || has(cl, "/D \"_USRDLL\""));
        EXPECT_TRUE(has(cl, "/D \"_AFXDLL\"")) << "not removed by this wizard";
        // _AFXDLL must be gone from the resource compiler settings even though the compiler keeps
        // its own copy.
        EXPECT_FALSE(has(*c.findSwitches("rc.exe"), "/d \"_AFXDLL\""));
        const auto& link = *c.findSwitches("link.exe");
        for (const char* s :
             {"Quartz.lib", "Comdlg32.lib", "Winmm.lib", "/incremental:yes", "/debug"})
            EXPECT_TRUE(has(link, s)) << c.name << " " << s;
        EXPECT_EQ(has(link, kBaseClasses + "Debug\\strmbasd.lib"), debug) << c.name;
        EXPECT_EQ(has(link, kBaseClasses + "Release\\strmbase.lib"), !debug) << c.name;
        EXPECT_EQ(has(link, "/implib:\"Debug\\Scanner.lib\""), debug) << c.name;
        EXPECT_EQ(has(link, "/implib:\"Release\\Scanner.lib\""), !debug) << c.name;
        EXPECT_TRUE(c.customBuildSteps.empty());
        EXPECT_EQ(c.findSwitches("cl.exe")->size(), before[i].findSwitches("cl.exe")->size() + 1)
            << "adds two symbols, one already present";
    }
}

// With no configurations to visit, ConfigureProject must neither add one nor fail.
TEST_F(LoomwrightTest, ProjectWithoutConfigurationsIsLeftUnchanged) {
    auto project = std::make_shared<ProjectModel>();
    IBuildProject* automation = createBuildProject(project);
    wizard().ConfigureProject(automation);
    automation->Release();
    EXPECT_TRUE(project->configurations.empty());
}

TEST_F(LoomwrightTest, ScannerProjectIsTheStarterappSourceUnderItsName) {
    fs::path target = freshFolder("Scanner");
    ProjectSession session(wizard(), module->name());
    EXPECT_EQ(session.start("Scanner"),
              "The project generated is a fully functional Kelvane application template. \n");
    // start returns the confirmation text, and create writes the files into target and returns the
    // project model.
    const ProjectModel& project = session.create(target);
    EXPECT_EQ(project.kind, ProjectKind::Application);
    std::vector<std::string> files;
    for (const ProjectFile& f : project.files)
        files.push_back(f.path);
    // The list is compared in order, and the indices used below depend on this order.
    EXPECT_EQ(files, (std::vector<std::string>{"apSel.cpp", "apSel.h", "CompSel.cpp", "CompSel.h",
                                               "Scanner.clw", "Scanner.cpp", "Scanner.h",
                                               "Scanner.rc", "ScannerDlg.cpp", "ScannerDlg.h",
                                               "res/Scanner.ico", "res/Scanner.rc2", "resource.h",
                                               "StdAfx.cpp", "StdAfx.h"}));
    // Index 10 is the icon, a binary resource, and index 11 is the .rc2 script, a resource kept as
    // text.
    EXPECT_TRUE(project.files[10].binary && project.files[10].resourceFile);
    EXPECT_TRUE(project.files[11].resourceFile && !project.files[11].binary);

    const fs::path host = fs::path(KV_SOURCE_DIR) / "host";
    // The icon is copied byte for byte from the host's icon.
    EXPECT_EQ(readFile(target / "res" / "Scanner.ico"), readFile(host / "res" / "Host.ico"));
    std::string dialog = readFile(target / "ScannerDlg.h");
    EXPECT_NE(dialog.find("class CScannerDlg : public CDialog"), std::string::npos);
    EXPECT_NE(dialog.find("enum { IDD = IDD_SCANNER_DIALOG };"), std::string::npos);
    // Names found in the host sources, such as COLOURLAB and IDD_PAUSEPLAY, must not reach the
    // generated project.
    EXPECT_EQ(dialog.find("COLOURLAB"), std::string::npos);
    EXPECT_NE(readFile(target / "ScannerDlg.cpp").find("#include \"ScannerDlg.h\""),
              std::string::npos);
    std::string symbols = readFile(target / "resource.h");
    EXPECT_NE(symbols.find("#define IDD_SCANNER_DIALOG 102"), std::string::npos);
    EXPECT_EQ(symbols.find("IDD_PAUSEPLAY"), std::string::npos);
    std::string script = readFile(target / "Scanner.rc");
    EXPECT_NE(script.find("CAPTION \"Kelvane Template\""), std::string::npos);
    EXPECT_NE(script.find("res/Scanner.rc2"), std::string::npos);
    EXPECT_NE(readFile(target / "Scanner.clw").find("[CLS:CScannerDlg]"), std::string::npos);
    EXPECT_NE(readFile(target / "Scanner.h").find("SCANNER application"), std::string::npos);
}

// The ClassWizard file is kept by hand; the symbols and menu it names must
// match the resource files made from the host sources.
TEST_F(LoomwrightTest, ClassWizardFileMatchesTheResources) {
    fs::path target = freshFolder("Scanner");
    ProjectSession session(wizard(), module->name());
    session.start("Scanner");
    session.create(target);
    const std::string clw = readFile(target / "Scanner.clw");
    const std::string symbols = readFile(target / "resource.h");
    const std::string script = readFile(target / "Scanner.rc");
    // Every ID-prefixed word in the .clw file must be defined in resource.h, except the four
    // skipped below, which resource.h need not define.
    const std::regex symbol("\\bID[A-Z0-9_]*\\b");
    for (auto it = std::sregex_iterator(clw.begin(), clw.end(), symbol);
         it != std::sregex_iterator(); ++it) {
        std::string name = it->str();
        if (name == "IDOK" || name == "IDCANCEL" || name == "IDC_STATIC" || name == "ID_APP_EXIT")
            continue;
        EXPECT_NE(symbols.find("#define " + name + " "), std::string::npos) << name;
    }
    // The seven menu commands, in the menu's order.
    std::vector<std::string> clwCommands, menuCommands;
    // The first pattern captures the command ID after each "CommandN=", the second the ID after
    // each MENUITEM's text, so comparing the two lists checks the same IDs in the same order.
    const std::regex command("Command[0-9]+=([A-Z_]+)"), item("MENUITEM \"[^\"]*\",\\s*([A-Z_]+)");
    for (auto it = std::sregex_iterator(clw.begin(), clw.end(), command);
         it != std::sregex_iterator(); ++it)
        clwCommands.push_back((*it)[1]);
    for (auto it = std::sregex_iterator(script.begin(), script.end(), item);
         it != std::sregex_iterator(); ++it)
        menuCommands.push_back((*it)[1]);
    EXPECT_EQ(clwCommands.size(), 7u);
    EXPECT_EQ(clwCommands, menuCommands);
}

TEST_F(LoomwrightTest, SafeNamesEnterOnlyTheDialogClassAndSymbol) {
    fs::path target = freshFolder("my-app");
    ProjectSession session(wizard(), module->name());
    session.start("my-app");
    session.create(target);
    EXPECT_TRUE(fs::exists(target / "my-appDlg.cpp"));
    // The file names keep the hyphen, while the class name and the dialog symbol use the
    // underscore form of the name.
    EXPECT_NE(readFile(target / "my-appDlg.h").find("class Cmy_appDlg"), std::string::npos);
    EXPECT_NE(readFile(target / "resource.h").find("IDD_MY_APP_DIALOG"), std::string::npos);
    // The include keeps the raw project name, because that is the header's file name.
    EXPECT_NE(readFile(target / "my-appDlg.cpp").find("#include \"my-app.h\""), std::string::npos);
}

} // namespace
