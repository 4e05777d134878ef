// Outline fonts through FreeType, rendered as one-bit masks at the surface
// font size. Loaded faces are kept for the life of the process.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <string>

namespace kvgdi {
namespace {

// 26.6 fixed point to whole pixels, rounding away from the baseline so the
// cell always holds the glyphs.
int ceilPixels(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}

class FreeTypeFont : public Font {
public:
    explicit FreeTypeFont(FT_Face face) : face_(face) {}
    ~FreeTypeFont() override { FT_Done_Face(face_); }
    int ascent() const override { return ceilPixels(face_->size->metrics.ascender); }
    int descent() const override { return ceilPixels(-face_->size->metrics.descender); }

    GlyphMask glyph(char32_t c) const override {
        GlyphMask mask;
        FT_UInt index = FT_Get_Char_Index(face_, c);
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return mask;
        const FT_GlyphSlot slot = face_->glyph;
        mask.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        // Rendered outlines come top row first; anything else is not drawn.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0) return mask;
        mask.left = slot->bitmap_left;
        mask.top = slot->bitmap_top;
        mask.width = static_cast<int>(bitmap.width);
        mask.rows = static_cast<int>(bitmap.rows);
        mask.pitch = bitmap.pitch;
        mask.bits = bitmap.buffer;
        return mask;
    }

private:
    FT_Face face_;
};

struct Library {
    FT_Library ft = nullptr;
    // Declared after ft so the faces go before the library does.
    std::map<std::string, std::unique_ptr<FreeTypeFont>> fonts;
    Library() {
        if (FT_Init_FreeType(&ft)) ft = nullptr;
    }
    ~Library() {
        fonts.clear();
        if (ft) FT_Done_FreeType(ft);
    }
};

} // namespace

const Font* freetypeFont(const char* path, int faceIndex) {
    static Library library;
    if (!library.ft) return nullptr;
    const std::string key = std::to_string(faceIndex) + ':' + path;
    auto known = library.fonts.find(key);
    if (known != library.fonts.end()) return known->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(library.ft, path, faceIndex, &face)) return nullptr;
    if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(face, 0, kDefaultFontPixels)) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto font = std::make_unique<FreeTypeFont>(face);
    const Font* result = font.get();
    library.fonts.emplace(key, std::move(font));
    return result;
}

} // namespace kvgdi
