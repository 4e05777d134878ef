// The files the host writes beside the generated ones: the project
// description (every configuration's settings as the wizard left them) and
// the CMake build that builds the project on Linux against the installed SDK.
#pragma once
#include "wizard/project_model.h"

#include <string>
#include <vector>

namespace kvwizard {
std::string descriptionFileName(const ProjectModel& project); // "<name>.kvproj"
// Names a template may not use because the host writes them.
std::vector<std::string> reservedFileNames(const ProjectModel& project);
std::string describeProject(const ProjectModel& project); // JSON text
std::string projectCMake(const ProjectModel& project);
} // namespace kvwizard
