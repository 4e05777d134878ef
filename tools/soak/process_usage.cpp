/*
 * Samples this process's resident memory, descriptors, threads and mapped /dev/shm objects from
 * /proc, along with the entry count of /dev/shm. Each call reads every source afresh and keeps no
 * state.
 */
#include "process_usage.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace soak {
namespace {

// An error stops the count, so a folder that cannot be opened gives 0.
int entries(const char* folder) {
    int count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

} // namespace

Usage currentUsage() {
    Usage usage;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) usage.residentKiB = std::stol(line.substr(6));
    // The listing itself holds one descriptor open while it counts.
    usage.descriptors = entries("/proc/self/fd") - 1;
    usage.threads = entries("/proc/self/task");
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> objects;
    // One object can be mapped several times under the same path; the set counts it once.
    for (std::string line; std::getline(maps, line);)
        if (const size_t at = line.find("/dev/shm/"); at != std::string::npos)
            objects.insert(line.substr(at));
    usage.sharedMemory = static_cast<int>(objects.size());
    usage.sharedMemoryFiles = entries("/dev/shm");
    return usage;
}

} // namespace soak
