// Shared by the wizard module tests: loading a built wizard, running it into
// a scratch folder, reading what it wrote.
#pragma once
#include "test_env.h"
#include "wizard/project_session.h"
#include "wizard/wizard_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace wizardtest {

inline std::filesystem::path modulePath(const std::string& name) {
    return std::filesystem::path(kvtest::buildLibDir()) / (name + ".awx");
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder below the scratch folder, named after the running test.
inline std::filesystem::path freshFolder(const std::string& leaf) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::path(kvtest::scratchDir()) /
                                   (std::string(info->test_suite_name()) + "." + info->name()) /
                                   leaf;
    std::filesystem::remove_all(folder);
    return folder;
}

// A configuration's switches for one tool, as the wizard left them.
inline std::vector<std::string> switchesOf(const kvwizard::ProjectModel& project,
                                           const std::string& configuration,
                                           const std::string& tool) {
    for (const auto& c : project.configurations)
        if (c.name == configuration)
            if (const auto* s = c.findSwitches(tool)) return *s;
    return {};
}

} // namespace wizardtest
