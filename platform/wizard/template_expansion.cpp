// "$$" macro expansion of templates and the file-list format.
#include "wizard/template_expansion.h"
#include "wizard/ascii_case.h"
#include "wizard/errors.h"

#include <cctype>

namespace kvwizard {
namespace {

// Macros are written "$$name$$": a line's "$$" marks pair up from left to right, the first opening
// and the next closing.
constexpr std::string_view kMark = "$$";
// A line starting at column 0 with this mark is dropped whole, line end included; with anything
// before it the mark is read as an ordinary macro opening.
constexpr std::string_view kCommentMark = "$$//";

TemplateError lineError(const std::string& name, size_t line, const std::string& what) {
    std::string where = "line " + std::to_string(line) + ": ";
    return TemplateError(name.empty() ? where + what
                                      : "template \"" + name + "\", " + where + what);
}

// Appends one line (without its line end) with its macros replaced.
void expandLine(std::string_view line, const CWizardDictionary& dictionary,
                const std::string& templateName, size_t lineNumber, std::string& out) {
    // E.g. "a$$x$$b" with x -> "1": open 1, close 4, key "x", appends "a" then "1", pos 6; no
    // further mark, so "b" is appended, giving "a1b".
    size_t pos = 0;
    while (pos < line.size()) {
        size_t open = line.find(kMark, pos);
        if (open == std::string_view::npos) break;
        size_t close = line.find(kMark, open + kMark.size());
        if (close == std::string_view::npos)
            throw lineError(templateName, lineNumber, "\"$$\" without its closing \"$$\"");
        std::string key(line.substr(open + kMark.size(), close - open - kMark.size()));
        std::string value;
        // A key missing from the dictionary throws instead of passing the macro text through.
        if (!dictionary.Lookup(key, value))
            throw lineError(templateName, lineNumber, "unknown macro \"$$" + key + "$$\"");
        // The value is appended and pos jumps past the closing mark, so a "$$" inside a value is
        // never rescanned.
        out.append(line.substr(pos, open - pos));
        out.append(value);
        pos = close + kMark.size();
    }
    out.append(line.substr(pos));
}

// Spaces, tabs and carriage returns count as blank, and so does an empty line.
bool isBlank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

// Any mix of trailing '\r' and ' ' is removed so CRLF files parse like LF ones; tabs are kept
// because they separate fields.
std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    return line;
}

// Applies one flag prefix character; false when `c` is not a flag.
bool applyFlag(char c, ProjectFile& file) {
    // '#' sets both templateFile and excludedFromBuild, so a template file is never built.
    switch (c) {
    case '=':
        file.binary = true;
        return true;
    case '-':
        file.inProject = false;
        return true;
    case '!':
        file.excludedFromBuild = true;
        return true;
    case '?':
        file.helpFile = true;
        return true;
    case ':':
        file.resourceFile = true;
        return true;
    case '#':
        file.templateFile = file.excludedFromBuild = true;
        return true;
    case '*':
        file.fromHost = true;
        return true;
    default:
        return false;
    }
}

} // namespace

// Each line keeps its own ending ("\r\n", "\n" or none on an unterminated last line), so the
// output keeps the input's line ends. Numbering counts dropped comment lines too, so error lines
// match the source.
std::string expandTemplate(std::string_view text, const CWizardDictionary& dictionary,
                           const std::string& templateName) {
    std::string out;
    out.reserve(text.size());
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        size_t end = text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, next - start);
        if (line.substr(0, kCommentMark.size()) != kCommentMark) {
            std::string_view body = line;
            std::string_view ending;
            // E.g. "a\r\n" gives an ending of "\r\n" and a body of "a"; a last line "a" gives an
            // empty ending.
            size_t endingLength = body.ends_with("\r\n") ? 2 : body.ends_with('\n') ? 1 : 0;
            ending = body.substr(body.size() - endingLength);
            body.remove_suffix(endingLength);
            expandLine(body, dictionary, templateName, lineNumber, out);
            out.append(ending);
        }
        start = next;
    }
    return out;
}

// Splits on both '/' and '\\' and rejoins the parts with '/', e.g. "src\\main.cpp" ->
// "src/main.cpp". Because the loop runs while start <= size, a trailing separator yields an empty
// last part: "a/" fails, while "a" ends after one pass.
std::string safeRelativePath(const std::string& destination) {
    auto refuse = [&](const std::string& why) {
        return TemplateError("destination \"" + destination + "\" " + why);
    };
    if (destination.empty()) throw refuse("is empty");
    // Only a leading separator counts as absolute here; each later part is checked below.
    if (destination.front() == '/' || destination.front() == '\\')
        throw refuse("is absolute: files go below the project folder");
    std::string result;
    size_t start = 0;
    while (start <= destination.size()) {
        size_t end = destination.find_first_of("/\\", start);
        if (end == std::string::npos) end = destination.size();
        std::string part = destination.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            throw refuse("would leave the project folder or has an empty part");
        // Bytes below 0x20 are refused, which includes tab; bytes of 0x80 and up pass.
        for (unsigned char c : part)
            if (c < 0x20) throw refuse("holds a control character");
        if (!result.empty()) result += '/';
        result += part;
        start = end + 1;
    }
    return result;
}

