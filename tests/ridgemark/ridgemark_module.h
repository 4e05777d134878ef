// The Ridgemark module as the tests reach it: registration through the
// regsvr32 tool, and its entry in the registered-filter category.
#pragma once
#include "filter_lookup.h"

#include <streams.h>

#include <string>

// {71CEFAA4-D18E-48AC-B3CB-790D36116D03}
inline constexpr GUID kRidgemarkClsid = {
    0x71cefaa4, 0xd18e, 0x48ac, {0xb3, 0xcb, 0x79, 0x0d, 0x36, 0x11, 0x6d, 0x03}};
inline constexpr const char* kRidgemarkKey = "CLSID\\{71CEFAA4-D18E-48AC-B3CB-790D36116D03}";

// Exit status of regsvr32 [/u] on the module.
int runRegsvr32(bool unregister);

// How many entries of the registered-filter category have this friendly name.
int timesListed(const wchar_t* name);

// A registry value under HKEY_CLASSES_ROOT as text, or "<absent>".
std::string classesRootValue(const std::string& key, const char* value);
