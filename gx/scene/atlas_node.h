#pragma once
// gx::AtlasNode: a node that draws equally sized items cut from one texture, through one texture atlas.

#include "gx/renderer/quad_command.h"
#include "gx/base/color.h"
#include "gx/scene/node.h"
#include "gx/scene/texture_protocol.h"

#include <cstdint>
#include <string>

namespace gx {

class Texture2D;
class TextureAtlas;

/** Items of one size taken from one texture, drawn from a texture atlas with one quad command; the base of
 *  LabelAtlas and TileMapAtlas. Subclasses write the quads (updateAtlasValues). */
class AtlasNode : public Node, public TextureProtocol
{
public:
    /** initWithTileFile on a new node; null when it fails. Autoreleased. */
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    ~AtlasNode() override;

    /** Loads the tile sheet through the texture cache, then initWithTexture; false when it does not load. */
    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    /** Makes a texture atlas of itemsToRender quads over the texture and counts the items per row and column;
     *  false without a texture or an atlas. */
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    /** Writes the quads; nothing in this class. */
    virtual void updateAtlasValues();
    /** The atlas's texture, or null. */
    Texture2D* getTexture() const override;
    /** Gives the atlas the texture and takes its blend function. */
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    /** Retains the new atlas and releases the old one. */
    void setTextureAtlas(TextureAtlas* textureAtlas);

    /** Keeps item sizes in pixels, whatever the content scale factor; set before initialisation. */
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor);
    int64_t getQuadsToDraw() const { return m_quadsToDraw; }
    void setQuadsToDraw(int64_t quadsToDraw) { m_quadsToDraw = quadsToDraw; }

    /** Queues one quad command for the quads to draw (no more than the atlas holds). */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /** Stores the colour as set; quads get it premultiplied by the opacity while opacity modifies RGB. */
    void setColor(const Color3B& color) override;
    /** The colour as set while opacity modifies RGB, else the node's. */
    const Color3B& getColor() const override;
    /** Keeps the colour as set and switches premultiplying the vertex colours. */
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return m_isOpacityModifyRGB; }

    /** Uninitialised; scripts' `new` makes one. */
    AtlasNode();

protected:

    /** Premultiplied textures blend with (one, one minus source alpha) and premultiply the vertex colours;
     *  others blend with (source alpha, one minus source alpha) and do not. */
    void updateBlendFunc();
    /** The colour quads carry: displayed colour and opacity, the colour times the opacity / 255 (once) while
     *  opacity modifies RGB. */
    Color4B quadColor() const;

    int m_itemsPerRow = 0;
    int m_itemsPerColumn = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    // The colour as set, before any premultiplying.
    Color3B m_colorUnmodified{0, 0, 0};
    TextureAtlas* m_textureAtlas = nullptr;
    bool m_isOpacityModifyRGB = false;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    int64_t m_quadsToDraw = 0;
    bool m_ignoreContentScaleFactor = false;
    QuadCommand m_quadCommand;
};

} // namespace gx
