// The wizard host's side of the contract with a wizard module: the base class
// every wizard derives from, and the two calls a wizard makes into the host.
#pragma once
#include "wizard/build_automation.h"
#include "wizard/dictionary.h"

#include <string>
#include <vector>

// A step dialog of a wizard. Our wizards have none, so the host never
// creates one; the type only carries the "current step" in the calls.
class CWizardStep;

// Where a template's copied or expanded bytes go.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void WriteBlock(const char* data, DWORD size) = 0;
    // Writes the line and a line feed.
    void WriteLine(const char* line);
};

class CHostWizard {
public:
    CHostWizard();
    virtual ~CHostWizard();
    CHostWizard(const CHostWizard&) = delete;
    CHostWizard& operator=(const CHostWizard&) = delete;

    // Virtual operations in the order the host calls through.
    virtual void GetPlatforms(std::vector<std::string>& platforms); // left empty
    virtual CWizardStep* NextStep(CWizardStep* current);            // no step
    virtual CWizardStep* BackStep(CWizardStep* current);            // no step
    virtual void InitWizard();
    virtual void ExitWizard();
    // A template of the wizard's module (or of `module` when given) by
    // resource name; null and size 0 when there is none. The bytes stay
    // valid while the module is loaded.
    virtual LPCSTR LoadTemplate(LPCSTR name, DWORD& size, HINSTANCE module = nullptr);
    // Byte-for-byte copy.
    virtual void CopyTemplate(LPCSTR data, DWORD size, OutputStream* out);
    // Macro expansion: "$$name$$" is replaced by the dictionary's value and
    // a line beginning "$$//" is dropped. A name the dictionary lacks, or a
    // "$$" without its closing mark, throws kvwizard::TemplateError.
    virtual void ProcessTemplate(LPCSTR data, DWORD size, OutputStream* out);
    virtual void PostProcessTemplate(LPCSTR name); // hook, empty
    virtual void ConfigureProject(IBuildProject* project);

    CWizardDictionary m_Dictionary;

    // Set by the host when it loads the wizard's module: where LoadTemplate
    // looks by default.
    HINSTANCE m_hWizardModule = nullptr;
};

// Called by a wizard module while it loads: the host takes this object as
// the module's wizard. The object must outlive the registration (a static
// object of the module; its destruction ends the registration).
void RegisterWizard(CHostWizard* wizard);
// Number of the wizard's own step dialogs; called from InitWizard.
void SetStepCount(int count);

// A module's library entry as the platform runs it: attach when the module is
// loaded, detach when it is unloaded. Expands to a static object in the
// module, so it must appear once, in one source file of the module.
#define KV_WIZARD_LIBRARY_ENTRY(entry)                                                             \
    namespace {                                                                                    \
    struct KvWizardLibraryEntry {                                                                  \
        KvWizardLibraryEntry() { entry(KvModuleFromAddress(this), DLL_PROCESS_ATTACH, nullptr); }  \
        ~KvWizardLibraryEntry() { entry(KvModuleFromAddress(this), DLL_PROCESS_DETACH, nullptr); } \
    } kvWizardLibraryEntry;                                                                        \
    }
