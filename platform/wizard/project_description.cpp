// The project description "<name>.kvproj": a JSON record of the generated
// files and of every configuration's tool settings and custom build steps in
// the order the wizard left them, each with what it means in the Linux build.
#include "linux_mapping.h"
#include "project_writer.h"

#include <cstdio>

namespace kvwizard {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

const char* boolean(bool value) {
    return value ? "true" : "false";
}

// Appends items separated by ",\n".
template <class List, class Writer> void list(std::string& out, const List& items, Writer write) {
    // The writer appends the item itself; list then adds ",\n" after every item but the last and
    // "\n" after the last. An empty list adds nothing.
    for (size_t i = 0; i < items.size(); ++i) {
        write(items[i]);
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
}

void describeFile(std::string& out, const ProjectFile& f) {
    out += "    {\"path\": " + quoted(f.path) + ", \"template\": " + quoted(f.templateName) +
           ", \"binary\": " + boolean(f.binary) + ", \"inProject\": " + boolean(f.inProject) +
           ", \"excludedFromBuild\": " + boolean(f.excludedFromBuild) +
           ", \"helpFile\": " + boolean(f.helpFile) +
           ", \"resourceFile\": " + boolean(f.resourceFile) +
           ", \"templateFile\": " + boolean(f.templateFile) + "}";
}

void describeConfiguration(std::string& out, const ConfigurationModel& c) {
    out += "    {\n      \"name\": " + quoted(c.name) +
           ",\n      \"debug\": " + boolean(c.isDebug()) + ",\n      \"tools\": [\n";
    // Tools and switches keep their stored order. Each switch goes through interpretSwitch again,
    // so its "ignored" and "linux" fields agree with what the CMake writer does with it.
    list(out, c.tools, [&](const ToolSettings& t) {
        out += "        {\"tool\": " + quoted(t.tool) + ", \"settings\": [\n";
        list(out, t.switches, [&](const std::string& s) {
            SwitchEffect e = interpretSwitch(t.tool, s);
            out += "          {\"setting\": " + quoted(s) +
                   ", \"ignored\": " + boolean(e.effect == Effect::Ignored) +
                   ", \"linux\": " + quoted(e.note) + "}";
        });
        out += "        ]}";
    });
    out += "      ],\n      \"customBuildSteps\": [\n";
    // Custom build steps are never marked ignored: the CMake writer turns the steps of the
    // configurations it writes into kelvane_custom_build_step calls.
    list(out, c.customBuildSteps, [&](const CustomBuildStep& s) {
        out += "        {\"command\": " + quoted(s.command) + ", \"output\": " + quoted(s.output) +
               ", \"description\": " + quoted(s.description) +
               ", \"ignored\": false, \"linux\": \"runs after every build, as a POSIX shell "
               "command per line\"}";
    });
    out += "      ]\n    }";
}

} // namespace

std::string descriptionFileName(const ProjectModel& project) {
    return project.name + ".kvproj";
}

std::vector<std::string> reservedFileNames(const ProjectModel& project) {
    // The session puts these names into its set of destinations first, so a template that targets
    // one of them fails before anything is written.
    return {descriptionFileName(project), "CMakeLists.txt"};
}

std::string describeProject(const ProjectModel& project) {
    // The format tag comes first, and the fields follow in a fixed order.
    std::string out = "{\n  \"format\": \"kelvane-project 1\",\n";
    out += "  \"name\": " + quoted(project.name) + ",\n";
    out += "  \"wizard\": " + quoted(project.wizardName) + ",\n";
    out += std::string("  \"kind\": ") +
           (project.kind == ProjectKind::Library ? "\"library\"" : "\"application\"") + ",\n";
    out += "  \"note\": " +
           quoted("Settings are kept exactly as the wizard left them. CMakeLists.txt builds the "
                  "project on Linux from the ones whose \"ignored\" is false; the others have no "
                  "meaning there and are ignored by the build.") +
           ",\n";
    out += "  \"directories\": [";
    // Directories are written on one line, separated by ", ".
    for (size_t i = 0; i < project.directories.size(); ++i)
        out += (i ? ", " : "") + quoted(project.directories[i]);
    out += "],\n  \"files\": [\n";
    list(out, project.files, [&](const ProjectFile& f) { describeFile(out, f); });
    out += "  ],\n  \"configurations\": [\n";
    list(out, project.configurations,
         [&](const ConfigurationModel& c) { describeConfiguration(out, c); });
    out += "  ]\n}\n";
    return out;
}

} // namespace kvwizard
