/*
 * Turns a string into textured quads by treating the bytes as indices into a grid of equal cells
 * in one texture. The property-list form of initWithString reduces to the image form, and that to
 * the texture form, which sets up the quad atlas and ends in setString. setString makes room,
 * stores the text and has updateAtlasValues write the geometry, while updateColor later changes
 * vertex colours alone. Item sizes are held in points and scaled to pixels just for texture
 * lookups.
 */
#include "gx/scene/label_atlas.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/internal/char_map_file.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace gx {

LabelAtlas* LabelAtlas::create()
{
    // Runs no init, so one of the initWithString forms has to follow before the label has a map to
    // draw from.
    auto* label = new (std::nothrow) LabelAtlas();
    if (label)
        label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap)
{
    using Init = bool (LabelAtlas::*)(const std::string&, const std::string&, int, int, int);
    // initWithString is overloaded, so its bare name has no single address; the cast to Init picks
    // the form taking an image path rather than a Texture2D pointer.
    return detail::finishCreate(new (std::nothrow) LabelAtlas(), static_cast<Init>(&LabelAtlas::initWithString),
                                string, charMapFile, itemWidth, itemHeight, startCharMap);
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile)
{
    using Init = bool (LabelAtlas::*)(const std::string&, const std::string&);
    return detail::finishCreate(new (std::nothrow) LabelAtlas(), static_cast<Init>(&LabelAtlas::initWithString),
                                string, fntFile);
}

LabelAtlas::LabelAtlas() = default;

LabelAtlas::~LabelAtlas()
{
    m_string.clear();
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    // An empty path skips the texture cache and joins the same failure exit as an image that does
    // not load.
    Texture2D* texture =
        charMapFile.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture) {
        log("LabelAtlas: cannot load the map \"%s\"", charMapFile.c_str());
        return false;
    }
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    // Tested before initWithTexture so that an oversized string sets up no atlas. At four vertices
    // a quad, 16384 quads use 65536 vertices, whose last index, 65535, still fits 16 bits.
    if (string.size() > kMaxStringLength) {
        log("LabelAtlas: a string of %zu bytes is over the %zu a label shows", string.size(), kMaxStringLength);
        return false;
    }
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size())))
        return false;
    // Must be set before setString, because updateAtlasValues subtracts it from each byte to find
    // the cell.
    m_mapStartChar = static_cast<char>(startCharMap);
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& fntFile)
{
    detail::CharMapFile map;
    if (!detail::readCharMapFile("LabelAtlas", fntFile, &map))
        return false;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The list gives pixels but the image form takes points. At scale 2, a 32-pixel item becomes
    // 16 points, and updateAtlasValues multiplies it back to 32. The cast drops fractions, so a
    // 1-pixel item at scale 2 becomes 0 and is refused below.
    const auto width = static_cast<int>(static_cast<float>(map.itemWidth) / scale);
    const auto height = static_cast<int>(static_cast<float>(map.itemHeight) / scale);
    if (width <= 0 || height <= 0) {
        log("LabelAtlas: \"%s\" has unusable item size %d x %d", fntFile.c_str(), width, height);
        return false;
    }
    // The result of the image form is the result: a map whose image cannot load is a failure.
    return initWithString(string, map.directory + map.textureName, width, height, map.firstChar);
}

void LabelAtlas::setString(const std::string& label)
{
    const size_t length = label.size();
    if (length > kMaxStringLength) {
        log("LabelAtlas: a string of %zu bytes is over the %zu a label shows; the text stays", length,
            kMaxStringLength);
        return;
    }
    const auto count = static_cast<ssize_t>(length);
    // Room is made before m_string changes, so a failed resize leaves the old text, size and quads
    // in step. A label without an atlas skips the resize and still stores its text.
    if (m_textureAtlas && count > m_textureAtlas->getTotalQuads() && !m_textureAtlas->resizeCapacity(count)) {
        log("LabelAtlas: no room for %zu quads; the text stays", length);
        return;
    }
    m_string = label;
    updateAtlasValues();
    setContentSize(
        Size(static_cast<float>(length) * static_cast<float>(m_itemWidth), static_cast<float>(m_itemHeight)));
    // The atlas's total is not lowered for a shorter text: going from six bytes to three leaves
    // six quads counted there, and this count of three is what follows the current string.
    m_quadsToDraw = static_cast<int64_t>(length);
    markFrameDirty();
}

