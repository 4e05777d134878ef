/*
 * Helpers through which the tests reach the Ridgemark module. They run regsvr32 silently on it
 * (adding /u to unregister), count its friendly name among the legacy filter category's entries,
 * and read text values under HKEY_CLASSES_ROOT, with "<absent>" for a missing key or value.
 */
#include "ridgemark_module.h"

#include "child_process.h"

#include <algorithm>

int runRegsvr32(bool unregister) {
    std::vector<std::string> argv{KV_REGSVR32, "/s"};
    if (unregister) argv.push_back("/u");
    argv.push_back(KV_RIDGEMARK_MODULE);
    return kvtest::runProgram(argv).exitCode;
}

int timesListed(const wchar_t* name) {
    const std::vector<std::wstring> names = kvtest::friendlyNames(CLSID_LegacyAmFilterCategory);
    return int(std::count(names.begin(), names.end(), name));
}

std::string classesRootValue(const std::string& key, const char* value) {
    HKEY k = NULL;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<absent>";
    // The buffer is zero-filled so a value stored without a terminator still reads as text. A
    // value longer than 4096 bytes fails the query and reads as "<absent>".
    char text[4096] = {};
    DWORD size = sizeof text;
    const LSTATUS status =
        RegQueryValueExA(k, value, NULL, NULL, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return status == ERROR_SUCCESS ? std::string(text) : "<absent>";
}
