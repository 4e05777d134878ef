// Helpers of the compound-file tests: paths, byte patterns, and running the
// independent reader (Debian's python3-olefile) over a file.
#pragma once
#include <objbase.h>

#include <string>
#include <vector>

namespace comtest {

std::string scratchFile(const std::string& name);
std::wstring wide(const std::string& path);
std::vector<uint8_t> pattern(size_t size, unsigned seed);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a Python script (with olefile imported as `olefile` and the
// directory checker `check_tree(ole)` defined) with sys.argv[1:] = args.
// Returns its standard output; failures show up as text other than "ok".
std::string runOlefile(const std::string& script, const std::vector<std::string>& args);

// Writes `data` into a new stream `name` of `storage`.
HRESULT writeStream(IStorage* storage, const wchar_t* name, const std::vector<uint8_t>& data);
// The whole contents of stream `name`, or an error code.
HRESULT readStream(IStorage* storage, const wchar_t* name, std::vector<uint8_t>& data);

} // namespace comtest
