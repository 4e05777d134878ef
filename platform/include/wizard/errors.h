// Failures of the wizard host. Each carries a message meant for the user.
#pragma once
#include <stdexcept>

namespace kvwizard {
// Bad input from the user: project name, target folder, confirmation.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A wizard module or its templates are broken or unusable.
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace kvwizard
