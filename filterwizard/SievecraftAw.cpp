/*
 * Holds the filter wizard's single instance and its steps. InitWizard fills the template
 * dictionary with two fresh identifiers, each in its registry form and its argument form. NextStep
 * has no pages, so it hands the dictionary over and ends the wizard at once. ConfigureProject then
 * edits each build configuration's tool settings, so the project compiles against the base classes
 * and links a registered module named after the project root.
 */
#include "SievecraftAw.h"
#include "GuidForms.h"
#include "wizard_support.h"

CSievecraftWizard Sievecraftaw;

namespace {

const std::string kBaseClasses = "C:\\DXSDK\\Samples\\C++\\DirectShow\\BaseClasses\\";

void Configure(ConfigurationSteps& config, const std::string& root) {
    config.Add("cl.exe", "/I " + kBaseClasses);
    config.Remove("cl.exe", "/D \"_AFXDLL\"");
    config.Remove("cl.exe", "/D \"_WINDLL\"");
    config.Remove("cl.exe", "/D \"_USRDLL\"");
    config.Remove("cl.exe", "/D \"_MBCS\"");
    config.Remove("rc.exe", "/d \"_AFXDLL\"");
    config.Remove("rc.exe", "/d \"LIBCMTD\"");
    config.Add("link.exe",
               "kernel32.lib user32.lib gdi32.lib winspool.lib comdlg32.lib advapi32.lib "
               "shell32.lib ole32.lib oleaut32.lib uuid.lib odbc32.lib odbccp32.lib winmm.lib "
               "/nologo /entry:\"DllEntryPoint@12\" /subsystem:windows /dll /incremental:yes "
               "/debug /machine:I386 /pdbtype:sept ");
    const std::string build = config.IsDebug() ? "Debug" : "Release";
    // Debug builds link the debug base-class libraries and release builds the release ones, both
    // under kBaseClasses.
    config.Add("link.exe", kBaseClasses + (build == "Debug" ? "Debug\\strmbasd.lib qvlibd.lib"
                                                            : "Release\\strmbase.lib qvlib.lib"));
    // With root "Blur" in a Debug build, this adds /out:"Debug\Blur.ax" /def:".\Blur.def"
    // /implib:"Debug\Blur.lib".
    config.Add("link.exe", "/out:\"" + build + "\\" + root + ".ax\" /def:\".\\" + root +
                               ".def\" /implib:\"" + build + "\\" + root + ".lib\" ");
    // The step registers the built module and then writes the trigger file. That file is the
    // step's output, so the build runs it again only when the target is newer.
    config.AddCustomBuildStep("regsvr32 /c \"$(TargetPath)\" \n"
                              "echo regsvr32 exec. time > \"$(OutDir)\\regsvr32.trg\"",
                              "$(OutDir)\\regsvr32.trg", "Register");
}

} // namespace

void CSievecraftWizard::InitWizard() {
    SetStepCount(0);
    m_Dictionary["HELP"] = "1";
    m_Dictionary["PROJTYPE_DLL"] = "1";
    // Each creation is followed at once by its formatting, because FormatGuidArguments reads the
    // identifier made last. A null registry form is stored as empty text.
    const char* classId = CreateGuidString();
    m_Dictionary["APP_CLSID_REG"] = classId ? classId : "";
    m_Dictionary["APP_CLSID"] = FormatGuidArguments();
    const char* interfaceId = CreateGuidString();
    m_Dictionary["APP_IID_REG"] = interfaceId ? interfaceId : "";
    m_Dictionary["APP_IID"] = FormatGuidArguments();
}

CWizardStep* CSievecraftWizard::NextStep(CWizardStep*) {
    SetDocumentKeys(m_Dictionary);
    return nullptr;
}

void CSievecraftWizard::ExitWizard() {}

void CSievecraftWizard::ConfigureProject(IBuildProject* project) {
    // A project without a configuration collection has nothing to configure.
    std::string root;
    // Without a "root" entry the root stays empty, and the output names become ".ax", ".def" and
    // ".lib".
    m_Dictionary.Lookup("root", root);
    ForEachConfiguration(project, [&](ConfigurationSteps& config) { Configure(config, root); });
}
