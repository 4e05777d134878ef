// Generic-text routines: _tcs* and friends name the wide C functions when
// UNICODE/_UNICODE is defined and the 8-bit ones otherwise. Both sides are
// the C library's; "_" names the original spells differently are mapped to
// their POSIX equivalents.
#pragma once
#include "windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <strings.h>

#ifdef UNICODE
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp wcscasecmp
#define _tcsnicmp wcsncasecmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcstok wcstok
#define _tcsdup wcsdup
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstod wcstod
#define _ttoi(s) ((int)wcstol((s), nullptr, 10))
#define _ttol(s) wcstol((s), nullptr, 10)
#define _stprintf swprintf
#define _sntprintf swprintf
#define _vsntprintf vswprintf
#define _tprintf wprintf
#define _ftprintf fwprintf
#define _stscanf swscanf
#define _totlower towlower
#define _totupper towupper
#define _istdigit iswdigit
#define _istspace iswspace
#define _istalpha iswalpha
#define _istalnum iswalnum
#define _tfopen(name, mode) ::kv::tfopen((name), (mode))
#define _tmain wmain
#else
#define _tcslen strlen
#define _tcsnlen strnlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcsncat strncat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcsicmp strcasecmp
#define _tcsnicmp strncasecmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcstok strtok
#define _tcsdup strdup
#define _tcstol strtol
#define _tcstoul strtoul
#define _tcstod strtod
#define _ttoi atoi
#define _ttol atol
#define _stprintf sprintf
#define _sntprintf snprintf
#define _vsntprintf vsnprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _stscanf sscanf
#define _totlower tolower
#define _totupper toupper
#define _istdigit isdigit
#define _istspace isspace
#define _istalpha isalpha
#define _istalnum isalnum
#define _tfopen fopen
#define _tmain main
#endif

#ifdef UNICODE
#include <string>
namespace kv {
// fopen with a wide name: the name in the locale's character set.
inline FILE* tfopen(const wchar_t* name, const wchar_t* mode) {
    std::string n, m;
    for (const wchar_t* p = mode; *p; ++p)
        m += static_cast<char>(*p);
    int size = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return nullptr;
    n.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, name, -1, n.data(), size, nullptr, nullptr);
    return std::fopen(n.c_str(), m.c_str());
}
} // namespace kv
#endif
