// The text form of identifiers shared by the COM ("{...}", upper case) and
// RPC ("...", lower case) functions.
#pragma once
#include "windows.h"

#include <string>

namespace kvcom {
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", 36 characters.
std::string formatGuidCore(const GUID& guid, bool upperCase);
// Parses exactly 36 characters of that form (either case); false otherwise.
template <class Char> bool parseGuidCore(const Char* text, GUID& out);
} // namespace kvcom
