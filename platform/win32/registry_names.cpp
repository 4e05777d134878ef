/*
 * Gives key and value names a case-folded identity that does not depend on the locale, and splits
 * backslash paths into checked parts. foldName widens the UTF-8 text and folds each character
 * through foldChar: fixed block offsets first, then the alternating-case ranges. It then narrows
 * the result back to UTF-8. The store bases its per-parent uniqueness and every name lookup on
 * that folded form.
 */
#include "registry_names.h"
#include "text_codec.h"

namespace kvwin32::registry {
namespace {
// Counted in wide characters, not UTF-8 bytes.
constexpr size_t kMaxKeyNameLength = 255;

bool in(wchar_t c, wchar_t first, wchar_t last) {
    return c >= first && c <= last;
}

// Ranges where upper and lower case alternate, upper first on even (or odd)
// code points.
wchar_t foldAlternating(wchar_t c) {
    // A code point in a range folds to the next code point when its parity matches the upper-case
    // parity. 0x0100 (even, upperEven) gives 0x0101, while 0x0101 stays as it is. In the range
    // {0x0139, 0x0148, false}, odd 0x0139 gives 0x013A.
    struct Range {
        wchar_t first, last;
        bool upperEven;
    };
    static constexpr Range kRanges[] = {
        {0x0100, 0x012F, true}, {0x0132, 0x0137, true},  {0x0139, 0x0148, false},
        {0x014A, 0x0177, true}, {0x0179, 0x017E, false}, {0x0460, 0x0481, true},
        {0x048A, 0x04BF, true}, {0x1E00, 0x1E95, true},  {0x1EA0, 0x1EFF, true},
    };
    for (const Range& r : kRanges)
        if (in(c, r.first, r.last) && ((c % 2 == 0) == r.upperEven)) return c + 1;
    return c;
}

wchar_t foldChar(wchar_t c) {
    // Each branch shifts a block by a fixed offset. 0x41 gives 0x61, 0x388 gives 0x3AD and 0x400
    // gives 0x450. 0xD7 and 0x3A2 are excluded from their blocks, and anything below 0xC0 that is
    // not A to Z comes back unchanged.
    if (in(c, L'A', L'Z')) return c + 0x20;
    if (c < 0xC0) return c;
    if (in(c, 0xC0, 0xDE) && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c == 0x386) return 0x3AC;
    if (in(c, 0x388, 0x38A)) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (in(c, 0x38E, 0x38F)) return c + 0x3F;
    if (in(c, 0x391, 0x3AB) && c != 0x3A2) return c + 0x20;
    if (in(c, 0x400, 0x40F)) return c + 0x50;
    if (in(c, 0x410, 0x42F)) return c + 0x20;
    if (in(c, 0xFF21, 0xFF3A)) return c + 0x20;
    return foldAlternating(c);
}
} // namespace

std::string foldName(std::string_view utf8) {
    std::wstring wide = utf8ToWide(utf8);
    for (wchar_t& c : wide)
        c = foldChar(c);
    return wideToUtf8(wide);
}

bool splitPath(std::string_view utf8, std::vector<std::string>& parts) {
    parts.clear();
    // Trailing separators are stripped first, so a path ending in one or more backslashes splits
    // like the same path without them.
    while (!utf8.empty() && utf8.back() == '\\')
        utf8.remove_suffix(1);
    if (utf8.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = utf8.find('\\', start);
        std::string_view part =
            utf8.substr(start, end == std::string_view::npos ? end : end - start);
        // A leading or doubled backslash produces an empty part, which makes the whole path
        // invalid.
        if (part.empty() || utf8ToWide(part).size() > kMaxKeyNameLength) return false;
        parts.emplace_back(part);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}
} // namespace kvwin32::registry
