/*
 * Keeps a map from each module's canonical file path to the wizard it registered, filled by
 * RegisterWizard while the module loads and read by registeredWizard after the load.
 * RegisterWizard finds the module by asking dladdr which loaded file holds the wizard object's
 * address. One mutex guards the map. An atomic step count, set by SetStepCount, is read and reset
 * by the host.
 */
#include "wizard_registry.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <mutex>

namespace kvwizard {
namespace {

// Function-local statics exist on first use, so a module that registers during its load finds them
// whatever the static initialization order is.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}
// Module file (canonical path) -> its wizard.
std::map<std::filesystem::path, CHostWizard*>& registry() {
    static std::map<std::filesystem::path, CHostWizard*> wizards;
    return wizards;
}
std::atomic<int> g_stepCount{0};

// When canonicalization fails the path is used as given, so registration and lookup still compare
// the same form.
std::filesystem::path canonicalModulePath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : result;
}

// The file of the module that holds `address`; empty for the main program.
std::filesystem::path moduleFileOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
    return canonicalModulePath(info.dli_fname);
}

} // namespace

CHostWizard* registeredWizard(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(canonicalModulePath(path));
    return it == registry().end() ? nullptr : it->second;
}

void forgetWizard(const CHostWizard* wizard) {
    std::lock_guard<std::mutex> guard(registryLock());
    // Removes every entry whose value is `wizard`, under whatever path it was registered.
    for (auto it = registry().begin(); it != registry().end();)
        it = it->second == wizard ? registry().erase(it) : std::next(it);
}

int stepCount() {
    return g_stepCount.load();
}
void resetStepCount() {
    g_stepCount.store(0);
}

} // namespace kvwizard

void RegisterWizard(CHostWizard* wizard) {
    if (!wizard) return;
    std::filesystem::path module = kvwizard::moduleFileOf(wizard);
    std::lock_guard<std::mutex> guard(kvwizard::registryLock());
    // A later registration from the same module replaces the earlier one; wizards in the main
    // program go under the empty path.
    kvwizard::registry()[module] = wizard;
}

void SetStepCount(int count) {
    kvwizard::g_stepCount.store(count);
}
