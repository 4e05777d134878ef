// Case changes of ASCII letters only: project names, tool switches and file
// extensions are compared and formed byte for byte, whatever the locale, and
// the bytes of non-ASCII names pass through unchanged.
#pragma once
#include <string>

namespace kvwizard {

inline std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

inline std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

} // namespace kvwizard
