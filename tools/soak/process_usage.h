// What this process holds, read from /proc: the figures a soak run compares
// between its start and its end.
#pragma once
#include <string>

namespace soak {

struct Usage {
    long residentKiB = 0;
    int descriptors = 0;
    int threads = 0;
    int sharedMemory = 0;      // distinct POSIX shared-memory objects mapped
    int sharedMemoryFiles = 0; // entries of /dev/shm (every process's)
};

Usage currentUsage();

} // namespace soak
