// Key and value names: case-insensitive identity, original spelling kept.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kvwin32::registry {
// The identity of a name (UTF-8 in, UTF-8 out): letters of the Latin, Greek,
// Cyrillic and fullwidth-Latin alphabets fold to lower case; everything else
// compares exactly. The table is fixed, so a database means the same on every
// machine whatever the locale.
std::string foldName(std::string_view utf8);

// Splits "A\B\C" into its parts. A trailing backslash is ignored; an empty
// part or a part over 255 characters makes the path invalid (false).
bool splitPath(std::string_view utf8, std::vector<std::string>& parts);
} // namespace kvwin32::registry
