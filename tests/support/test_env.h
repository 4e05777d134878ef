// Test-process environment: a private scratch folder and registry file.
#pragma once
#include <string>

namespace kvtest {
// Folder private to this test process, removed at exit.
const std::string& scratchDir();
// Path of the build's bin/ and lib/ folders (where modules and tools land).
std::string buildBinDir();
std::string buildLibDir();
} // namespace kvtest
