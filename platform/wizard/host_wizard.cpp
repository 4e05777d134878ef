// The wizard base class: what a wizard does not override.
#include "wizard/host_wizard.h"
#include "wizard/template_expansion.h"
#include "wizard_registry.h"
#include "template_resources.h"

void OutputStream::WriteLine(const char* line) {
    // Writes the line without its terminator, then a single "\n"; no "\r" is added.
    WriteBlock(line, DWORD(std::char_traits<char>::length(line)));
    WriteBlock("\n", 1);
}

CHostWizard::CHostWizard() = default;

CHostWizard::~CHostWizard() {
    // Removes this wizard from kvwizard's bookkeeping as it is destroyed.
    kvwizard::forgetWizard(this);
}

void CHostWizard::GetPlatforms(std::vector<std::string>&) {}

CWizardStep* CHostWizard::NextStep(CWizardStep*) {
    return nullptr;
}

CWizardStep* CHostWizard::BackStep(CWizardStep*) {
    return nullptr;
}

void CHostWizard::InitWizard() {}

void CHostWizard::ExitWizard() {}

LPCSTR CHostWizard::LoadTemplate(LPCSTR name, DWORD& size, HINSTANCE module) {
    // A null module falls back to the wizard's own module, m_hWizardModule.
    return kvwizard::loadTemplateResource(module ? module : m_hWizardModule, name, size);
}

void CHostWizard::CopyTemplate(LPCSTR data, DWORD size, OutputStream* out) {
    // A null stream or a zero size writes nothing; the data is copied verbatim, without expansion.
    if (out && size) out->WriteBlock(data, size);
}

void CHostWizard::ProcessTemplate(LPCSTR data, DWORD size, OutputStream* out) {
    // The host names the template when it reports an error.
    std::string text = kvwizard::expandTemplate(std::string_view(data, size), m_Dictionary, {});
    // The template is expanded against m_Dictionary; an empty result writes nothing.
    if (out && !text.empty()) out->WriteBlock(text.data(), DWORD(text.size()));
}

void CHostWizard::PostProcessTemplate(LPCSTR) {}

void CHostWizard::ConfigureProject(IBuildProject*) {}
