// The filter wizard: identifier forms, dictionary keys, build configuration
// and the filter template set.
#include "GuidForms.h"
#include "wizard/errors.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace kvwizard;
using namespace wizardtest;
namespace fs = std::filesystem;

namespace {

// The trailing backslash is part of the value, because the tests append "Debug\\strmbasd.lib" and
// "Release\\strmbase.lib" straight onto it and then compare whole switch strings.
const std::string kBaseClasses = "C:\\DXSDK\\Samples\\C++\\DirectShow\\BaseClasses\\";

// Argument form writes each field in hex without leading zeros: Data1 0x00ab12cd becomes 0xab12cd,
// Data2 0004 becomes 0x4, and the bytes of "8001" become 0x80, 0x1. The expected text also pins
// the spacing: a leading space, two spaces before the byte list and a trailing space.
TEST(SievecraftIdentifiers, RegistryAndArgumentFormsOfAKnownIdentifier) {
    UUID id;
    ASSERT_EQ(UuidFromStringA((RPC_CSTR) "00ab12cd-0004-0e50-8001-0203040506ff", &id), RPC_S_OK);
    EXPECT_EQ(GuidRegistryForm(id), "00ab12cd-0004-0e50-8001-0203040506ff");
    EXPECT_EQ(GuidArgumentForm(id),
              " 0xab12cd, 0x4, 0xe50,  0x80, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0xff ");
    // An all-ones identifier checks the widest case: Data1 keeps all eight digits and every byte
    // stays 0xff, so no field is cut short or widened by sign extension.
    UUID high;
    ASSERT_EQ(UuidFromStringA((RPC_CSTR) "ffffffff-ffff-ffff-ffff-ffffffffffff", &high), RPC_S_OK);
    EXPECT_EQ(GuidArgumentForm(high), " 0xffffffff, 0xffff, 0xffff,  0xff, 0xff, 0xff, 0xff, "
                                      "0xff, 0xff, 0xff, 0xff ");
}

// FormatGuidArguments takes no argument and describes the identifier CreateGuidString made last,
// so the two calls must happen in this order. The registry string is 36 characters: 32 hex digits
// and 4 hyphens.
TEST(SievecraftIdentifiers, BothFormsDescribeTheIdentifierMadeLast) {
    std::string registry = CreateGuidString();
    UUID id;
    ASSERT_EQ(UuidFromStringA((RPC_CSTR)registry.c_str(), &id), RPC_S_OK);
    EXPECT_EQ(FormatGuidArguments(), GuidArgumentForm(id));
    EXPECT_EQ(registry.size(), 36u);
}

class SievecraftTest : public ::testing::Test {
protected:
    void SetUp() override { module = WizardModule::load(modulePath("Sievecraft")); }
    std::unique_ptr<WizardModule> module;
};

// The second InitWizard call checks that each call makes a new CLSID/IID pair instead of keeping
// the first one.
TEST_F(SievecraftTest, InitWizardPutsAFreshIdentifierPairIntoTheDictionary) {
    CHostWizard& wizard = module->wizard();
    const std::regex registryForm("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                                  "[0-9a-fA-F]{12}");
    wizard.InitWizard();
    CWizardDictionary& d = wizard.m_Dictionary;
    EXPECT_EQ(d["HELP"], "1");
    EXPECT_EQ(d["PROJTYPE_DLL"], "1");
    std::string clsid = d["APP_CLSID_REG"], iid = d["APP_IID_REG"];
    EXPECT_TRUE(std::regex_match(clsid, registryForm)) << clsid;
    EXPECT_TRUE(std::regex_match(iid, registryForm)) << iid;
    EXPECT_NE(clsid, iid);
    EXPECT_NE(d["APP_CLSID"], d["APP_IID"]);
    UUID id;
    // Each argument-form entry must come from the same UUID as its registry-form partner, so it is
    // rebuilt from the parsed registry string and compared.
    ASSERT_EQ(UuidFromStringA((RPC_CSTR)clsid.c_str(), &id), RPC_S_OK);
    EXPECT_EQ(d["APP_CLSID"], GuidArgumentForm(id));
    ASSERT_EQ(UuidFromStringA((RPC_CSTR)iid.c_str(), &id), RPC_S_OK);
    EXPECT_EQ(d["APP_IID"], GuidArgumentForm(id));

    // d is a reference to m_Dictionary, so after this call it already holds the replaced values.
    wizard.InitWizard();
    EXPECT_NE(d["APP_CLSID_REG"], clsid);
    EXPECT_NE(d["APP_IID_REG"], iid);
}

TEST_F(SievecraftTest, ScannerProjectFilesAndExpansions) {
    fs::path target = freshFolder("Scanner");
    ProjectSession session(module->wizard(), module->name());
    std::string confirm = session.start("Scanner");
    EXPECT_EQ(confirm,
              "\nAppWizard has created this StubFilter project for you. This project "
              "contains\nthe basic DirectShow filter details.\n\nprocessing takes place in "
              "Scanner.cpp - routine TransformFrame.\n\n");
    CWizardDictionary& d = module->wizard().m_Dictionary;
    // For "Scanner" the wizard derives "Scanne" and "SCAN" here, the first six and first four
    // characters, with DOC and MAC_TYPE in upper case.
    EXPECT_EQ(d["Doc"], "Scanne");
    EXPECT_EQ(d["DOC"], "SCANNE");
    EXPECT_EQ(d["MAC_TYPE"], "SCAN");

    const ProjectModel& project = session.create(target);
    EXPECT_EQ(project.kind, ProjectKind::Library);
    std::vector<std::string> files;
    for (const ProjectFile& f : project.files) {
        files.push_back(f.path);
        // Every generated file must be a text file that is part of the project and is built.
        EXPECT_TRUE(f.inProject && !f.binary && !f.excludedFromBuild) << f.path;
    }
    // Comparing vectors makes the file order part of the contract.
    EXPECT_EQ(files, (std::vector<std::string>{"Readme.txt", "resource.h", "stdafx.cpp", "stdafx.h",
                                               "Scanner.cpp", "Scanner.def", "Scanner.h"}));

    std::string header = readFile(target / "Scanner.h");
    // There is no space after the CLSID comma because the argument form begins with a space. The
    // IID line has one, so it ends up with two.
    EXPECT_NE(header.find("DEFINE_GUID(CLSID_Scanner," + d["APP_CLSID"] + ");"), std::string::npos);
    EXPECT_NE(header.find("DEFINE_GUID(IID_IScanner, " + d["APP_IID"] + ");"), std::string::npos);
    EXPECT_NE(header.find("class CScanner : public CqvFilter"), std::string::npos);
    EXPECT_NE(header.find("#define TRANSFORM_NAME L\"Scanner Filter\""), std::string::npos);
    EXPECT_NE(header.find("sudScanner"), std::string::npos);
    // The includes, in their order.
    size_t at = 0;
    for (const char* include :
         {"<streams.h>", "<initguid.h>", "<stdio.h>", "<tchar.h>", "\"qvdxf.h\""}) {
        size_t found = header.find(std::string("#include ") + include, at);
        EXPECT_NE(found, std::string::npos) << include;
        at = found;
    }
    // No "$$" left in the header means every macro in the template was expanded.
    EXPECT_EQ(header.find("$$"), std::string::npos);
    EXPECT_NE(readFile(target / "Scanner.def").find("LIBRARY        Scanner.ax\n"),
              std::string::npos);
    EXPECT_NE(readFile(target / "Scanner.cpp").find("Overlay(pOutData, \"Overlay text here\");"),
              std::string::npos);
    std::string readme = readFile(target / "Readme.txt");
    EXPECT_NE(readme.find("Generated by Sievecraft AppWizard"), std::string::npos);
    // The readme must carry the confirmation text word for word.
    EXPECT_NE(readme.find(confirm), std::string::npos);
    std::string symbols = readFile(target / "resource.h");
    // Each symbol is matched with its column padding exactly as the template writes it.
    for (const char* symbol :
         {"VERSION_RES_MAJOR_VER           1", "IDD_PROPERTIES                  101",
          "IDC_PARAMETERS2                 1002", "VERSION_RES_LANGUAGE            0x409",
          "VERSION_RES_CHARSET             1252", "IDC_STATIC                      -1",
          "_APS_NO_MFC                     1", "_APS_NEXT_COMMAND_VALUE         40001"})
        EXPECT_NE(symbols.find(std::string("#define ") + symbol), std::string::npos) << symbol;
}

TEST_F(SievecraftTest, ScannerConfigurationsGetTheElevenSteps) {
    fs::path target = freshFolder("Scanner");
    ProjectSession session(module->wizard(), module->name());
    session.start("Scanner");
    const ProjectModel& project = session.create(target);

    const std::vector<std::string> debugLink = switchesOf(project, "Win32 Debug", "link.exe");
    const std::vector<std::string> releaseLink = switchesOf(project, "Win32 Release", "link.exe");
    auto has = [](const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    for (const auto& name : {"Win32 Debug", "Win32 Release"}) {
        std::vector<std::string> cl = switchesOf(project, name, "cl.exe");
        EXPECT_TRUE(has(cl, "/I " + kBaseClasses)) << name;
        // MFC, DLL and MBCS defines must be gone from the compiler switches of both
        // configurations.
        for (const char* removed :
             {"/D \"_AFXDLL\"", "/D \"_WINDLL\"", "/D \"_USRDLL\"", "/D \"_MBCS\""})
            EXPECT_FALSE(has(cl, removed)) << name << " " << removed;
        std::vector<std::string> rc = switchesOf(project, name, "rc.exe");
        EXPECT_FALSE(has(rc, "/d \"_AFXDLL\""));
        std::vector<std::string> link = switchesOf(project, name, "link.exe");
        // These link switches are expected in both configurations, including /debug and
        // /incremental:yes in Release.
        for (const char* s : {"kernel32.lib", "odbccp32.lib", "/entry:\"DllEntryPoint@12\"", "/dll",
                              "/incremental:yes", "/debug", "/machine:I386", "/pdbtype:sept"})
            EXPECT_TRUE(has(link, s)) << name << " " << s;
    }
    EXPECT_TRUE(has(debugLink, kBaseClasses + "Debug\\strmbasd.lib"));
    EXPECT_TRUE(has(debugLink, "qvlibd.lib"));
    EXPECT_TRUE(has(debugLink, "/out:\"Debug\\Scanner.ax\""));
    EXPECT_TRUE(has(debugLink, "/def:\".\\Scanner.def\""));
    EXPECT_TRUE(has(debugLink, "/implib:\"Debug\\Scanner.lib\""));
    EXPECT_TRUE(has(releaseLink, kBaseClasses + "Release\\strmbase.lib"));
    EXPECT_TRUE(has(releaseLink, "qvlib.lib"));
    EXPECT_TRUE(has(releaseLink, "/out:\"Release\\Scanner.ax\""));
    EXPECT_TRUE(has(releaseLink, "/implib:\"Release\\Scanner.lib\""));
    EXPECT_FALSE(has(releaseLink, "qvlibd.lib"));

    // Each configuration gets exactly one step. It runs regsvr32 on the target and then writes a
    // marker file, and that marker is the step's output, so the build can tell whether
    // registration is up to date.
    for (const ConfigurationModel& c : project.configurations) {
        ASSERT_EQ(c.customBuildSteps.size(), 1u) << c.name;
        const CustomBuildStep& step = c.customBuildSteps[0];
        EXPECT_EQ(step.command, "regsvr32 /c \"$(TargetPath)\" \n"
                                "echo regsvr32 exec. time > \"$(OutDir)\\regsvr32.trg\"");
        EXPECT_EQ(step.output, "$(OutDir)\\regsvr32.trg");
        EXPECT_EQ(step.description, "Register");
    }

    // The description keeps every setting; the CMake build maps the ones that matter.
    std::string description = readFile(target / "Scanner.kvproj");
    // The project description keeps the /implib switch but marks it as ignored. The expected text
    // is JSON-escaped.
    EXPECT_NE(description.find("\"setting\": \"/implib:\\\"Debug\\\\Scanner.lib\\\"\", "
                               "\"ignored\": true"),
              std::string::npos);
    // These strings are matched as exact substrings, including the escaped shell quoting of the
    // registration command.
    std::string cmake = readFile(target / "CMakeLists.txt");
    for (const char* line : {"find_package(Kelvane REQUIRED)", "kelvane_project_module(Scanner",
                             "\"Kelvane::strmbase\"", "\"Kelvane::qvlib\"",
                             "OUTPUT_NAME \"Scanner\" PREFIX \"\" SUFFIX \".ax\"",
                             "kelvane_module_definition(Scanner \"Scanner.def\")",
                             "${CMAKE_CURRENT_BINARY_DIR}/regsvr32.trg",
                             "\\\"\\$KELVANE_REGSVR32\\\" /c \\\"\\$KELVANE_TARGET_PATH\\\""})
        EXPECT_NE(cmake.find(line), std::string::npos) << line;
}

// "Release" and lowercase "debug" both receive the Release libraries and output path, so only a
// name containing "Debug" in that case gets the debug forms.
TEST_F(SievecraftTest, ReleaseFormsForEveryNameWithoutDebug) {
    auto project = std::make_shared<ProjectModel>();
    project->configurations = defaultConfigurations(ProjectKind::Library);
    project->configurations[0].name = "Release";
    project->configurations[1].name = "debug";
    // ConfigureProject reads the root name from the dictionary, so it is set directly here without
    // a session.
    module->wizard().m_Dictionary["root"] = "Scanner";
    IBuildProject* automation = createBuildProject(project);
    module->wizard().ConfigureProject(automation);
    // The wrapper is released by hand. project is a shared_ptr, so the configurations stay
    // readable afterwards.
    automation->Release();
    for (const ConfigurationModel& c : project->configurations) {
        const auto& link = *c.findSwitches("link.exe");
        EXPECT_NE(std::find(link.begin(), link.end(), kBaseClasses + "Release\\strmbase.lib"),
                  link.end())
            << c.name;
        EXPECT_NE(std::find(link.begin(), link.end(), "/out:\"Release\\Scanner.ax\""), link.end());
    }
}

TEST_F(SievecraftTest, CarriedResourceScriptExpandsCleanly) {
    CHostWizard& wizard = module->wizard();
    wizard.InitWizard();
    wizard.m_Dictionary["root"] = "Scanner";
    DWORD size = 0;
    // ROOT.RC comes from the module's own templates. size is filled in by LoadTemplate and then
    // passed to ProcessTemplate.
    LPCSTR data = wizard.LoadTemplate("ROOT.RC", size);
    ASSERT_NE(data, nullptr);
    // Collects every WriteBlock call into one string so the expanded script can be searched.
    struct Text : OutputStream {
        std::string text;
        void WriteBlock(const char* d, DWORD n) override { text.append(d, n); }
    } out;
    wizard.ProcessTemplate(data, size, &out);
    EXPECT_EQ(out.text.find("$$"), std::string::npos);
    EXPECT_NE(out.text.find("IDS_TITLE               \"Scanner\""), std::string::npos);
    EXPECT_NE(out.text.find("VALUE \"OLESelfRegister\", \"AM20\\0\""), std::string::npos);
}

} // namespace
