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

// Makes a CMake quoted argument by putting a backslash before each '"', '\' and '$', so the text
// is taken literally and a "${X}" inside a name is not expanded; for example a"b becomes "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Only the path is lowered, so callers must pass the extension in lower case. The path must be
// longer than the extension, so a file named just ".rc" does not count.
bool hasExtension(const std::string& path, const std::string& extension) {
    const std::string lowerPath = asciiLower(path);
    return lowerPath.size() > extension.size() &&
           lowerPath.compare(lowerPath.size() - extension.size(), extension.size(), extension) == 0;
}

// A CMake target name made from the project name (letters, digits, '_').
std::string targetName(const std::string& project) {
    std::string name;
    // Each byte that is not an ASCII letter, digit or '_' becomes one '_'. So "My-App 2" gives
    // "My_App_2", and a two-byte UTF-8 letter gives "__".
    for (unsigned char c : project)
        name += (c < 0x80 && (std::isalnum(c) || c == '_')) ? char(c) : '_';
    return name;
}

bool builtFromSource(const ProjectFile& f) {
    // A file reaches the compiler or the resource compiler only when it is in the project and is
    // none of excluded, template, help or binary.
    return f.inProject && !f.excludedFromBuild && !f.templateFile && !f.helpFile && !f.binary;
}

void append(std::vector<std::string>& items, const std::string& item) {
    // Keeps the first-seen order and drops repeats, so a define given twice in one configuration
    // is written only once.
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

// What one configuration asks of the Linux build.
struct LinuxConfiguration {
    std::vector<std::string> defines, resourceDefines, libraries;
    std::string outputName, moduleDefinition;
};

// Runs every switch of every tool through interpretSwitch. Defines, resource defines and libraries
// accumulate without duplicates, while a later output name or module definition replaces an
// earlier one.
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

// Puts each item after a newline and the indent, so the result can follow a command name directly:
// "kelvane_project_link(T" plus the list gives one item per line.
std::string list(const std::vector<std::string>& items, const std::string& indent) {
    std::string out;
    for (const std::string& item : items)
        out += "\n" + indent + item;
    return out;
}

std::vector<std::string> quotedAll(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const std::string& item : items)
        out.push_back(quoted(item));
    return out;
}

// Which build configurations a setting applies to. Both configurations'
// settings go into one CMake build: a multi-configuration generator (Ninja
// Multi-Config, Xcode) builds every configuration from it, so each setting
// that belongs to one of them is chosen per configuration when building,
// never once when configuring.
enum class Scope { Both, Debug, Other };

const char* scopeWord(Scope scope) {
    // Callers pass only Debug or Other here; Scope::Both never takes a CONFIGURATION word.
    return scope == Scope::Debug ? "Debug" : "Other";
}

// A quoted compile definition that applies in the scope only.
std::string scopedDefine(const std::string& define, Scope scope) {
    std::string text = quoted(define);
    if (scope == Scope::Both) return text;
    std::string inner;
    // Strips the surrounding quotes, then replaces the characters that would end or split a
    // generator expression. For example, A=1,2 in the Debug scope becomes
    // "$<$<CONFIG:Debug>:A=1$<COMMA>2>".
    for (char c : text.substr(1, text.size() - 2)) {
        if (c == '>')
            inner += "$<ANGLE-R>";
        else if (c == ',')
            inner += "$<COMMA>";
        else if (c == ';')
            inner += "$<SEMICOLON>";
        else
            inner += c;
    }
    const std::string condition =
        scope == Scope::Debug ? "$<CONFIG:Debug>" : "$<NOT:$<CONFIG:Debug>>";
    return "\"$<" + condition + ":" + inner + ">\"";
}

struct Split {
    std::vector<std::string> both, debug, other;
};

// Items found in both lists go to both, in debug order; the rest stay with the list they came
// from. For example, debug {WIN32,_DEBUG} and other {WIN32,NDEBUG} give both {WIN32}, debug
// {_DEBUG} and other {NDEBUG}.
Split split(const std::vector<std::string>& debug, const std::vector<std::string>& other) {
    Split result;
    for (const std::string& item : debug) {
        const bool shared = std::find(other.begin(), other.end(), item) != other.end();
        (shared ? result.both : result.debug).push_back(item);
    }
    for (const std::string& item : other)
        if (std::find(debug.begin(), debug.end(), item) == debug.end())
            result.other.push_back(item);
    return result;
}

