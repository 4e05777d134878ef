// What a tool switch or custom build step of a configuration means for the
// Linux build. The description records the meaning of every setting; the
// CMake writer acts on the ones that have one.
#pragma once
#include <string>

namespace kvwizard {

enum class Effect {
    Ignored,          // kept in the description only; `note` says why
    Define,           // preprocessor symbol (compiler): value "NAME" or "NAME=VALUE"
    ResourceDefine,   // preprocessor symbol of the resource compiler
    LinkLibrary,      // an SDK target, value "Kelvane::name"
    OutputName,       // file name of the built program or module, e.g. "Scanner.ax"
    ModuleDefinition, // module-definition file (exports), relative to the project
};

struct SwitchEffect {
    Effect effect = Effect::Ignored;
    std::string value;
    std::string note; // one line for the description
};

SwitchEffect interpretSwitch(const std::string& tool, const std::string& setting);

// A custom build step's command line for a POSIX shell, as the text of a
// CMake quoted argument: "$(TargetPath)", "$(OutDir)"/"$(IntDir)",
// "$(ProjDir)" and "$(TargetName)" become the shell variables
// KELVANE_TARGET_PATH, KELVANE_OUT_DIR, KELVANE_PROJECT_DIR and
// KELVANE_TARGET_NAME (quoted where the line does not quote them), which
// the step sets; a leading "regsvr32" becomes "$KELVANE_REGSVR32", the SDK's
// registration tool; '\' in paths becomes '/'.
std::string shellCommand(const std::string& line, const std::string& target);
// A custom build step's output path in CMake terms.
std::string cmakePath(const std::string& path, const std::string& target);

} // namespace kvwizard
