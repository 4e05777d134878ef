// The meaning of Windows tool switches in the Linux build.
#include "linux_mapping.h"
#include "wizard/ascii_case.h"

#include <algorithm>
#include <map>

namespace kvwizard {
namespace {

// Trims spaces only, not tabs, then drops one pair of surrounding double quotes. Example: "FOO"
// with spaces around it gives FOO; an unmatched leading quote stays.
std::string unquote(std::string text) {
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string baseName(const std::string& path) {
    // Either slash separates folders, so Windows and POSIX paths both lose their folder part.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Symbols that select the Windows target, its run-time library or its
// character set. Our headers serve one platform and need none of them, and
// some (WIN32) would make third-party headers believe they build for Windows.
bool isWindowsTargetSymbol(const std::string& symbol) {
    static const char* const kSymbols[] = {
        "WIN32", "_WIN32",  "_WINDOWS", "_WINDLL",      "_USRDLL", "_AFXDLL",  "_AFXEXT",
        "_MBCS", "LIBCMTD", "LIBCMT",   "_WIN32_WINNT", "WINVER",  "_WIN32_IE"};
    // Only the name before '=' is compared, case-sensitively, so WIN32=1 matches WIN32.
    std::string name = symbol.substr(0, symbol.find('='));
    return std::any_of(std::begin(kSymbols), std::end(kSymbols),
                       [&](const char* s) { return name == s; });
}

SwitchEffect ignored(std::string note) {
    return {Effect::Ignored, {}, std::move(note)};
}

SwitchEffect defineSwitch(const std::string& argument, Effect effect) {
    std::string symbol = unquote(argument);
    // For example, a "/D" with nothing after it unquotes to an empty symbol.
    if (symbol.empty()) return ignored("an empty symbol");
    if (isWindowsTargetSymbol(symbol))
        return ignored("names the Windows target or its libraries; the SDK's headers need no "
                       "such symbol");
    // The whole symbol is kept as the effect's argument, value included, for example FOO=1.
    return {effect, symbol, "preprocessor symbol " + symbol};
}

SwitchEffect compilerSwitch(const std::string& setting) {
    // Case matters: "/D" or "-D" defines, while the resource compiler's lowercase "/d" is handled
    // separately. What follows the two characters is the symbol, so /D "FOO" gives FOO.
    if (startsWith(setting, "/D") || startsWith(setting, "-D"))
        return defineSwitch(setting.substr(2), Effect::Define);
    if (startsWith(setting, "/I") || startsWith(setting, "-I"))
        return ignored("an include folder on the Windows machine; the SDK's headers come with "
                       "find_package(Kelvane)");
    return ignored("a switch of the Windows compiler; the CMake build type chooses "
                   "optimisation and debug information");
}

SwitchEffect resourceCompilerSwitch(const std::string& setting) {
    if (startsWith(setting, "/d") || startsWith(setting, "-d"))
        return defineSwitch(setting.substr(2), Effect::ResourceDefine);
    return ignored("a switch of the Windows resource compiler");
}

SwitchEffect libraryFile(const std::string& setting) {
    static const std::map<std::string, std::pair<std::string, std::string>> kLibraries = {
        {"strmbase.lib", {"Kelvane::strmbase", "the media SDK's base classes"}},
        {"strmbasd.lib", {"Kelvane::strmbase", "the media SDK's base classes"}},
        {"qvlib.lib", {"Kelvane::qvlib", "the filter base library"}},
        {"qvlibd.lib", {"Kelvane::qvlib", "the filter base library"}},
        {"quartz.lib", {"Kelvane::kvmedia", "the media platform"}},
        {"kernel32.lib", {"Kelvane::kvwin32", "the Win32 base services"}},
        {"advapi32.lib", {"Kelvane::kvwin32", "the Win32 base services (registry)"}},
        {"user32.lib", {"Kelvane::kvwin32", "the Win32 base services (messages)"}},
        {"ole32.lib", {"Kelvane::kvcom", "the component runtime"}},
        {"oleaut32.lib", {"Kelvane::kvcom", "the component runtime (automation types)"}},
        {"uuid.lib", {"Kelvane::kvcom", "the component runtime (identifiers)"}},
        {"gdi32.lib", {"Kelvane::kvgdi", "bitmaps and text output"}},
    };
    // Quotes, folders and case are stripped first, so "..\lib\Quartz.lib" becomes quartz.lib and
    // links Kelvane::kvmedia.
    std::string name = asciiLower(baseName(unquote(setting)));
    // Checked before the table lookup; it is the only library ignored with its own note.
    if (name == "comdlg32.lib")
        return ignored("the common dialogs are part of the dialog framework, which every "
                       "application project links");
    auto it = kLibraries.find(name);
    if (it == kLibraries.end())
        return ignored("a Windows library the SDK has no counterpart of, nor needs");
    return {Effect::LinkLibrary, it->second.first,
            "links " + it->second.first + ", " + it->second.second};
}

SwitchEffect linkerSwitch(const std::string& setting) {
    // Matching uses the lowercased key, while arguments are cut from the original setting, so file
    // names keep their case.
    std::string key = asciiLower(setting);
    if (startsWith(key, "/out:")) {
        // Only the file name is kept: /OUT:..\bin\Foo.dll gives Foo.dll.
        std::string name = baseName(unquote(setting.substr(5)));
        return {Effect::OutputName, name, "output file " + name + " (the folder is the build's)"};
    }
    if (startsWith(key, "/def:")) {
        std::string path = unquote(setting.substr(5));
        // Becomes a relative POSIX path: .\src\Foo.def turns into src/Foo.def once backslashes are
        // replaced and "./" prefixes are removed.
        std::replace(path.begin(), path.end(), '\\', '/');
        while (startsWith(path, "./"))
            path.erase(0, 2);
        return {Effect::ModuleDefinition, path,
                "module-definition file " + path +
                    ": its EXPORTS are the module's only visible "
                    "symbols"};
    }
    if (startsWith(key, "/implib:")) return ignored("import libraries do not exist on Linux");
    if (startsWith(key, "/entry:"))
        return ignored("the entry point is the SDK's module code, wired by the base classes");
    if (key == "/dll") return ignored("the project kind already makes a loadable module");
    // Any other switch ending in .lib, in any case, is a library file; requiring more than 4
    // characters excludes a bare ".lib".
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".lib") == 0) return libraryFile(setting);
    return ignored("a switch of the Windows linker");
}

} // namespace

SwitchEffect interpretSwitch(const std::string& tool, const std::string& setting) {
    // Tool names match whole and case-insensitively: "CL.EXE" is the compiler, but "cl" or a path
    // to cl.exe is not.
    std::string name = asciiLower(tool);
    if (name == "cl.exe") return compilerSwitch(setting);
    if (name == "rc.exe") return resourceCompilerSwitch(setting);
    if (name == "link.exe") return linkerSwitch(setting);
    return ignored("a setting of a tool the Linux build does not run");
}

namespace {

// Text for a CMake quoted argument, with the build-variable references
// "$(Name)" replaced. In a path they become CMake expressions. In a shell
// line they become references to environment variables that the build step
// sets (see kelvane_custom_build_step): a value pasted into the line would be
// read by the shell again, and a build folder named "a $b" would lose "$b".
std::string translate(const std::string& text, const std::string& target, bool shell) {
    // Each variable maps to its CMake form for paths and to the environment variable a shell line
    // uses; '@' stands for the target name.
    static const std::map<std::string, std::pair<std::string, std::string>> kVariables = {
        {"TargetPath", {"$<TARGET_FILE:@>", "KELVANE_TARGET_PATH"}},
        {"OutDir", {"${CMAKE_CURRENT_BINARY_DIR}", "KELVANE_OUT_DIR"}},
        {"IntDir", {"${CMAKE_CURRENT_BINARY_DIR}", "KELVANE_OUT_DIR"}},
        {"ProjDir", {"${CMAKE_CURRENT_SOURCE_DIR}", "KELVANE_PROJECT_DIR"}},
        {"TargetName", {"@", "KELVANE_TARGET_NAME"}},
    };
    std::string out;
    bool quoted = false; // inside the shell line's double quotes
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '$' && i + 1 < text.size() && text[i + 1] == '(') {
            // The search starts at '$', so the name runs from after "$(" to the first ')'. An
            // unknown name or a missing ')' leaves the text to be copied character by character.
            size_t close = text.find(')', i);
            if (close != std::string::npos) {
                auto it = kVariables.find(text.substr(i + 2, close - i - 2));
                if (it != kVariables.end()) {
                    std::string value = it->second.first;
                    if (shell) {
                        // In a shell line, $(TargetPath) becomes \$KELVANE_TARGET_PATH, wrapped in
                        // \" \" unless it is already inside quotes; these are CMake escapes, so
                        // the command sees "$KELVANE_TARGET_PATH" and the shell expands it.
                        value = "\\$" + it->second.second;
                        if (!quoted) value = "\\\"" + value + "\\\"";
                    }
                    // Every '@' is replaced, so TargetPath in a path becomes
                    // $<TARGET_FILE:target>.
                    for (size_t at; (at = value.find('@')) != std::string::npos;)
                        value.replace(at, 1, target);
                    out += value;
                    i = close;
                    continue;
                }
            }
        }
        if (c == '"') quoted = !quoted;
        // Backslashes become forward slashes in paths and shell lines alike, so folder separators
        // work and none reaches CMake as an escape.
        if (c == '\\') c = '/';
        // Literal quotes and dollars are escaped for the CMake quoted argument; a '$' that is not
        // part of a known variable reaches the command as '$'.
        if (c == '"' || c == '$') out += '\\';
        out += c;
    }
    return out;
}

} // namespace

std::string shellCommand(const std::string& line, const std::string& target) {
    std::string text = line;
    // Trailing spaces and carriage returns are dropped, then leading spaces; a line of only spaces
    // gives an empty command.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(0, first);
    std::string program = asciiLower(text.substr(0, text.find(' ')));
    if (program == "regsvr32" || program == "regsvr32.exe")
        return "\\\"\\$KELVANE_REGSVR32\\\"" + translate(text.substr(program.size()), target, true);
    return translate(text, target, true);
}

std::string cmakePath(const std::string& path, const std::string& target) {
    // Example: $(OutDir)\x.dll gives ${CMAKE_CURRENT_BINARY_DIR}/x.dll, which CMake expands.
    return translate(path, target, false);
}

} // namespace kvwizard
