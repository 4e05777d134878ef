// Which font a surface draws with: the environment's choice, else the font
// that fontconfig picks for the face asked, else the embedded one.
#include "canvas.h"
#include "font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace kvgdi {
namespace {

struct FontFile {
    std::string path;
    int index = 0;
};

// The file fontconfig matches for a face, weight and slant. Answers are kept
// for the process: loading fontconfig's cache is the slow part, and programs
// ask for the same few faces again and again. Caller holds the GDI lock.
const FontFile& matchFont(const std::string& family, bool bold, bool italic) {
    static std::map<std::tuple<std::string, bool, bool>, FontFile> known;
    const auto key = std::make_tuple(family, bold, italic);
    if (auto found = known.find(key); found != known.end()) return found->second;
    FontFile& file = known[key];
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcPatternCreate();
    if (pattern) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file.path = reinterpret_cast<const char*>(path);
            FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

bool wantsBuiltin() {
    const char* choice = std::getenv("KELVANE_GDI_FONT");
    return choice && std::strcmp(choice, "builtin") == 0;
}

} // namespace

const Font& surfaceFont() {
    if (wantsBuiltin()) return builtinFont();
    const char* choice = std::getenv("KELVANE_GDI_FONT");
    const Font* font = nullptr;
    if (choice && *choice) {
        font = freetypeFont(choice, 0);
    } else {
        const FontFile& sans = matchFont("sans-serif", false, false);
        if (!sans.path.empty()) font = freetypeFont(sans.path.c_str(), sans.index);
    }
    return font ? *font : builtinFont();
}

const Font& fontFor(const LOGFONTW& logical) {
    if (wantsBuiltin()) return builtinFont();
    // Face names are matched as written; only ASCII names are looked up.
    std::string family;
    for (int i = 0; i < LF_FACESIZE && logical.lfFaceName[i]; ++i)
        if (logical.lfFaceName[i] < 0x80) family.push_back(char(logical.lfFaceName[i]));
    if (family.empty()) family = "sans-serif";
    const FontFile& file = matchFont(family, logical.lfWeight >= FW_SEMIBOLD, logical.lfItalic);
    // Beyond a few hundred pixels a height is a mistake, not a caption.
    constexpr int kLargest = 512;
    const int height = logical.lfHeight ? std::clamp(int(logical.lfHeight), -kLargest, kLargest)
                                        : -kDefaultFontPixels;
    const Font* font =
        file.path.empty() ? nullptr : freetypeFont(file.path.c_str(), file.index, height);
    return font ? *font : builtinFont();
}

} // namespace kvgdi
