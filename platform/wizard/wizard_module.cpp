// Loading wizard modules and finding the installed ones.
#include "wizard/wizard_module.h"
#include "wizard/errors.h"
#include "wizard_registry.h"

#include <map>

namespace kvwizard {

namespace fs = std::filesystem;

// Each failed step throws TemplateError; once LoadLibraryA has succeeded, the unique_ptr's
// destructor frees the library on a later throw.
std::unique_ptr<WizardModule> WizardModule::load(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw TemplateError("wizard module \"" + path.string() + "\" does not exist");
    std::unique_ptr<WizardModule> module(new WizardModule);
    // The registry is filled while the module loads, so the lookup below can only happen after
    // LoadLibraryA. The same absolute path is used for the load and the lookup.
    module->m_path = fs::absolute(path, ec);
    module->m_name = path.stem().string();
    module->m_module = LoadLibraryA(module->m_path.c_str());
    if (!module->m_module)
        throw TemplateError("cannot load wizard module \"" + path.string() + "\"");
    module->m_wizard = registeredWizard(module->m_path);
    if (!module->m_wizard)
        throw TemplateError("module \"" + path.string() + "\" registered no wizard");
    module->m_wizard->m_hWizardModule = module->m_module;
    return module;
}

WizardModule::~WizardModule() {
    if (m_module) FreeLibrary(m_module);
}

// Folders that cannot be read are skipped. Modules are keyed by file stem and emplace keeps the
// first, so an earlier folder wins a duplicate name, and the result comes sorted by stem.
std::vector<fs::path> findWizardModules(const std::vector<fs::path>& folders) {
    std::map<std::string, fs::path> byName;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".awx" || !it->is_regular_file(ec)) continue;
            byName.emplace(file.stem().string(), file);
        }
    }
    std::vector<fs::path> modules;
    for (auto& [name, file] : byName)
        modules.push_back(file);
    return modules;
}

} // namespace kvwizard
