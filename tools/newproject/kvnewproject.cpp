// kvnewproject: creates a new project with an installed wizard.
//
//   kvnewproject --list
//   kvnewproject WIZARD NAME [--target FOLDER] [--yes]
//
// WIZARD is a wizard's name ("Sievecraft") or the path of its ".awx" module.
// The project goes into FOLDER (default: ./NAME), which must be new or empty.
// The wizard's confirmation text is shown and the user asked to go on;
// --yes answers for scripts. --wizard-dir FOLDER adds a folder to search
// before the SDK's module folder and the build tree.
#include "wizard/errors.h"
#include "wizard/project_session.h"
#include "wizard/template_expansion.h"
#include "wizard/wizard_module.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: kvnewproject --list [--wizard-dir FOLDER]...\n"
    "       kvnewproject WIZARD NAME [--target FOLDER] [--yes] [--wizard-dir FOLDER]...\n";

struct Options {
    bool list = false;
    bool yes = false;
    std::vector<std::string> positional;
    std::string target;
    std::vector<fs::path> wizardDirs;
};

// The folder of this program, for the SDK's module folder beside it.
fs::path programFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

// Searched in order: --wizard-dir folders, the installed SDK's module folder
// (<prefix>/bin/../<libdir>/kelvane) and the build tree's lib folder.
std::vector<fs::path> wizardFolders(const Options& options) {
    std::vector<fs::path> folders = options.wizardDirs;
    folders.push_back(programFolder() / ".." / KV_MODULE_DIR);
    folders.push_back(programFolder() / ".." / "lib");
    return folders;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--list") {
            options.list = true;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--target") {
            if (!value(options.target)) return false;
        } else if (arg == "--wizard-dir") {
            std::string dir;
            if (!value(dir)) return false;
            options.wizardDirs.push_back(dir);
        } else if (arg == "--help" || arg == "-h") {
            return false;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::cerr << "kvnewproject: unknown option " << arg << "\n";
            return false;
        } else {
            options.positional.push_back(arg);
        }
    }
    return options.list ? options.positional.empty() : options.positional.size() == 2;
}

fs::path findWizard(const std::string& wizard, const std::vector<fs::path>& folders) {
    if (wizard.find('/') != std::string::npos || fs::path(wizard).extension() == ".awx")
        return wizard;
    for (const fs::path& module : kvwizard::findWizardModules(folders))
        if (module.stem() == wizard) return module;
    throw kvwizard::UsageError("no wizard named \"" + wizard + "\" (see kvnewproject --list)");
}

int listWizards(const std::vector<fs::path>& folders) {
    std::vector<fs::path> modules = kvwizard::findWizardModules(folders);
    if (modules.empty()) {
        std::cout << "No wizards installed.\n";
        return 0;
    }
    for (const fs::path& module : modules)
        std::cout << module.stem().string() << "\t" << module.string() << "\n";
    return 0;
}

bool confirmed() {
    std::cout << "Create the project? [y/N] " << std::flush;
    std::string answer;
    const bool read = static_cast<bool>(std::getline(std::cin, answer));
    // A terminal echoed the answer and its newline; a pipe did not.
    if (!isatty(STDIN_FILENO)) std::cout << "\n";
    if (!read) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int createProject(const Options& options) {
    const std::string& name = options.positional[1];
    kvwizard::checkProjectName(name);
    fs::path target = options.target.empty() ? fs::path(name) : fs::path(options.target);
    kvwizard::checkProjectTarget(target);

    auto module =
        kvwizard::WizardModule::load(findWizard(options.positional[0], wizardFolders(options)));
    kvwizard::ProjectSession session(module->wizard(), module->name());
    std::cout << session.start(name);
    if (!options.yes && !confirmed()) {
        std::cout << "Nothing written.\n";
        return 1;
    }
    const kvwizard::ProjectModel& project = session.create(target);
    session.finish();
    std::cout << "Created " << project.name << " in " << target.string() << ":\n";
    for (const kvwizard::ProjectFile& file : project.files)
        std::cout << "  " << file.path << "\n";
    std::cout << "  " << project.name << ".kvproj\n  CMakeLists.txt\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        return options.list ? listWizards(wizardFolders(options)) : createProject(options);
    } catch (const kvwizard::UsageError& e) {
        std::cerr << "kvnewproject: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kvnewproject: " << e.what() << "\n";
        return 1;
    }
}
