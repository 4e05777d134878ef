// Small helpers the runtime's files share: text in task memory, locale-free
// case folding, UTF-16 conversion and the current time as a FILETIME.
#include "com_internal.h"

#include <chrono>
#include <cstring>

// The terminator is copied too. The result is null when task memory runs out, and the caller frees
// it with CoTaskMemFree.
LPOLESTR kvcom::taskStrDup(const std::wstring& text) {
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return copy;
}

// Case folding for names (items, storage elements, properties): ASCII and
// Latin-1, the same in every process whatever its locale.
WCHAR kvcom::upperCase(WCHAR c) {
    if (c >= L'a' && c <= L'z') return WCHAR(c - 32);
    // Latin-1 small letters 0xE0–0xFE map to 0xC0–0xDE, skipping the division sign 0xF7. 0xDF has
    // no single upper-case form and is left alone.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WCHAR(c - 32);
    // The upper case of 0xFF lies outside Latin-1, at U+0178.
    if (c == 0xFF) return WCHAR(0x178);
    return c;
}

// The strings must have equal lengths because folding maps one character to one character.
bool kvcom::equalsIgnoreCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperCase(a[i]) != upperCase(b[i])) return false;
    return true;
}

std::u16string kvcom::toUtf16(const std::wstring& text) {
    std::u16string units;
    for (WCHAR c : text) {
        uint32_t cp = uint32_t(c);
        // A character above the basic plane becomes a surrogate pair. For U+1F600, cp becomes
        // 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 =
        // 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            units += char16_t(0xD800 + (cp >> 10));
            units += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            units += char16_t(cp);
        }
    }
    return units;
}

std::wstring kvcom::fromUtf16(const std::u16string& units) {
    std::wstring text;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        // Only a high surrogate directly followed by a low one is joined. Any other unit is kept
        // as it is.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text += WCHAR(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            text += WCHAR(u);
        }
    }
    return text;
}

FILETIME kvcom::currentFileTime() {
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    // The integer division truncates nanoseconds to 100-ns ticks before the epoch offset is added.
    uint64_t ticks =
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100) +
        116444736000000000ull; // 100-ns intervals from 1601 to 1970
    // FILETIME stores the low 32 bits first.
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

std::string kvcom::narrow(const std::wstring& text) {
    // Passing -1 makes the count include the terminator, which the resize below removes again.
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(size_t(size) - 1);
    return out;
}
