// Standard-library forms of the text conversions of win32/text.h, for the
// C++ tools and filters that keep text in std::string / std::wstring.
#pragma once
#include "windows.h"

#include <string>

namespace kv {

// 8-bit text (UTF-8 unless another code page is named) as wide text; a text
// that cannot be converted gives an empty result.
inline std::wstring toWide(const std::string& text, UINT codePage = CP_UTF8) {
    const int size = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

// Wide text as 8-bit text (UTF-8 unless another code page is named).
inline std::string toNarrow(const wchar_t* text, UINT codePage = CP_UTF8) {
    const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size - 1));
    return narrow;
}

} // namespace kv
