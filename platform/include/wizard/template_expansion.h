// Template text expansion and the file list ("NEWPROJ.INF") format.
#pragma once
#include "wizard/dictionary.h"
#include "wizard/project_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvwizard {

// Replaces every "$$name$$" by the dictionary's value and drops every line
// that begins "$$//". Line ends are kept as they are. Throws TemplateError
// (naming `templateName` and the line) for a name the dictionary lacks or a
// "$$" without its closing mark.
std::string expandTemplate(std::string_view text, const CWizardDictionary& dictionary,
                           const std::string& templateName);

struct FileListEntry {
    bool isDirectory = false; // a "/name" line
    ProjectFile file;         // templateName and flags; path = destination
};

// Parses an expanded file list: one "template<TAB>destination" per line with
// the flag prefixes "=-!?:#*" in any combination before the template name,
// "/name" lines for subdirectories, blank lines skipped. Destinations and
// folders use '\' or '/' and are checked with safeRelativePath. Throws
// TemplateError naming the line for anything else.
std::vector<FileListEntry> parseFileList(std::string_view expanded);

// A destination below the project folder, '/' separated: refuses absolute
// paths, "..", "." and empty parts (TemplateError).
std::string safeRelativePath(const std::string& destination);

// The host's project-name entries: "root" as typed, "ROOT" upper case,
// "Safe_root" with every character other than a letter, digit or '_'
// replaced by '_' and a '_' put before a leading digit, "SAFE_ROOT" that in
// upper case.
void fillProjectNameEntries(CWizardDictionary& dictionary, const std::string& root);

// Throws UsageError when the name cannot name a project folder and its files:
// empty, longer than 100 bytes, "." or "..", path separators, control characters.
void checkProjectName(const std::string& name);

} // namespace kvwizard
