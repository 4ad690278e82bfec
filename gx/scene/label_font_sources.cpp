#include "gx/scene/internal/label_font_sources.h"

namespace gx::detail {

// Bitmap-font and character-map atlases come with their readers (the .fnt parser and the character-map font);
// until those exist no such atlas can be made, and the label's setters fail as for a missing file.

FontAtlas* bitmapFontAtlas(const std::string& /*bmfontFilePath*/, const Vec2& /*imageOffset*/)
{
    return nullptr;
}

FontAtlas* charMapAtlas(const std::string& /*plistFile*/)
{
    return nullptr;
}

FontAtlas* charMapAtlas(Texture2D* /*texture*/, int /*itemWidth*/, int /*itemHeight*/, int /*startCharMap*/)
{
    return nullptr;
}

FontAtlas* charMapAtlas(const std::string& /*charMapFile*/, int /*itemWidth*/, int /*itemHeight*/,
                        int /*startCharMap*/)
{
    return nullptr;
}

int bitmapFontOriginalSize(const FontAtlas* /*atlas*/)
{
    return 0;
}

} // namespace gx::detail
