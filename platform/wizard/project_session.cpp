// One run of a wizard. Everything is expanded in memory first, so a broken
// template or file list is reported before a single file exists; a failure
// while writing removes what this run wrote (the folder was empty before).
#include "wizard/project_session.h"
#include "wizard/errors.h"
#include "wizard/template_expansion.h"
#include "project_writer.h"
#include "wizard_registry.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace kvwizard {
namespace {

namespace fs = std::filesystem;

// Gathers a template's rendered output in memory, so nothing reaches the disk until every file has
// expanded.
class StringOutput : public OutputStream {
public:
    void WriteBlock(const char* data, DWORD size) override { text.append(data, size); }
    std::string text;
};

// The host's own module: where "*" templates come from.
HMODULE hostModule() {
    // The address of this static lies inside the host's own module, so a lookup by address yields
    // that module.
    static int anchor;
    return KvModuleFromAddress(&anchor);
}

std::string loadAndRender(CHostWizard& wizard, const std::string& name, bool binary,
                          HINSTANCE module) {
    DWORD size = 0;
    LPCSTR data = wizard.LoadTemplate(name.c_str(), size, module);
    // A null module means the wizard's own templates; any other means the host's. The message
    // names which one lacked the template.
    if (!data)
        throw TemplateError("template \"" + name + "\" is missing from the " +
                            (module ? std::string("host's templates") : "wizard module"));
    StringOutput out;
    // Template errors are rethrown with the template's name put in front. PostProcessTemplate runs
    // only after a successful render.
    try {
        if (binary)
            wizard.CopyTemplate(data, size, &out);
        else
            wizard.ProcessTemplate(data, size, &out);
    } catch (const TemplateError& e) {
        throw TemplateError("template \"" + name + "\", " + e.what());
    }
    wizard.PostProcessTemplate(name.c_str());
    return std::move(out.text);
}

// A folder that cannot be read counts as not empty.
bool isEmptyFolder(const fs::path& path) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    return !ec && it == fs::directory_iterator();
}

} // namespace

bool checkProjectTarget(const fs::path& target) {
    std::error_code ec;
    // Returns false when the path does not exist. symlink_status is used so that a link is
    // rejected itself, because is_directory below follows links.
    if (!fs::exists(fs::symlink_status(target, ec))) return false;
    if (fs::is_symlink(fs::symlink_status(target, ec)))
        throw UsageError("target \"" + target.string() + "\" is a symbolic link");
    if (!fs::is_directory(target, ec))
        throw UsageError("target \"" + target.string() + "\" exists and is not a folder");
    if (!isEmptyFolder(target))
        throw UsageError("target folder \"" + target.string() +
                         "\" is not empty: give a new or empty folder");
    return true;
}

namespace {

// A file that cannot be written is a problem of the target folder (its
// permissions, a full disk), reported as such with the system's reason.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // errno is cleared so that a value left over from earlier calls is not reported. The stream is
    // closed before the check, so a failure while flushing also counts.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        const int code = errno;
        throw UsageError("cannot write \"" + path.string() +
                         "\": " + (code ? std::strerror(code) : "write failed"));
    }
}

// Removes what a failed run put into the (formerly empty or absent) target.
void undoWrite(const fs::path& target, bool existed) {
    std::error_code ec;
    // A target that did not exist before is removed whole. Otherwise only its entries go, leaving
    // the folder as it was. Errors during removal are ignored.
    if (!existed) {
        fs::remove_all(target, ec);
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(target, ec))
        fs::remove_all(entry.path(), ec);
}

} // namespace

ProjectSession::ProjectSession(CHostWizard& wizard, std::string wizardName)
    : m_wizard(wizard), m_wizardName(std::move(wizardName)) {}

ProjectSession::~ProjectSession() {
    // Makes sure a started run gets ExitWizard even when the object is dropped after a failure.
    finish();
}

