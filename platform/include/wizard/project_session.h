// One run of a wizard: from the project name to the written project.
//
//   ProjectSession session(wizard, "Sievecraft");
//   std::string text = session.start("Scanner");     // InitWizard, NextStep, CONFIRM.INF
//   ... show text, ask the user ...
//   session.create("/path/to/Scanner");              // files, ConfigureProject, build files
//
// ExitWizard runs when the session ends, whether or not a project was made.
#pragma once
#include "wizard/host_wizard.h"
#include "wizard/project_model.h"

#include <filesystem>
#include <string>

namespace kvwizard {

// Throws UsageError unless `target` is absent or an empty folder (a symbolic
// link is refused too); returns whether it exists.
bool checkProjectTarget(const std::filesystem::path& target);

class ProjectSession {
public:
    ProjectSession(CHostWizard& wizard, std::string wizardName);
    ~ProjectSession();
    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    // Checks the name (UsageError), fills the host's dictionary entries,
    // runs InitWizard and NextStep and returns the expanded confirmation text.
    std::string start(const std::string& projectName);

    // Expands the file list and every template it names (TemplateError on a
    // broken one, before anything is written), writes the files into
    // `target` (which must not exist or be empty: UsageError), hands the
    // project to ConfigureProject and writes its description and CMake build.
    // Returns the project as configured.
    const ProjectModel& create(const std::filesystem::path& target);

    // Runs ExitWizard now rather than at destruction.
    void finish();

private:
    CHostWizard& m_wizard;
    std::string m_wizardName;
    std::string m_projectName;
    bool m_started = false;
    bool m_finished = false;
    std::shared_ptr<ProjectModel> m_project;
};

} // namespace kvwizard
