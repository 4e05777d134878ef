// Writes resources as a C++ source that defines the module's resource table
// and registers it while the module loads.
#pragma once
#include "model.h"

#include <ostream>
#include <vector>

namespace kvrc {

void emitSource(std::ostream& out, const std::vector<Resource>& resources,
                const std::string& scriptName);

} // namespace kvrc
