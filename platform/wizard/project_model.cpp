// A new project's configurations and the switch lists of their tools.
#include "wizard/project_model.h"

#include <algorithm>

namespace kvwizard {
namespace {

// Switches whose argument is the next word.
bool takesArgument(const std::string& word) {
    // Only an exact, separate word counts, so "/DWIN32", with its argument attached, stays one
    // switch.
    static const char* const kSwitches[] = {"/D", "/I", "/U", "/d", "/l", "/i",
                                            "-D", "-I", "-U", "-d", "-l", "-i"};
    return std::any_of(std::begin(kSwitches), std::end(kSwitches),
                       [&](const char* s) { return word == s; });
}

ToolSettings tool(const char* name, const std::string& settings) {
    return ToolSettings{name, splitSwitches(settings)};
}

} // namespace

std::vector<std::string> splitSwitches(const std::string& settings) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Whitespace ends a word except inside double quotes. The quotes stay in the word, and an
    // unmatched quote runs to the end of the text.
    for (char c : settings) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));

    std::vector<std::string> switches;
    for (size_t i = 0; i < words.size(); ++i) {
        // A switch that takes an argument is joined to the next word by one space, so `/D "WIN32"
        // /c` gives `/D "WIN32"` and `/c`. Such a switch as the very last word stays alone.
        if (takesArgument(words[i]) && i + 1 < words.size()) {
            switches.push_back(words[i] + " " + words[i + 1]);
            ++i;
        } else {
            switches.push_back(words[i]);
        }
    }
    return switches;
}

std::vector<std::string>& ConfigurationModel::switchesOf(const std::string& toolName) {
    // A tool not yet present gets an empty entry. The returned reference points into tools, so a
    // later push_back may make it dangle.
    for (ToolSettings& t : tools)
        if (t.tool == toolName) return t.switches;
    tools.push_back(ToolSettings{toolName, {}});
    return tools.back().switches;
}

// Unlike switchesOf, it never adds a tool; nullptr means the tool has no entry.
const std::vector<std::string>*
ConfigurationModel::findSwitches(const std::string& toolName) const {
    for (const ToolSettings& t : tools)
        if (t.tool == toolName) return &t.switches;
    return nullptr;
}

// Library projects get _WINDLL and _USRDLL defines and /dll in both configurations. The result is
// always debug first, then release.
std::vector<ConfigurationModel> defaultConfigurations(ProjectKind kind) {
    const bool library = kind == ProjectKind::Library;
    const std::string dllDefines = library ? " /D \"_WINDLL\" /D \"_USRDLL\"" : "";
    const std::string dllLink = library ? " /dll" : "";

    ConfigurationModel debug;
    debug.name = "Win32 Debug";
    debug.tools = {
        tool("cl.exe", "/nologo /MDd /W3 /Gm /GX /ZI /Od /D \"WIN32\" /D \"_DEBUG\" /D "
                       "\"_WINDOWS\" /D \"_AFXDLL\" /D \"_MBCS\"" +
                           dllDefines + " /FD /GZ /c"),
        tool("rc.exe", "/l 0x409 /d \"_DEBUG\" /d \"_AFXDLL\""),
        tool("link.exe",
             "/nologo /subsystem:windows" + dllLink + " /debug /machine:I386 /pdbtype:sept"),
    };

    ConfigurationModel release;
    release.name = "Win32 Release";
    release.tools = {
        tool("cl.exe", "/nologo /MD /W3 /GX /O2 /D \"WIN32\" /D \"NDEBUG\" /D \"_WINDOWS\" /D "
                       "\"_AFXDLL\" /D \"_MBCS\"" +
                           dllDefines + " /FD /c"),
        tool("rc.exe", "/l 0x409 /d \"NDEBUG\" /d \"_AFXDLL\""),
        tool("link.exe", "/nologo /subsystem:windows" + dllLink + " /machine:I386"),
    };
    return {debug, release};
}

} // namespace kvwizard
