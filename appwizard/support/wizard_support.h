// What both wizards do alike: the document keys derived from the project
// name, and calls into a configuration with 8-bit texts.
#pragma once
#include "customaw.h"

#include <functional>
#include <string>

// "Doc": the first 6 characters of "root" (all of it when shorter); "DOC":
// that in upper case; "MAC_TYPE": the first 4 characters of "root",
// right-padded with blanks to 4, in upper case. No "root" counts as empty.
void SetDocumentKeys(CWizardDictionary& dictionary);

// A configuration as ConfigureProject drives it. Results are not examined:
// a setting that cannot be changed is passed over.
class ConfigurationSteps {
public:
    // `reserved` is the index variant the configuration was fetched with.
    ConfigurationSteps(IConfiguration* configuration, const VARIANT& reserved)
        : m_configuration(configuration), m_reserved(reserved) {}

    void Add(const char* tool, const std::string& settings);
    void Remove(const char* tool, const std::string& settings);
    void AddCustomBuildStep(const std::string& command, const std::string& output,
                            const std::string& description);
    // Whether the configuration's name contains "Debug" (exact case).
    bool IsDebug();

private:
    IConfiguration* m_configuration;
    VARIANT m_reserved;
};

// Runs `configure` on each configuration of the project, in order, fetched by
// its 1-based index as a 32-bit integer variant (the same variant is the
// reserved argument of every call on that configuration); the index variant
// is cleared and the configuration released after each. Returns false when
// the project yields no configuration collection.
bool ForEachConfiguration(IBuildProject* project,
                          const std::function<void(ConfigurationSteps&)>& configure);