// A nonblank line is either "/folder", a directory to create, or "flags template<TAB>destination".
// Blank lines still count, so error numbers match the file.
std::vector<FileListEntry> parseFileList(std::string_view expanded) {
    std::vector<FileListEntry> entries;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < expanded.size()) {
        ++lineNumber;
        size_t end = expanded.find('\n', start);
        if (end == std::string_view::npos) end = expanded.size();
        std::string_view line = trimLineEnd(expanded.substr(start, end - start));
        // start moves on before any continue or throw, so a skipped line never stalls the loop.
        start = end + 1;
        if (isBlank(line)) continue;
        auto error = [&](const std::string& what) {
            return lineError("NEWPROJ.INF", lineNumber, what);
        };
        try {
            FileListEntry entry;
            // The rest after '/' must itself be a valid relative path, so "/" alone is refused as
            // empty.
            if (line.front() == '/') {
                entry.isDirectory = true;
                entry.file.path = safeRelativePath(std::string(line.substr(1)));
                entries.push_back(entry);
                continue;
            }
            // Only the first tab splits the fields; a later tab ends up in the destination and is
            // refused there as a control character.
            size_t tab = line.find('\t');
            if (tab == std::string_view::npos) throw error("expected \"template<TAB>destination\"");
            std::string_view source = line.substr(0, tab);
            size_t flags = 0;
            // Leading flag characters are taken until the first that is not a flag; e.g.
            // "=!logo.bmp" sets binary and excludedFromBuild, with template name "logo.bmp". A
            // template name cannot start with a flag character.
            while (flags < source.size() && applyFlag(source[flags], entry.file))
                ++flags;
            entry.file.templateName = std::string(source.substr(flags));
            if (entry.file.templateName.empty()) throw error("no template name");
            entry.file.path = safeRelativePath(std::string(line.substr(tab + 1)));
            entries.push_back(entry);
        } catch (const TemplateError& e) {
            std::string what = e.what();
            if (what.rfind("template \"", 0) == 0) throw;
            throw error(what);
        }
    }
    return entries;
}

// Safe_root replaces each byte that is not an ASCII letter, digit or '_' with '_' (one per byte of
// a multibyte character), then prefixes '_' before a leading digit. E.g. "3d-view" -> "_3d_view".
// ROOT and SAFE_ROOT hold asciiUpper of the two strings.
void fillProjectNameEntries(CWizardDictionary& dictionary, const std::string& root) {
    std::string safe;
    for (unsigned char c : root) {
        // Testing for ASCII first keeps bytes of 0x80 and up away from isalnum, whose answer for
        // them depends on the locale.
        bool ascii = c < 0x80;
        safe += ascii && (std::isalnum(c) || c == '_') ? char(c) : '_';
    }
    if (!safe.empty() && safe.front() >= '0' && safe.front() <= '9') safe.insert(0, "_");
    dictionary["root"] = root;
    dictionary["ROOT"] = asciiUpper(root);
    dictionary["Safe_root"] = safe;
    dictionary["SAFE_ROOT"] = asciiUpper(safe);
}

// Checks run in order and only the first failure is reported. The 100-character limit counts
// bytes, since size() is used.
void checkProjectName(const std::string& name) {
    auto refuse = [&](const std::string& why) {
        return UsageError("project name \"" + name + "\" " + why);
    };
    if (name.empty()) throw UsageError("the project name is empty");
    if (name.size() > 100) throw refuse("is longer than 100 characters");
    if (name == "." || name == "..") throw refuse("names a folder, not a project");
    if (name.find_first_of("/\\") != std::string::npos)
        throw refuse("holds a path separator: give the folder with --target instead");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) throw refuse("holds a control character");
    // The name becomes file names that the generated CMake build lists and
    // strings in its sources; these characters are syntax there and no
    // quoting carries them through every tool: ';' splits a CMake list,
    // '$' starts a CMake or shell variable, '#' starts a comment in the
    // Makefiles CMake writes, '"' ends the C and resource strings.
    if (const size_t at = name.find_first_of(";$#\""); at != std::string::npos)
        throw refuse(std::string("holds '") + name[at] +
                     "', which the generated build cannot carry (; $ # \" are refused)");
}

} // namespace kvwizard
