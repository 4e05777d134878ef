// The two text forms of a new identifier that filter templates use.
#pragma once
#include "rpc.h"

#include <string>

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" as the RPC run time writes it; empty
// when the conversion fails.
std::string GuidRegistryForm(const UUID& id);
// " 0x%x, 0x%x, 0x%x,  0x%x, ... 0x%x ": the first field as a 32-bit
// number, the next two as 16-bit numbers, then the eight bytes of the last
// field, first to last; lower-case digits without leading zeros. These are
// the arguments DEFINE_GUID takes after the identifier's name.
std::string GuidArgumentForm(const UUID& id);

// A new identifier, kept as the identifier made last; returns its registry
// form (null when the conversion fails). The text stays valid until the
// next call.
const char* CreateGuidString();
// The argument form of the identifier made last.
const char* FormatGuidArguments();
