// A wizard run end to end on the host's side, with a wizard whose templates
// live in memory: what gets written, in which order the wizard is called,
// and that bad input writes nothing.
#include "wizard/errors.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace kvwizard;
using wizardtest::readFile;
namespace fs = std::filesystem;

namespace {

// Bytes no expansion could leave intact: "$$" marks, a comment mark at a line
// start, NULs and a lone '\r'.
const std::string kBinary("\0\x01$$root$$\n$$//x\r\xff\xfe$$", 19);

// Serves templates from a map and records each hook the session calls, along with what was true at
// that moment.
class MemoryWizard : public CHostWizard {
public:
    std::map<std::string, std::string> templates;
    std::vector<std::string> calls;
    std::string rootAtNextStep;
    bool filesExistAtConfigure = false;
    fs::path target;

    LPCSTR LoadTemplate(LPCSTR name, DWORD& size, HINSTANCE module) override {
        auto it = templates.find(name);
        // Only templates asked for with a null module handle are served; any other handle, or an
        // unknown name, gives size 0 and nullptr.
        if (module || it == templates.end()) {
            size = 0;
            return nullptr;
        }
        size = DWORD(it->second.size());
        // The pointer is into the map's string, so it stays valid while the entry is not changed.
        return it->second.data();
    }
    void InitWizard() override {
        calls.push_back("InitWizard");
        // KIND is read by the CONFIRM.INF template, which proves the session expands it after
        // InitWizard.
        m_Dictionary["KIND"] = "test";
    }
    CWizardStep* NextStep(CWizardStep* current) override {
        calls.push_back(current ? "NextStep(step)" : "NextStep");
        // Records root as it stands at NextStep, to show the session has set it by then.
        m_Dictionary.Lookup("root", rootAtNextStep);
        return nullptr;
    }
    void ConfigureProject(IBuildProject* project) override {
        calls.push_back("ConfigureProject");
        // Records whether the files exist already, to show they are written before
        // ConfigureProject runs.
        filesExistAtConfigure = fs::exists(target / "src" / "Demo.cpp");
        IConfigurations* configurations = nullptr;
        project->get_Configurations(&configurations);
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = 1;
        IConfiguration* config = nullptr;
        // Takes the configuration at index 1 and adds one compiler setting, which the project
        // description must then hold.
        configurations->Item(index, &config);
        BSTR tool = SysAllocString(L"cl.exe"), setting = SysAllocString(L"/D \"DEMO_SYMBOL\"");
        config->AddToolSettings(tool, setting, index);
        SysFreeString(tool);
        SysFreeString(setting);
        // Both references obtained above are released before returning.
        config->Release();
        configurations->Release();
    }
    void ExitWizard() override { calls.push_back("ExitWizard"); }
};

class ProjectSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "$$//" lines are dropped from the output. In NEWPROJ.INF, "/" lines create folders, each
        // tab line maps a template to a target path with backslashes as separators, "=" copies the
        // template byte for byte and "-" writes a file that is left out of the project.
        wizard.templates = {
            {"CONFIRM.INF", "$$// hidden\nMake $$root$$ ($$KIND$$)?\n"},
            {"NEWPROJ.INF", "$$// files\n/src\n/res\n\nMAIN.CPP\tsrc\\$$root$$.cpp\n"
                            "=ICON.BIN\tres\\$$root$$.bin\n-NOTES.TXT\tnotes.txt\n"},
            {"MAIN.CPP", "int $$Safe_root$$Main() { return 0; } // $$ROOT$$\n"},
            {"ICON.BIN", kBinary},
            {"NOTES.TXT", "notes for $$root$$\n"},
        };
        // Each test gets its own target named after the test under the scratch folder.
        target = fs::path(kvtest::scratchDir()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        wizard.target = target;
    }
    MemoryWizard wizard;
    fs::path target;
};

TEST_F(ProjectSessionTest, WritesExpandedFilesAndBinaryTemplatesByteForByte) {
    {
        // The session lives only in this block; destroying it is what brings the ExitWizard call
        // the list expects.
        ProjectSession session(wizard, "Demo");
        EXPECT_EQ(session.start("Demo"), "Make Demo (test)?\n");
        const ProjectModel& project = session.create(target);
        EXPECT_EQ(project.kind, ProjectKind::Application);
        // Folder lines add no entries; files[2] is the "-" entry, written but not in the project.
        ASSERT_EQ(project.files.size(), 3u);
        EXPECT_FALSE(project.files[2].inProject);
    }
    EXPECT_EQ(readFile(target / "src" / "Demo.cpp"), "int DemoMain() { return 0; } // DEMO\n");
    EXPECT_EQ(readFile(target / "res" / "Demo.bin"), kBinary);
    EXPECT_EQ(readFile(target / "notes.txt"), "notes for Demo\n");
    EXPECT_TRUE(fs::exists(target / "Demo.kvproj"));
    EXPECT_TRUE(fs::exists(target / "CMakeLists.txt"));

    EXPECT_EQ(wizard.rootAtNextStep, "Demo");
    EXPECT_TRUE(wizard.filesExistAtConfigure);
    EXPECT_EQ(wizard.calls, (std::vector<std::string>{"InitWizard", "NextStep", "ConfigureProject",
                                                      "ExitWizard"}));
    // The description holds the setting the wizard added.
    EXPECT_NE(readFile(target / "Demo.kvproj").find("\"/D \\\"DEMO_SYMBOL\\\"\""),
              std::string::npos);
}

