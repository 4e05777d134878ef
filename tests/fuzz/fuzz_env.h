// What the fuzz targets that reach the platform share: a private registry and
// scratch folder for the process, and COM on the fuzzing thread.
#pragma once
#include <cstdint>
#include <string>

namespace kvfuzz {

// Points the registry at a fresh file in a private folder and enters COM.
// Call once, from LLVMFuzzerInitialize.
void initPlatform();

// The private folder (removed when the process ends).
const std::string& scratchDir();

// Writes the bytes to `name` in the scratch folder and returns its path.
std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size);

} // namespace kvfuzz
