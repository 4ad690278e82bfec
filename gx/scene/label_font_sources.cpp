/*
 * Label code reaches the font atlas cache through these calls, which pass their arguments on
 * unchanged, and can ask an atlas for its bitmap font's original size.
 */
#include "gx/scene/internal/label_font_sources.h"

#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_fnt.h"

namespace gx::detail {

FontAtlas* bitmapFontAtlas(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    return FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
}

FontAtlas* charMapAtlas(const std::string& plistFile)
{
    return FontAtlasCache::getFontAtlasCharMap(plistFile);
}

FontAtlas* charMapAtlas(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
}

FontAtlas* charMapAtlas(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
}

int bitmapFontOriginalSize(const FontAtlas* atlas)
{
    // A null atlas, or one whose font is not a FontFNT, yields 0, which updateBMFontScale takes as
    // "keep the scale at 1".
    const auto* font = atlas ? dynamic_cast<const FontFNT*>(atlas->getFont()) : nullptr;
    return font ? font->getOriginalFontSize() : 0;
}

} // namespace gx::detail