void LabelAtlas::updateAtlasValues()
{
    // Zero items per row would divide by zero in the cell arithmetic below.
    if (m_itemsPerRow == 0 || !m_textureAtlas || !m_textureAtlas->getTexture())
        return;
    const Texture2D* texture = m_textureAtlas->getTexture();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float scale = m_ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemWide = static_cast<float>(m_itemWidth) * scale;
    const float itemHigh = static_cast<float>(m_itemHeight) * scale;
    // Quads are written straight into the atlas's array: never past its capacity.
    const auto count = std::min<ssize_t>(static_cast<ssize_t>(m_string.size()), m_textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = m_textureAtlas->getQuads();
    const Color4B color = quadColor();
    const auto start = static_cast<unsigned char>(m_mapStartChar);

    for (ssize_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(m_string[static_cast<size_t>(i)]);
        // The cast back to unsigned char makes the wrap-around. With a map starting at 48, byte 53
        // gives cell 5, and byte 32 gives -16, which becomes cell 240.
        const auto cell = static_cast<unsigned char>(byte - start);
        const int column = cell % m_itemsPerRow;
        const int row = cell / m_itemsPerRow;
        // Texture coordinates are fractions of the whole texture. With 8 items per row,
        // 32-pixel-wide items and a 256-pixel-wide texture, cell 10 is column 2 of row 1, so left
        // is 64 / 256 = 0.25 and right is 0.375.
        const float left = static_cast<float>(column) * itemWide / textureWide;
        const float right = left + itemWide / textureWide;
        const float top = static_cast<float>(row) * itemHigh / textureHigh;
        const float bottom = top + itemHigh / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        // Positions stay in points, unlike the scaled sizes used for the texture. Item i spans i
        // to i + 1 item widths, so neighbouring quads share an edge. Texture rows count downwards
        // while y grows upwards, hence the smaller texture coordinate goes with y1.
        const auto x = static_cast<float>(i) * static_cast<float>(m_itemWidth);
        const auto x1 = static_cast<float>(i + 1) * static_cast<float>(m_itemWidth);
        const auto y1 = static_cast<float>(m_itemHeight);
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x1, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, y1, 0.0f);
        quad.tr.vertices = Vec3(x1, y1, 0.0f);
        quad.tl.colors = color;
        quad.tr.colors = color;
        quad.bl.colors = color;
        quad.br.colors = color;
    }
    if (count > 0) {
        m_textureAtlas->setDirty(true);
        // The quads were written directly into the array, so the atlas has not counted them yet.
        // The total is raised by the difference only, and never reduced here.
        if (count > m_textureAtlas->getTotalQuads())
            m_textureAtlas->increaseTotalQuadsWith(count - m_textureAtlas->getTotalQuads());
    }
}

void LabelAtlas::updateColor()
{
    if (!m_textureAtlas)
        return;
    const Color4B color = quadColor();
    // Bounded by the quads already counted, not by capacity, so slots that updateAtlasValues has
    // not filled are left alone.
    const auto count = std::min<ssize_t>(static_cast<ssize_t>(m_string.size()), m_textureAtlas->getTotalQuads());
    V3F_C4B_T2F_Quad* quads = m_textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        // Working on a copy keeps the positions and texture coordinates; updateQuad then stores it
        // back with the new colours.
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.tl.colors = color;
        quad.tr.colors = color;
        quad.bl.colors = color;
        quad.br.colors = color;
        m_textureAtlas->updateQuad(&quad, i);
    }
    markFrameDirty();
}

std::string LabelAtlas::getDescription() const
{
    char text[64];
    // Only the tag goes through the fixed buffer, where even an 11-character number fits; the text
    // is appended afterwards, so its length does not matter.
    std::snprintf(text, sizeof text, "<LabelAtlas | Tag = %d, Label = '", m_tag);
    return text + m_string + "'>";
}

} // namespace gx
