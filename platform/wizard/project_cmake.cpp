// The CMake build of a generated project. It builds the project on Linux
// against the installed SDK and carries out what the configurations' settings
// mean here (see linux_mapping.cpp); the rest stays in the description.
#include "linux_mapping.h"
#include "project_writer.h"
#include "wizard/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace kvwizard {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool hasExtension(const std::string& path, const std::string& extension) {
    const std::string lowerPath = asciiLower(path);
    return lowerPath.size() > extension.size() &&
           lowerPath.compare(lowerPath.size() - extension.size(), extension.size(), extension) == 0;
}

// A CMake target name made from the project name (letters, digits, '_').
std::string targetName(const std::string& project) {
    std::string name;
    for (unsigned char c : project)
        name += (c < 0x80 && (std::isalnum(c) || c == '_')) ? char(c) : '_';
    return name;
}

bool builtFromSource(const ProjectFile& f) {
    return f.inProject && !f.excludedFromBuild && !f.templateFile && !f.helpFile && !f.binary;
}

void append(std::vector<std::string>& items, const std::string& item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

// What one configuration asks of the Linux build.
struct LinuxConfiguration {
    std::vector<std::string> defines, resourceDefines, libraries;
    std::string outputName, moduleDefinition;
};

LinuxConfiguration interpret(const ConfigurationModel& c) {
    LinuxConfiguration result;
    for (const ToolSettings& t : c.tools) {
        for (const std::string& s : t.switches) {
            SwitchEffect e = interpretSwitch(t.tool, s);
            switch (e.effect) {
            case Effect::Define:
                append(result.defines, e.value);
                break;
            case Effect::ResourceDefine:
                append(result.resourceDefines, e.value);
                break;
            case Effect::LinkLibrary:
                append(result.libraries, e.value);
                break;
            case Effect::OutputName:
                result.outputName = e.value;
                break;
            case Effect::ModuleDefinition:
                result.moduleDefinition = e.value;
                break;
            case Effect::Ignored:
                break;
            }
        }
    }
    return result;
}

std::string list(const std::vector<std::string>& items, const std::string& indent) {
    std::string out;
    for (const std::string& item : items)
        out += "\n" + indent + quoted(item);
    return out;
}

void writeConfiguration(std::string& out, const ProjectModel& project, const ConfigurationModel& c,
                        const std::string& target) {
    const std::string in = "    ";
    LinuxConfiguration linux = interpret(c);
    out += in + "# Configuration " + quoted(c.name) + "\n";
    if (!linux.defines.empty())
        out += in + "target_compile_definitions(" + target + " PRIVATE" +
               list(linux.defines, in + "    ") + ")\n";
    if (!linux.libraries.empty())
        out += in + "kelvane_project_link(" + target + list(linux.libraries, in + "    ") + ")\n";

    std::string output = linux.outputName;
    if (output.empty()) output = project.name + (project.kind == ProjectKind::Library ? ".so" : "");
    size_t dot = output.rfind('.');
    std::string stem = dot == std::string::npos ? output : output.substr(0, dot);
    std::string suffix = dot == std::string::npos ? "" : output.substr(dot);
    if (project.kind == ProjectKind::Application && suffix == ".exe") suffix.clear();
    out += in + "set_target_properties(" + target + " PROPERTIES OUTPUT_NAME " + quoted(stem) +
           " PREFIX \"\" SUFFIX " + quoted(suffix) + ")\n";
    if (!linux.moduleDefinition.empty())
        out += in + "kelvane_module_definition(" + target + " " + quoted(linux.moduleDefinition) +
               ")\n";
    for (const ProjectFile& f : project.files)
        if (builtFromSource(f) && hasExtension(f.path, ".rc"))
            out += in + "kelvane_resource_script(" + target + " " + quoted(f.path) +
                   list(linux.resourceDefines, in + "    ") + ")\n";
    for (const CustomBuildStep& step : c.customBuildSteps) {
        out += in + "kelvane_custom_build_step(" + target + "\n" + in + "    OUTPUT \"" +
               cmakePath(step.output, target) + "\"\n" + in + "    DESCRIPTION " +
               quoted(step.description) + "\n" + in + "    COMMANDS";
        size_t start = 0;
        while (start <= step.command.size()) {
            size_t end = step.command.find('\n', start);
            if (end == std::string::npos) end = step.command.size();
            std::string line = shellCommand(step.command.substr(start, end - start), target);
            if (!line.empty()) out += "\n" + in + "        \"" + line + "\"";
            start = end + 1;
        }
        out += ")\n";
    }
}

} // namespace

std::string projectCMake(const ProjectModel& project) {
    const std::string target = targetName(project.name);
    const bool library = project.kind == ProjectKind::Library;
    std::string out;
    out += "# CMake build of the project " + quoted(project.name) + ", written by the wizard host";
    out += project.wizardName.empty() ? "" : " for " + project.wizardName;
    out += ".\n# " + descriptionFileName(project) +
           " records every build setting as the wizard left it; this file carries\n"
           "# out those that mean something on Linux. Build types Debug and Release select\n"
           "# the configuration whose name contains \"Debug\" and the other one.\n";
    out += "cmake_minimum_required(VERSION 3.25)\n";
    out += "project(" + target + " LANGUAGES C CXX)\n";
    out += "set(CMAKE_CXX_STANDARD 20)\nset(CMAKE_CXX_STANDARD_REQUIRED ON)\n";
    out += "if(NOT CMAKE_BUILD_TYPE)\n    set(CMAKE_BUILD_TYPE Debug)\nendif()\n";
    out += "find_package(Kelvane REQUIRED)\ninclude(\"${Kelvane_DIR}/KelvaneProject.cmake\")\n\n";

    std::vector<std::string> sources;
    for (const ProjectFile& f : project.files)
        if (builtFromSource(f) && (hasExtension(f.path, ".cpp") || hasExtension(f.path, ".c") ||
                                   hasExtension(f.path, ".cxx") || hasExtension(f.path, ".h")))
            sources.push_back(f.path);
    out += std::string(library ? "kelvane_project_module(" : "kelvane_project_program(") + target +
           list(sources, "    ") + ")\n\n";

    const ConfigurationModel* debug = nullptr;
    const ConfigurationModel* other = nullptr;
    for (const ConfigurationModel& c : project.configurations) {
        if (c.isDebug() && !debug) debug = &c;
        if (!c.isDebug() && !other) other = &c;
    }
    if (debug && other) {
        out += "if(CMAKE_BUILD_TYPE STREQUAL \"Debug\")\n";
        writeConfiguration(out, project, *debug, target);
        out += "else()\n";
        writeConfiguration(out, project, *other, target);
        out += "endif()\n";
    } else if (debug || other) {
        writeConfiguration(out, project, debug ? *debug : *other, target);
    }
    return out;
}

} // namespace kvwizard
