#pragma once
// Where a label gets the atlases of its bitmap-font and character-map kinds, and a bitmap font's own size.

#include <string>

namespace gx {
class FontAtlas;
class Texture2D;
struct Vec2;
} // namespace gx

namespace gx::detail {

/** The atlas of a .fnt file placed at the image offset; null when it cannot be used. */
FontAtlas* bitmapFontAtlas(const std::string& bmfontFilePath, const Vec2& imageOffset);
/** The atlas of a character-map property list; null when it cannot be used. */
FontAtlas* charMapAtlas(const std::string& plistFile);
/** The atlas of a character-map texture cut into items; null when it cannot be used. */
FontAtlas* charMapAtlas(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
/** The atlas of a character-map image file cut into items; null when it cannot be used. */
FontAtlas* charMapAtlas(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
/** The size a bitmap font was drawn at (its .fnt "size"); 0 for other atlases. */
int bitmapFontOriginalSize(const FontAtlas* atlas);

} // namespace gx::detail
