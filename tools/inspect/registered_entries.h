// What the system device enumerator lists, read through its public face:
// one moniker per entry, whose property bag holds the friendly name, the
// class, the registration data (merit and pins) and any other values, and
// which binds to a new instance of the filter.
#pragma once
#include "graph/com_ptr.h"

#include <dshow.h>

#include <string>
#include <utility>
#include <vector>

namespace kvinspect {

struct RegisteredType {
    std::string major, subtype;
};

struct RegisteredPin {
    std::string name;
    bool output = false, rendered = false, zero = false, many = false;
    std::vector<RegisteredType> types;
};

struct Category {
    CLSID id;
    std::string name;
    bool devices; // capture devices rather than filters
};

struct Entry {
    std::string name;
    CLSID clsid = GUID_NULL;
    const Category* category = nullptr;
    bool hasRegistration = false; // merit and pins below come from the entry
    DWORD merit = 0;
    std::vector<RegisteredPin> pins;
    std::string module; // the file that serves the class, or how it is served
    // The entry's other values (a virtual camera's "Source", a device path).
    std::vector<std::pair<std::string, std::string>> properties;
    kv::media::ComPtr<IMoniker> moniker;
};

// Every category worth listing: the platform's well-known ones, then those
// registered as categories; names for people.
std::vector<Category> knownCategories();
// Every entry of every category, filters first, in listing order. The entries
// point into `categories`.
std::vector<Entry> registeredEntries(ICreateDevEnum* enumerator,
                                     const std::vector<Category>& categories);
// "0x00600000 normal", "0x00800001 preferred+1".
std::string meritText(DWORD merit);

} // namespace kvinspect
