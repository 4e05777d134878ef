// Which font a surface draws with: the environment's choice, else the sans
// font that fontconfig picks, else the embedded one.
#include "font.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kvgdi {
namespace {

struct FontFile {
    std::string path;
    int index = 0;
};

// Asked once per process: loading fontconfig's cache is the slow part.
const FontFile& systemSansFont() {
    static const FontFile found = [] {
        FontFile file;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return file;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (pattern) {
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
    }();
    return found;
}

} // namespace

const Font& surfaceFont() {
    const char* choice = std::getenv("KELVANE_GDI_FONT");
    if (choice && std::strcmp(choice, "builtin") == 0) return builtinFont();
    const Font* font = nullptr;
    if (choice && *choice) {
        font = freetypeFont(choice, 0);
    } else {
        const FontFile& sans = systemSansFont();
        if (!sans.path.empty()) font = freetypeFont(sans.path.c_str(), sans.index);
    }
    return font ? *font : builtinFont();
}

} // namespace kvgdi
