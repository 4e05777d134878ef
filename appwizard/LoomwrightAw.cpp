/*
 * Defines the wizard object that the library entry registers, and how it shapes a new project. It
 * has no dialog steps. The document keys are set when the host first asks for a next step.
 * Configure edits the build settings of every configuration.
 */
#include "LoomwrightAw.h"
#include "Debug.h"
#include "wizard_support.h"

CLoomwrightWizard Loomwrightaw;

namespace {

const std::string kBaseClasses = "C:\\DXSDK\\Samples\\C++\\DirectShow\\BaseClasses\\";

// Runs once per configuration. It swaps the DLL defines for _MBCS and _WIN32_WINNT, and adds the
// libraries. It picks the base-class library and the import-library folder by IsDebug; with root
// "Player", a debug configuration gets /implib:"Debug\Player.lib".
void Configure(ConfigurationSteps& config, const std::string& root) {
    config.Remove("cl.exe", "/D \"_WINDLL\"");
    config.Remove("cl.exe", "/D \"_USRDLL\"");
    config.Add("cl.exe", "/D \"_MBCS\"");
    config.Add("cl.exe", "/D \"_WIN32_WINNT=0x400\"");
    config.Remove("rc.exe", "/d \"_AFXDLL\"");
    config.Remove("rc.exe", "/d \"LIBCMTD\"");
    config.Add("link.exe", " Quartz.lib Comdlg32.lib Winmm.lib /nologo /subsystem:windows "
                           "/incremental:yes /debug ");
    const bool debug = config.IsDebug();
    config.Add("link.exe",
               kBaseClasses + (debug ? "Debug\\strmbasd.lib " : "Release\\strmbase.lib "));
    config.Add("link.exe",
               std::string(" /implib:\"") + (debug ? "Debug\\" : "Release\\") + root + ".lib\" ");
}

} // namespace

void CLoomwrightWizard::InitWizard() {
    SetStepCount(0);
    m_Dictionary["HELP"] = "1";
}

CWizardStep* CLoomwrightWizard::NextStep(CWizardStep* current) {
    // Since no step exists, any current step is unexpected; the keys are set here before returning
    // no step.
    LW_ASSERT(current == nullptr);
    SetDocumentKeys(m_Dictionary);
    return nullptr;
}

void CLoomwrightWizard::ExitWizard() {}

void CLoomwrightWizard::ConfigureProject(IBuildProject* project) {
    std::string root;
    m_Dictionary.Lookup("root", root);
    bool configured =
        ForEachConfiguration(project, [&](ConfigurationSteps& config) { Configure(config, root); });
    // A project without a configuration collection is reported and left as it is.
    LW_ASSERT(configured);
}
