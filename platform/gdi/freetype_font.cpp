// Outline fonts through FreeType, rendered as one-bit masks at the surface
// font size. Loaded faces and their rendered glyphs are kept for the life of
// the process.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvgdi {
namespace {

// 26.6 fixed point to whole pixels, rounding away from the baseline so the
// cell always holds the glyphs.
int ceilPixels(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}

// Captions redraw the same few characters every frame, and each is measured
// before it is drawn: rendering is done once per glyph and kept. The cache is
// keyed by glyph index, so characters the face lacks share its "missing"
// glyph and the cache never outgrows the face.
class FreeTypeFont : public Font {
public:
    explicit FreeTypeFont(FT_Face face) : face_(face) {}
    ~FreeTypeFont() override { FT_Done_Face(face_); }
    int ascent() const override { return ceilPixels(face_->size->metrics.ascender); }
    int descent() const override { return ceilPixels(-face_->size->metrics.descender); }

    GlyphMask glyph(char32_t c) const override {
        const FT_UInt index = FT_Get_Char_Index(face_, c);
        auto known = rendered_.find(index);
        if (known == rendered_.end()) known = rendered_.emplace(index, render(index)).first;
        GlyphMask mask = known->second.mask;
        mask.bits = known->second.bits.data();
        return mask;
    }

private:
    struct Rendered {
        GlyphMask mask; // bits unset: they live in `bits`
        std::vector<uint8_t> bits;
    };

    Rendered render(FT_UInt index) const {
        Rendered glyph;
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return glyph;
        const FT_GlyphSlot slot = face_->glyph;
        glyph.mask.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        // Rendered outlines come top row first; anything else is not drawn.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0) return glyph;
        glyph.mask.left = slot->bitmap_left;
        glyph.mask.top = slot->bitmap_top;
        glyph.mask.width = static_cast<int>(bitmap.width);
        glyph.mask.rows = static_cast<int>(bitmap.rows);
        glyph.mask.pitch = bitmap.pitch;
        glyph.bits.assign(bitmap.buffer, bitmap.buffer + size_t(bitmap.pitch) * bitmap.rows);
        return glyph;
    }

    FT_Face face_;
    mutable std::unordered_map<FT_UInt, Rendered> rendered_;
};

FT_UInt emPixels(FT_Face face, int height) {
    if (height < 0) return FT_UInt(-height);
    const long cell = long(face->ascender) - long(face->descender);
    if (!FT_IS_SCALABLE(face) || cell <= 0) return FT_UInt(height);
    return FT_UInt(std::max(1L, (long(height) * face->units_per_EM + cell / 2) / cell));
}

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

const Font* freetypeFont(const char* path, int faceIndex, int height) {
    static Library library;
    if (!library.ft) return nullptr;
    const std::string key = std::to_string(height) + ':' + std::to_string(faceIndex) + ':' + path;
    auto known = library.fonts.find(key);
    if (known != library.fonts.end()) return known->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(library.ft, path, faceIndex, &face)) return nullptr;
    if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(face, 0, emPixels(face, height))) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto font = std::make_unique<FreeTypeFont>(face);
    const Font* result = font.get();
    library.fonts.emplace(key, std::move(font));
    return result;
}

} // namespace kvgdi
