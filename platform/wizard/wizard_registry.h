// Which wizard each loaded module registered. A module registers while it
// loads (from its library entry), possibly before its wizard object is
// constructed, so only the address is kept; the host asks after the load.
#pragma once
#include "wizard/host_wizard.h"

#include <filesystem>

namespace kvwizard {
// The wizard registered by the module at `path`, or null.
CHostWizard* registeredWizard(const std::filesystem::path& path);
// Ends the registration of `wizard` (its destructor calls this).
void forgetWizard(const CHostWizard* wizard);
// Step count the running wizard asked for; reset by the host per session.
int stepCount();
void resetStepCount();
} // namespace kvwizard
