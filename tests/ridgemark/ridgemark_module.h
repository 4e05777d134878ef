// The Ridgemark module as the tests reach it: registration through the
// regsvr32 tool, and lookup by friendly name as the host does it.
#pragma once
#include <streams.h>

#include <string>

// {71CEFAA4-D18E-48AC-B3CB-790D36116D03}
inline constexpr GUID kRidgemarkClsid = {
    0x71cefaa4, 0xd18e, 0x48ac, {0xb3, 0xcb, 0x79, 0x0d, 0x36, 0x11, 0x6d, 0x03}};
inline constexpr const char* kRidgemarkKey = "CLSID\\{71CEFAA4-D18E-48AC-B3CB-790D36116D03}";

// Exit status of regsvr32 [/u] on the module.
int runRegsvr32(bool unregister);

// The registered-filter category entry named "Ridgemark Filter", bound to a
// new filter; null when there is none.
IBaseFilter* createByFriendlyName(const wchar_t* name);
bool listedInFilterCategory(const wchar_t* name);

// A registry value under HKEY_CLASSES_ROOT as text, or "<absent>".
std::string classesRootValue(const std::string& key, const char* value);
