// The wizard host's template language and file lists. The input holds
// dictionary lines "name=value" up to a blank line, then the template. The
// expanded text is read as a file list; every destination it accepts must
// stay below the project folder.
#include "wizard/errors.h"
#include "wizard/template_expansion.h"

#include <cstdlib>

namespace {

void checkBelowProject(const std::string& path) {
    if (path.empty() || path.front() == '/') std::abort();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") std::abort();
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t body = input.find("\n\n");
    body = body == std::string::npos ? 0 : body + 2;
    CWizardDictionary dictionary;
    size_t start = 0;
    while (start < body) {
        const size_t end = input.find('\n', start);
        const std::string line = input.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) dictionary.SetAt(line.substr(0, eq), line.substr(eq + 1));
        start = end + 1;
    }
    try {
        if (dictionary.GetCount() > 0) {
            const std::string root = dictionary.entries().begin()->second;
            kvwizard::checkProjectName(root);
            kvwizard::fillProjectNameEntries(dictionary, root);
        }
    } catch (const kvwizard::UsageError&) {
    }
    try {
        const std::string expanded =
            kvwizard::expandTemplate(std::string_view(input).substr(body), dictionary, "fuzz");
        for (const kvwizard::FileListEntry& entry : kvwizard::parseFileList(expanded))
            checkBelowProject(entry.file.path);
    } catch (const kvwizard::TemplateError&) {
    }
    return 0;
}
