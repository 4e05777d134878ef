// Conversions shared inside the platform library. "Ansi" is the calling
// thread's locale character set (LC_CTYPE), the stand-in for the ANSI code page.
#pragma once
#include <string>
#include <string_view>

namespace kvwin32 {
std::string wideToUtf8(std::wstring_view text);
std::wstring utf8ToWide(std::string_view text);
// Characters the locale cannot represent become '?'.
std::string wideToAnsi(std::wstring_view text);
// Bytes that are not valid in the locale become U+FFFD.
std::wstring ansiToWide(std::string_view text);
} // namespace kvwin32
