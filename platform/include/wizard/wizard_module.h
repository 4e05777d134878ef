// Loading a wizard module (".awx") and finding the installed ones.
#pragma once
#include "wizard/host_wizard.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kvwizard {

class WizardModule {
public:
    // Loads the module; it must register exactly one wizard while loading.
    // Throws TemplateError with the reason when it cannot be used.
    static std::unique_ptr<WizardModule> load(const std::filesystem::path& path);
    ~WizardModule();
    WizardModule(const WizardModule&) = delete;
    WizardModule& operator=(const WizardModule&) = delete;

    CHostWizard& wizard() const { return *m_wizard; }
    // The wizard's name: the module's file name without ".awx".
    const std::string& name() const { return m_name; }
    const std::filesystem::path& path() const { return m_path; }

private:
    WizardModule() = default;
    HMODULE m_module = nullptr;
    CHostWizard* m_wizard = nullptr;
    std::string m_name;
    std::filesystem::path m_path;
};

// Wizard modules ("*.awx") in the given folders, the first folder's first
// for a name that occurs twice; sorted by name. Missing folders are skipped.
std::vector<std::filesystem::path>
findWizardModules(const std::vector<std::filesystem::path>& folders);

} // namespace kvwizard