std::string outputStem(const ProjectModel& project, const LinuxConfiguration& linux,
                       std::string* suffix) {
    // With no output name, a library defaults to "<name>.so" and an application to the bare name.
    // Text after the last dot is the suffix, so "Scanner.ax" gives stem "Scanner" and suffix
    // ".ax". An application's ".exe" is dropped, so "App.exe" gives "App" with no suffix.
    std::string output = linux.outputName;
    if (output.empty()) output = project.name + (project.kind == ProjectKind::Library ? ".so" : "");
    const size_t dot = output.rfind('.');
    *suffix = dot == std::string::npos ? "" : output.substr(dot);
    if (project.kind == ProjectKind::Application && *suffix == ".exe") suffix->clear();
    return dot == std::string::npos ? output : output.substr(0, dot);
}

void writeSteps(std::string& out, const ConfigurationModel& c, const std::string& target,
                Scope scope) {
    for (const CustomBuildStep& step : c.customBuildSteps) {
        out += "kelvane_custom_build_step(" + target;
        // With a scope, the step runs only in that build configuration; with Scope::Both it runs
        // in all of them.
        if (scope != Scope::Both) out += " CONFIGURATION " + std::string(scopeWord(scope));
        out += "\n    OUTPUT \"" + cmakePath(step.output, target) + "\"\n    DESCRIPTION " +
               quoted(step.description) + "\n    COMMANDS";
        size_t start = 0;
        // Splits the command at '\n' and translates each piece on its own. Because the loop runs
        // while start <= size, the piece after the last newline is handled too. Pieces that
        // translate to an empty string are left out.
        while (start <= step.command.size()) {
            size_t end = step.command.find('\n', start);
            if (end == std::string::npos) end = step.command.size();
            std::string line = shellCommand(step.command.substr(start, end - start), target);
            if (!line.empty()) out += "\n        \"" + line + "\"";
            start = end + 1;
        }
        out += ")\n";
    }
}

bool sameSteps(const ConfigurationModel& a, const ConfigurationModel& b) {
    // Steps match only when their counts are equal and, position by position, their command,
    // output and description are equal.
    if (a.customBuildSteps.size() != b.customBuildSteps.size()) return false;
    for (size_t i = 0; i < a.customBuildSteps.size(); ++i) {
        const CustomBuildStep& x = a.customBuildSteps[i];
        const CustomBuildStep& y = b.customBuildSteps[i];
        if (x.command != y.command || x.output != y.output || x.description != y.description)
            return false;
    }
    return true;
}

// Both configurations' settings; with one configuration, pass it twice.
void writeConfigurations(std::string& out, const ProjectModel& project,
                         const ConfigurationModel& debug, const ConfigurationModel& other,
                         const std::string& target) {
    const LinuxConfiguration d = interpret(debug), o = interpret(other);
    // Recognises the single-configuration case by object identity, as projectCMake passes the same
    // object twice. Two distinct configurations with equal contents are still written as two.
    const bool one = &debug == &other;
    if (one)
        out += "# Configuration " + quoted(debug.name) + "\n";
    else
        out += "# Configuration " + quoted(debug.name) +
               " where the build configuration is Debug, " + quoted(other.name) +
               " in every other one.\n";

    const Split defines = split(d.defines, o.defines);
    std::vector<std::string> defineItems;
    // Shared defines come first without a condition, then Debug-only and Other-only ones wrapped
    // in generator expressions, all in one target_compile_definitions call.
    for (const auto& [items, scope] :
         {std::pair{&defines.both, Scope::Both}, std::pair{&defines.debug, Scope::Debug},
          std::pair{&defines.other, Scope::Other}})
        for (const std::string& define : *items)
            defineItems.push_back(scopedDefine(define, scope));
    if (!defineItems.empty())
        out +=
            "target_compile_definitions(" + target + " PRIVATE" + list(defineItems, "    ") + ")\n";

    const Split libraries = split(d.libraries, o.libraries);
    // Shared libraries are linked in one call without CONFIGURATION; each configuration-only set
    // gets a call of its own.
    if (!libraries.both.empty())
        out += "kelvane_project_link(" + target + list(quotedAll(libraries.both), "    ") + ")\n";
    for (const auto& [items, scope] :
         {std::pair{&libraries.debug, Scope::Debug}, std::pair{&libraries.other, Scope::Other}})
        if (!items->empty())
            out += "kelvane_project_link(" + target + " CONFIGURATION " + scopeWord(scope) +
                   list(quotedAll(*items), "    ") + ")\n";

    std::string suffix, debugSuffix;
    // The other configuration supplies OUTPUT_NAME and the suffix for every build configuration.
    // The debug stem is added as OUTPUT_NAME_DEBUG only when it differs. PREFIX "" stops CMake
    // putting "lib" before a module's name.
    const std::string stem = outputStem(project, o, &suffix);
    const std::string debugStem = outputStem(project, d, &debugSuffix);
    out += "set_target_properties(" + target + " PROPERTIES OUTPUT_NAME " + quoted(stem) +
           " PREFIX \"\" SUFFIX " + quoted(suffix);
    if (debugStem != stem) out += "\n    OUTPUT_NAME_DEBUG " + quoted(debugStem);
    out += ")\n";

    // Equal module definitions, empty or not, are written once without a scope. Otherwise each
    // nonempty one is limited to its own configuration.
    if (d.moduleDefinition == o.moduleDefinition) {
        if (!o.moduleDefinition.empty())
            out += "kelvane_module_definition(" + target + " " + quoted(o.moduleDefinition) + ")\n";
    } else {
        for (const auto& [file, scope] : {std::pair{&d.moduleDefinition, Scope::Debug},
                                          std::pair{&o.moduleDefinition, Scope::Other}})
            if (!file->empty())
                out += "kelvane_module_definition(" + target + " " + quoted(*file) +
                       " CONFIGURATION " + scopeWord(scope) + ")\n";
    }

    const Split resourceDefines = split(d.resourceDefines, o.resourceDefines);
    // Each built .rc file gets its own kelvane_resource_script call. Every such call carries the
    // same resource defines, sorted into DEFINES, DEBUG_DEFINES and OTHER_DEFINES.
    for (const ProjectFile& f : project.files) {
        if (!builtFromSource(f) || !hasExtension(f.path, ".rc")) continue;
        out += "kelvane_resource_script(" + target + " " + quoted(f.path);
        for (const auto& [items, word] : {std::pair{&resourceDefines.both, "DEFINES"},
                                          std::pair{&resourceDefines.debug, "DEBUG_DEFINES"},
                                          std::pair{&resourceDefines.other, "OTHER_DEFINES"}})
            if (!items->empty())
                out += "\n    " + std::string(word) + list(quotedAll(*items), "        ");
        out += ")\n";
    }

    // Identical step lists are written once for every build configuration; otherwise each
    // configuration's steps are written under its own scope.
    if (one || sameSteps(debug, other)) {
        writeSteps(out, other, target, Scope::Both);
    } else {
        writeSteps(out, debug, target, Scope::Debug);
        writeSteps(out, other, target, Scope::Other);
    }
}

} // namespace