std::string ProjectSession::start(const std::string& projectName) {
    if (m_started) throw UsageError("this wizard run has already started");
    checkProjectName(projectName);
    m_projectName = projectName;
    // m_started is set before InitWizard, so if any later check throws, finish still calls
    // ExitWizard.
    m_started = true;
    resetStepCount();
    m_wizard.InitWizard();
    if (stepCount() > 0)
        throw TemplateError("wizard \"" + m_wizardName + "\" asks for " +
                            std::to_string(stepCount()) +
                            " step dialogs; this host runs wizards without steps");
    fillProjectNameEntries(m_wizard.m_Dictionary, projectName);
    if (m_wizard.NextStep(nullptr) != nullptr)
        throw TemplateError("wizard \"" + m_wizardName +
                            "\" offers a step dialog; this host runs wizards without steps");
    return loadAndRender(m_wizard, "CONFIRM.INF", false, nullptr);
}

const ProjectModel& ProjectSession::create(const fs::path& target) {
    if (!m_started || m_finished) throw UsageError("start the wizard run before creating");
    if (m_project) throw UsageError("this wizard run has already created its project");

    auto project = std::make_shared<ProjectModel>();
    project->name = m_projectName;
    project->wizardName = m_wizardName;
    std::string dll;
    // The project is a library only when PROJTYPE_DLL is defined with a value that is neither
    // empty nor "0".
    project->kind = m_wizard.m_Dictionary.Lookup("PROJTYPE_DLL", dll) && !dll.empty() && dll != "0"
                        ? ProjectKind::Library
                        : ProjectKind::Application;

    // Expand everything before touching the disk.
    std::vector<std::string> contents;
    const std::vector<std::string> reserved = reservedFileNames(*project);
    std::set<std::string> destinations(reserved.begin(), reserved.end());
    for (const FileListEntry& entry :
         parseFileList(loadAndRender(m_wizard, "NEWPROJ.INF", false, nullptr))) {
        if (entry.isDirectory) {
            project->directories.push_back(entry.file.path);
            continue;
        }
        // A second entry for the same path, or one that uses a reserved name, fails here, while
        // the disk is still untouched.
        if (!destinations.insert(entry.file.path).second)
            throw TemplateError("NEWPROJ.INF writes \"" + entry.file.path +
                                "\" twice, or over a file the host writes");
        // contents[i] belongs to files[i]; directory entries add to neither list, which keeps the
        // two aligned for the write loop below.
        contents.push_back(loadAndRender(m_wizard, entry.file.templateName, entry.file.binary,
                                         entry.file.fromHost ? hostModule() : nullptr));
        project->files.push_back(entry.file);
    }
    project->configurations = defaultConfigurations(project->kind);

    // The target is checked only after every template has expanded. existed tells undoWrite
    // whether to keep the folder itself.
    bool existed = checkProjectTarget(target);
    try {
        fs::create_directories(target);
        for (const std::string& dir : project->directories)
            fs::create_directories(target / dir);
        for (size_t i = 0; i < project->files.size(); ++i)
            writeFile(target / project->files[i].path, contents[i]);

        // The deleter calls Release on every path out of this block, including when
        // ConfigureProject throws.
        std::unique_ptr<IBuildProject, void (*)(IBuildProject*)> automation(
            createBuildProject(project), [](IBuildProject* p) { p->Release(); });
        m_wizard.ConfigureProject(automation.get());

        // These two files are written after ConfigureProject has run on the automation object made
        // from the same project.
        writeFile(target / descriptionFileName(*project), describeProject(*project));
        writeFile(target / "CMakeLists.txt", projectCMake(*project));
    } catch (const fs::filesystem_error& e) {
        undoWrite(target, existed);
        throw UsageError("cannot write the project into \"" + target.string() +
                         "\": " + e.code().message());
    } catch (...) {
        undoWrite(target, existed);
        throw;
    }
    // m_project is set only on success, so a failed create does not trip the "already created"
    // check on a later call.
    m_project = project;
    return *m_project;
}

void ProjectSession::finish() {
    // Calls before start, and every call after the first, do nothing, so ExitWizard runs at most
    // once.
    if (!m_started || m_finished) return;
    m_finished = true;
    m_wizard.ExitWizard();
}

} // namespace kvwizard
