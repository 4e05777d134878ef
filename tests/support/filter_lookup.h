// Registered filters and devices found by friendly name, as the hosts find them.
#pragma once
#include <dshow.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace kvtest {
// Friendly names of a category's entries, in enumeration order.
std::vector<std::wstring> friendlyNames(REFCLSID category);
// A new filter from the category's first entry with this friendly name; null
// when there is none or it cannot be created.
IBaseFilter* createByFriendlyName(REFCLSID category, const wchar_t* name);
} // namespace kvtest
