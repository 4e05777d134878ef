/*
 * Wraps the calls on a build configuration so they take 8-bit texts, each turned into an
 * automation string for one call. ForEachConfiguration fetches each configuration by index and
 * hands it to the callback as a ConfigurationSteps. That configuration is released once the
 * callback returns, so the ConfigurationSteps must not be kept.
 */
#include "wizard_support.h"

#include <win32/text_std.h>
#include <wizard/ascii_case.h>

#include <algorithm>
#include <cwchar>

namespace {

// An automation string for the length of one call.
class AutoBstr {
public:
    // The text is widened through the ANSI code page and freed on destruction; Add and Remove pass
    // temporaries that live until their call returns.
    explicit AutoBstr(const std::string& text)
        : m_text(SysAllocString(kv::toWide(text, CP_ACP).c_str())) {}
    ~AutoBstr() { SysFreeString(m_text); }
    // A copy would free the same string twice.
    AutoBstr(const AutoBstr&) = delete;
    AutoBstr& operator=(const AutoBstr&) = delete;
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// Counts bytes; a text shorter than count comes back whole.
std::string firstCharacters(const std::string& text, size_t count) {
    return text.substr(0, std::min(count, text.size()));
}

} // namespace

void SetDocumentKeys(CWizardDictionary& dictionary) {
    std::string root;
    dictionary.Lookup("root", root);
    std::string doc = firstCharacters(root, 6);
    dictionary["Doc"] = doc;
    dictionary["DOC"] = kvwizard::asciiUpper(doc);
    // With root "Player", Doc is "Player" and MAC_TYPE is "PLAY"; with "ab", MAC_TYPE is "AB"
    // followed by two blanks.
    std::string macType = firstCharacters(root, 4);
    macType.resize(4, ' ');
    dictionary["MAC_TYPE"] = kvwizard::asciiUpper(macType);
}

void ConfigurationSteps::Add(const char* tool, const std::string& settings) {
    m_configuration->AddToolSettings(AutoBstr(tool), AutoBstr(settings), m_reserved);
}

void ConfigurationSteps::Remove(const char* tool, const std::string& settings) {
    m_configuration->RemoveToolSettings(AutoBstr(tool), AutoBstr(settings), m_reserved);
}

void ConfigurationSteps::AddCustomBuildStep(const std::string& command, const std::string& output,
                                            const std::string& description) {
    m_configuration->AddCustomBuildStep(AutoBstr(command), AutoBstr(output), AutoBstr(description),
                                        m_reserved);
}

bool ConfigurationSteps::IsDebug() {
    BSTR name = nullptr;
    // The caller owns the returned name, and SysFreeString does nothing on null, so it is freed
    // whether or not it was set.
    m_configuration->get_Name(&name);
    bool debug = name && std::wcsstr(name, L"Debug") != nullptr;
    SysFreeString(name);
    return debug;
}

bool ForEachConfiguration(IBuildProject* project,
                          const std::function<void(ConfigurationSteps&)>& configure) {
    IConfigurations* configurations = nullptr;
    if (project) project->get_Configurations(&configurations);
    if (!configurations) return false;
    long count = 0;
    configurations->get_Count(&count);
    // The indices run from 1 to count; a count left at 0 runs no iteration.
    for (long i = 1; i <= count; ++i) {
        VARIANT index;
        VariantInit(&index);
        V_VT(&index) = VT_I4;
        V_I4(&index) = i;
        IConfiguration* configuration = nullptr;
        configurations->Item(index, &configuration);
        // An index that yields no configuration is skipped, and the loop goes on.
        if (configuration) {
            ConfigurationSteps steps(configuration, index);
            configure(steps);
        }
        VariantClear(&index);
        if (configuration) configuration->Release();
    }
    configurations->Release();
    return true;
}
