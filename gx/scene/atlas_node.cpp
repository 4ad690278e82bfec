/*
 * Holds a texture atlas and draws a chosen number of its quads with one command. initWithTexture
 * builds the atlas, works out the blending and counts how many tiles fit; draw later submits the
 * quads. Whether the atlas's texture has premultiplied alpha sets both the blend function and the
 * flag by which quadColor scales colours, so the two have to change together, as updateBlendFunc
 * does.
 */
#include "gx/scene/atlas_node.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"

#include <algorithm>
#include <new>

namespace gx {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    return detail::finishCreate(new (std::nothrow) AtlasNode(), &AtlasNode::initWithTileFile, tile, tileWidth,
                                tileHeight, itemsToRender);
}

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode()
{
    detail::releaseAndClear(m_textureAtlas);
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    // An empty name becomes a null texture, which makes initWithTexture return false.
    Texture2D* texture = tile.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(tile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    m_itemWidth = tileWidth;
    m_itemHeight = tileHeight;
    m_colorUnmodified = Color3B::WHITE;
    m_isOpacityModifyRGB = true;
    m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // The assignments above have already been made when this returns false; the atlas, tile counts
    // and quad count have not.
    if (!texture || itemsToRender < 0)
        return false;
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, itemsToRender);
    if (!atlas)
        return false;
    // The atlas has to be in place before updateBlendFunc, which reaches the texture through it.
    setTextureAtlas(atlas);
    updateBlendFunc();

    const Size size = m_ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Only whole tiles count: a texture 100 wide with tiles of 32 gives 3 per row. A tile size of
    // 0 or less gives 0 instead of a division by zero.
    m_itemsPerRow = tileWidth > 0 ? static_cast<int>(size.width / static_cast<float>(tileWidth)) : 0;
    m_itemsPerColumn = tileHeight > 0 ? static_cast<int>(size.height / static_cast<float>(tileHeight)) : 0;
    m_quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorNoMVP, texture));
    return true;
}

void AtlasNode::updateAtlasValues() {}

Texture2D* AtlasNode::getTexture() const
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!m_textureAtlas)
        return;
    m_textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    detail::setRetained(m_textureAtlas, textureAtlas);
}

void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    // No texture counts as premultiplied, matching the blend function initWithTexture starts with.
    const bool premultiplied = !texture || texture->hasPremultipliedAlpha();
    m_blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

// The node's own colour stays the colour as set: premultiplying it there as well would apply the opacity twice,
// and a parent's cascading opacity would find a colour premultiplied by a stale value.
void AtlasNode::setColor(const Color3B& color)
{
    m_colorUnmodified = color;
    Node::setColor(color);
}

const Color3B& AtlasNode::getColor() const
{
    return m_isOpacityModifyRGB ? m_colorUnmodified : Node::getColor();
}

void AtlasNode::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    // Read before the flag changes, because getColor picks its source by that flag. The colour is
    // then set again, so both stored colours agree under the new mode.
    const Color3B color = getColor();
    m_isOpacityModifyRGB = isOpacityModifyRGB;
    setColor(color);
}

Color4B AtlasNode::quadColor() const
{
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    if (!m_isOpacityModifyRGB)
        return Color4B(color, opacity);
    // The products are computed as int, so they cannot overflow a byte before the division, which
    // rounds down: a channel of 200 at opacity 128 becomes 25600 / 255 = 100.
    return Color4B(static_cast<uint8_t>(color.r * opacity / 255), static_cast<uint8_t>(color.g * opacity / 255),
                   static_cast<uint8_t>(color.b * opacity / 255), opacity);
}

void AtlasNode::setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
{
    m_ignoreContentScaleFactor = ignoreContentScaleFactor;
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || !m_textureAtlas)
        return;
    // A count set beyond the quads the atlas holds would have the command read past them.
    const int64_t quads = std::min<int64_t>(m_quadsToDraw, m_textureAtlas->getTotalQuads());
    // With m_quadsToDraw at 10 and 6 quads in the atlas, 6 are drawn; a count of zero or less adds
    // no command.
    if (quads <= 0)
        return;
    m_quadCommand.init(getGlobalZOrder(), m_textureAtlas->getTexture(), getGLProgramState(), m_blendFunc,
                       m_textureAtlas->getQuads(), static_cast<ptrdiff_t>(quads), transform, flags);
    renderer->addCommand(&m_quadCommand);
}

} // namespace gx
