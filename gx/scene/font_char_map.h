#pragma once
// gx::FontCharMap: a font cut from one image into equal cells holding consecutive character codes.

#include "gx/scene/font.h"

#include <string>

namespace gx {

class Texture2D;

/**
 * Cells of itemWidth × itemHeight pixels, read row by row from the top left, the first holding startCharMap. Item
 * sizes below 1 and grids of more than kMaxCells cells are refused (logged).
 */
class FontCharMap : public Font
{
public:
    /** Most cells one map may define. */
    static constexpr int kMaxCells = 65536;

    /** From a property list ("textureFilename" next to it, "itemWidth", "itemHeight", "firstChar"). Autoreleased;
     *  null when the image does not load or the sizes cannot be used. */
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    ~FontCharMap() override;

    /** A new atlas (the caller owns its reference) whose only page is the texture. */
    FontAtlas* createFontAtlas() override;
    /** Character maps have no kerning: always null. */
    std::unique_ptr<int[]> getHorizontalKerning(const std::u32string& text, int& outCount) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Retained: a texture given by the caller must outlive the font that will make atlases of it.
    Texture2D* m_texture = nullptr;
    int m_mapStartChar = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
};

} // namespace gx
