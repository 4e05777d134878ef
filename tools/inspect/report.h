// What kvinspect prints: aligned text for people, or JSON for scripts.
#pragma once
#include "live_pins.h"
#include "registered_entries.h"

#include <string>
#include <vector>

namespace kvinspect {

// Every entry: filters (with merit and module), then capture devices.
std::string listText(const std::vector<Entry>& entries);
std::string listJson(const std::vector<Entry>& entries);

struct Inspected {
    const Entry* entry;
    LiveFilter live;
};
// One or more entries in full: registration, module and the live pins.
std::string detailsText(const std::vector<Inspected>& inspected);
std::string detailsJson(const std::vector<Inspected>& inspected);

} // namespace kvinspect
