// A font as text output sees it: metrics in whole pixels and one-bit glyph
// masks. Captions are drawn without anti-aliasing, so every pixel a glyph
// touches takes exactly the text colour and all others stay as they were.
#pragma once
#include <cstdint>

namespace kvgdi {

// One glyph as a one-bit mask, most significant bit first in each byte. left
// and top place the mask relative to the pen on the baseline (top counts up).
struct GlyphMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    const uint8_t* bits = nullptr;
    int advance = 0;
};

class Font {
public:
    virtual ~Font() = default;
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    // The mask stays valid until the next call on this font. Callers hold the
    // GDI lock.
    virtual GlyphMask glyph(char32_t c) const = 0;
};

// Pixel height of the surface font, close to the classic system font.
constexpr int kDefaultFontPixels = 13;

// The font a new surface draws with. KELVANE_GDI_FONT chooses it: unset or
// empty, the sans font fontconfig finds; "builtin", the embedded bitmap font;
// anything else, that font file. Whatever cannot be loaded falls back to the
// embedded font. Caller holds the GDI lock.
const Font& surfaceFont();

const Font& builtinFont();
// Null when the file is not a font FreeType can size. height as in a logical
// font: negative, the em size in pixels; positive, the cell height (ascent
// plus descent).
const Font* freetypeFont(const char* path, int faceIndex, int height = -kDefaultFontPixels);

} // namespace kvgdi