std::string projectCMake(const ProjectModel& project) {
    // The same sanitised name serves as the CMake project name and as the target name in every
    // call below.
    const std::string target = targetName(project.name);
    const bool library = project.kind == ProjectKind::Library;
    std::string out;
    out += "# CMake build of the project " + quoted(project.name) + ", written by the wizard host";
    out += project.wizardName.empty() ? "" : " for " + project.wizardName;
    out += ".\n# " + descriptionFileName(project) +
           " records every build setting as the wizard left it; this file carries\n"
           "# out those that mean something on Linux. The build configuration Debug selects\n"
           "# the configuration whose name contains \"Debug\", any other the other one.\n";
    out += "cmake_minimum_required(VERSION 3.25)\n";
    out += "project(" + target + " LANGUAGES C CXX)\n";
    out += "set(CMAKE_CXX_STANDARD 20)\nset(CMAKE_CXX_STANDARD_REQUIRED ON)\n";
    // When a single-configuration generator has no CMAKE_BUILD_TYPE, it defaults to Debug, so a
    // plain configure picks the debug configuration's settings.
    out +=
        "get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)\n"
        "if(NOT multi_config AND NOT CMAKE_BUILD_TYPE)\n    set(CMAKE_BUILD_TYPE Debug)\nendif()\n";
    out += "find_package(Kelvane REQUIRED)\ninclude(\"${Kelvane_DIR}/KelvaneProject.cmake\")\n\n";

    std::vector<std::string> sources;
    // Sources are the built .cpp, .c, .cxx and .h files, in the project's file order. Resource
    // scripts are added separately, with their per-configuration defines.
    for (const ProjectFile& f : project.files)
        if (builtFromSource(f) && (hasExtension(f.path, ".cpp") || hasExtension(f.path, ".c") ||
                                   hasExtension(f.path, ".cxx") || hasExtension(f.path, ".h")))
            sources.push_back(f.path);
    out += std::string(library ? "kelvane_project_module(" : "kelvane_project_program(") + target +
           list(sources, "    ") + ")\n\n";

    const ConfigurationModel* debug = nullptr;
    const ConfigurationModel* other = nullptr;
    // Picks the first configuration for which isDebug is true and the first for which it is false;
    // later ones of either kind are not written. With only one kind present, that configuration is
    // passed twice, and with none there is no configuration section.
    for (const ConfigurationModel& c : project.configurations) {
        if (c.isDebug() && !debug) debug = &c;
        if (!c.isDebug() && !other) other = &c;
    }
    if (debug || other)
        writeConfigurations(out, project, debug ? *debug : *other, other ? *other : *debug, target);
    return out;
}

} // namespace kvwizard
