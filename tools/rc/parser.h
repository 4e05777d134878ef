// Turns the preprocessed token stream of a script into resources.
#pragma once
#include "model.h"
#include "token.h"

#include <functional>
#include <vector>

namespace kvrc {

// Reads a file named in the script (icons, custom data) relative to the
// folder of the script line that names it; returns its bytes.
using FileReader = std::function<std::vector<uint8_t>(const std::string& name, const Location&)>;

std::vector<Resource> parseScript(const std::vector<Token>& tokens, const FileReader& readFile);

} // namespace kvrc
