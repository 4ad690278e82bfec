/*
 * Builds a font from a single image cut into equal cells. The property-list and image-file
 * factories check the item size, load the image through the texture cache and hand over to the
 * texture overload, which limits the number of cells and constructs the font. The font keeps a
 * reference on its texture for its whole life, and createFontAtlas walks the grid to give every
 * whole cell the next character code.
 */
#include "gx/scene/font_char_map.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/internal/char_map_file.h"

#include <new>

namespace gx {

namespace {

// Cells of zero (or negative) size would divide by zero when the grid is counted.
bool usableItems(const char* what, int itemWidth, int itemHeight)
{
    if (itemWidth > 0 && itemHeight > 0)
        return true;
    log("FontCharMap: %s has unusable item size %d x %d", what, itemWidth, itemHeight);
    return false;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    detail::CharMapFile map;
    if (!detail::readCharMapFile("FontCharMap", plistFile, &map) ||
        !usableItems(plistFile.c_str(), map.itemWidth, map.itemHeight))
        return nullptr;
    // Loaded only after the sizes pass, so a property list with unusable sizes costs no image
    // load.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(map.directory + map.textureName);
    if (!texture) {
        log("FontCharMap: cannot load the image \"%s\" of \"%s\"", map.textureName.c_str(), plistFile.c_str());
        return nullptr;
    }
    return create(texture, map.itemWidth, map.itemHeight, map.firstChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    if (!usableItems(charMapFile.c_str(), itemWidth, itemHeight))
        return nullptr;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture) {
        log("FontCharMap: cannot load the image \"%s\"", charMapFile.c_str());
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // Tested here as well because callers can reach this overload directly, without the checks of
    // the other two.
    if (!texture || !usableItems("a texture map", itemWidth, itemHeight))
        return nullptr;
    const Size& pixels = texture->getContentSizeInPixels();
    // Whole columns times whole rows: a partial cell at the right or bottom edge does not count. A
    // 100 x 50 image with 16 x 16 items gives 6 * 3 = 18 cells. The product is taken in double so
    // that a huge grid cannot overflow before the comparison.
    const double cells =
        static_cast<double>(static_cast<int64_t>(pixels.width / static_cast<float>(itemWidth))) *
        static_cast<double>(static_cast<int64_t>(pixels.height / static_cast<float>(itemHeight)));
    if (cells > kMaxCells) {
        log("FontCharMap: %.0f cells of %d x %d exceed the %d a map may hold", cells, itemWidth, itemHeight,
            kMaxCells);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font)
        font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : m_texture(texture), m_mapStartChar(startCharMap), m_itemWidth(itemWidth), m_itemHeight(itemHeight)
{
    m_texture->retain();
}

FontCharMap::~FontCharMap()
{
    m_texture->release();
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    const Size& pixels = m_texture->getContentSizeInPixels();
    const auto rows = static_cast<int>(pixels.height / static_cast<float>(m_itemHeight));
    const auto columns = static_cast<int>(pixels.width / static_cast<float>(m_itemWidth));
    // The line height and xAdvance stay in pixels, while the cell rectangle is divided by the
    // content scale factor.
    atlas->setLineHeight(static_cast<float>(m_itemHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    // One definition serves all cells; only u and v change inside the loop.
    LetterDefinition letter;
    letter.pageIndex = 0;
    letter.offsetX = 0.0f;
    letter.offsetY = 0.0f;
    letter.valid = true;
    letter.width = static_cast<float>(m_itemWidth) / scale;
    letter.height = static_cast<float>(m_itemHeight) / scale;
    letter.xAdvance = m_itemWidth;

    // Codes run on across row ends. With 6 columns and a first code of 32, row 1, column 2 gets 32
    // + 6 + 2 = 40.
    auto code = static_cast<char32_t>(m_mapStartChar);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            letter.u = static_cast<float>(m_itemWidth) * static_cast<float>(column) / scale;
            letter.v = static_cast<float>(m_itemHeight) * static_cast<float>(row) / scale;
            atlas->addLetterDefinition(code, letter);
            ++code;
        }
    }
    // The slot must match the pageIndex of 0 given to the letters above.
    atlas->addTexture(m_texture, 0);
    return atlas;
}

std::unique_ptr<int[]> FontCharMap::getHorizontalKerning(const std::u32string& /*text*/, int& outCount) const
{
    // A zero count agrees with the null array.
    outCount = 0;
    return nullptr;
}

} // namespace gx
