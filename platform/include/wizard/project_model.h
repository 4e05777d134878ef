// The new project as the host builds it: its files and build configurations.
// The build automation objects a wizard sees are views onto this model.
#pragma once
#include "wizard/build_automation.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvwizard {

enum class ProjectKind { Application, Library };

struct ProjectFile {
    std::string path;               // relative to the project folder, '/' separated
    std::string templateName;       // the template it was made from
    bool binary = false;            // "=": copied byte for byte
    bool inProject = true;          // "-" clears it
    bool excludedFromBuild = false; // "!", and "#"
    bool helpFile = false;          // "?"
    bool resourceFile = false;      // ":"
    bool templateFile = false;      // "#"
    bool fromHost = false;          // "*": loaded from the host's templates
};

struct CustomBuildStep {
    std::string command; // lines joined by '\n'
    std::string output;
    std::string description;
};

struct ToolSettings {
    std::string tool;                  // "cl.exe", "rc.exe", "link.exe"
    std::vector<std::string> switches; // one switch with its argument each
};

struct ConfigurationModel {
    std::string name; // exactly one of a project's two names contains "Debug"
    std::vector<ToolSettings> tools;
    std::vector<CustomBuildStep> customBuildSteps;

    bool isDebug() const { return name.find("Debug") != std::string::npos; }
    // The tool's switches (created empty for a tool not seen before).
    std::vector<std::string>& switchesOf(const std::string& tool);
    const std::vector<std::string>* findSwitches(const std::string& tool) const;
};

struct ProjectModel {
    std::string name;
    std::string wizardName;
    ProjectKind kind = ProjectKind::Application;
    std::vector<std::string> directories;
    std::vector<ProjectFile> files;
    std::vector<ConfigurationModel> configurations;
};

// A new project's "Win32 Debug" and "Win32 Release" configurations with the
// compiler, resource compiler and linker switches a new project of that kind
// starts with.
std::vector<ConfigurationModel> defaultConfigurations(ProjectKind kind);

// Splits a settings text into switches: blanks separate them, text in double
// quotes stays together, and "/D", "/I", "/d", "/l" (and their '-' forms)
// take the next word as their argument ("/D \"_MBCS\"" is one switch).
std::vector<std::string> splitSwitches(const std::string& settings);

// The automation object of a project (one reference, the caller's).
IBuildProject* createBuildProject(std::shared_ptr<ProjectModel> project);

} // namespace kvwizard