TEST_F(ProjectSessionTest, LibraryProjectWhenWizardAsksForOne) {
    // With only a comment line, the confirmation text is empty.
    wizard.templates["CONFIRM.INF"] = "$$// PROJTYPE_DLL is set by InitWizard in real wizards\n";
    ProjectSession session(wizard, "Demo");
    session.start("Demo");
    // Setting the key between start and create is enough to make create produce a library.
    wizard.m_Dictionary["PROJTYPE_DLL"] = "1";
    EXPECT_EQ(session.create(target).kind, ProjectKind::Library);
    EXPECT_NE(readFile(target / "CMakeLists.txt").find("kelvane_project_module(Demo"),
              std::string::npos);
}

TEST_F(ProjectSessionTest, DeclinedRunWritesNothingAndStillExits) {
    {
        ProjectSession session(wizard, "Demo");
        // Without create the session writes nothing, and its destruction still calls ExitWizard
        // but never ConfigureProject.
        session.start("Demo");
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(wizard.calls, (std::vector<std::string>{"InitWizard", "NextStep", "ExitWizard"}));
}

TEST_F(ProjectSessionTest, BrokenInputIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::string newproj;
        std::string expected;
    } cases[] = {
        {"escape", "MAIN.CPP\t..\\..\\evil.cpp\n", "would leave the project folder"},
        {"absolute", "MAIN.CPP\t/tmp/evil.cpp\n", "is absolute"},
        {"missing", "NOPE.CPP\tnope.cpp\n", "template \"NOPE.CPP\" is missing"},
        {"host", "*MAIN.CPP\tmain.cpp\n", "missing from the host's templates"},
        {"twice", "MAIN.CPP\ta.cpp\nNOTES.TXT\ta.cpp\n", "writes \"a.cpp\" twice"},
        {"reserved", "MAIN.CPP\tCMakeLists.txt\n", "over a file the host writes"},
        {"broken", "BROKEN.CPP\tb.cpp\n", "template \"BROKEN.CPP\", line 2: unknown macro"},
    };
    wizard.templates["BROKEN.CPP"] = "fine\n$$undefined$$\n";
    for (const Case& c : cases) {
        // Each case follows a valid first entry, so the refusal must come before even that entry
        // is written.
        wizard.templates["NEWPROJ.INF"] = "MAIN.CPP\tfirst.cpp\n" + c.newproj;
        fs::path folder = target / c.name;
        // A fresh session for each case, since every case needs its own start.
        ProjectSession session(wizard, "Demo");
        session.start("Demo");
        try {
            session.create(folder);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
        }
        EXPECT_FALSE(fs::exists(folder)) << c.name;
    }
}

TEST_F(ProjectSessionTest, RefusesNonEmptyTargetAndBadNames) {
    fs::create_directories(target);
    std::ofstream(target / "keep.txt") << "mine";
    ProjectSession session(wizard, "Demo");
    // start refuses a name holding a path separator with a UsageError.
    EXPECT_THROW(session.start("../Demo"), UsageError);
    ProjectSession second(wizard, "Demo");
    second.start("Demo");
    try {
        second.create(target);
        ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find("is not empty"), std::string::npos) << e.what();
    }
    // The refusal leaves the user's file as it was and adds nothing beside it.
    EXPECT_EQ(readFile(target / "keep.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
}

TEST_F(ProjectSessionTest, EmptyExistingTargetIsUsedAndCleanedOnFailure) {
    fs::create_directories(target);
    // A file where the project needs a folder makes the write fail midway.
    wizard.templates["NEWPROJ.INF"] = "MAIN.CPP\ta\nNOTES.TXT\ta/b.txt\n";
    ProjectSession session(wizard, "Demo");
    session.start("Demo");
    // A problem of the target, reported with the system's reason.
    try {
        session.create(target);
        ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(": Not a directory"), std::string::npos) << e.what();
    }
    // The empty target existed before the run, so it is kept, but everything written into it is
    // removed.
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 0);
}

} // namespace
