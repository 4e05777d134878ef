// The pins of a new instance of a filter and the media types each one
// offers: what the filter says at run time, beside what it registered. A
// device's formats are the types of its output pins.
#pragma once
#include "registered_entries.h"

#include <string>
#include <vector>

namespace kvinspect {

struct OfferedType {
    std::string major, subtype, formatType;
    std::string format; // "640x480", "44100 Hz 2 ch" or ""
};

struct LivePin {
    std::string name, id;
    bool output = false;
    std::vector<OfferedType> types;
};

struct LiveFilter {
    std::string error; // why no instance could be made; empty when one was
    std::vector<LivePin> pins;
};

LiveFilter openLive(const Entry& entry);

} // namespace kvinspect
