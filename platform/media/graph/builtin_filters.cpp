// The table of built-in filters, filled by static initialisers in kvmedia.
#include "media/builtin_filters.h"
#include <mutex>

namespace kv::media {
namespace {
// Function-local statics are built on first use. Registrations made by static initialisers in
// other translation units therefore find the lock and table ready, whatever the initialisation
// order.
std::mutex& tableLock() {
    static std::mutex m;
    return m;
}
std::vector<BuiltinFilter>& table() {
    static std::vector<BuiltinFilter> t;
    return t;
}
} // namespace

void registerBuiltinFilter(const AMOVIESETUP_FILTER* setup, LPFNNewCOMObject create,
                           const CLSID* category) {
    // Entries without a setup, a CLSID or a factory are dropped without notice.
    if (!setup || !setup->clsID || !create) return;
    std::lock_guard<std::mutex> lock(tableLock());
    // With no category given, the filter is listed under the legacy filter category.
    table().push_back({setup, create, category ? category : &CLSID_LegacyAmFilterCategory});
}

std::vector<BuiltinFilter> builtinFilters() {
    std::lock_guard<std::mutex> lock(tableLock());
    // A copy is returned, so callers iterate without holding the lock.
    return table();
}

bool findBuiltinFilter(REFCLSID clsid, BuiltinFilter* entry) {
    std::lock_guard<std::mutex> lock(tableLock());
    for (const BuiltinFilter& f : table()) {
        // With duplicate CLSIDs, the first one registered wins.
        if (IsEqualCLSID(*f.setup->clsID, clsid)) {
            if (entry) *entry = f;
            return true;
        }
    }
    return false;
}

} // namespace kv::media
