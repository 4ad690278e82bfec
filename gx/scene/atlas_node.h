#pragma once
// gx::AtlasNode: a node that draws equally sized items cut from one texture.

#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

class Texture2D;

/** Items of one size taken from one texture; the base of LabelAtlas. Drawing the items comes with texture atlases. */
class AtlasNode : public Node
{
public:
    ~AtlasNode() override;

    /** Takes the texture (retained) cut into items of the given size; false without a texture. */
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    /** Recomputes the items; nothing in this class. */
    virtual void updateAtlasValues();
    virtual Texture2D* getTexture() const { return m_texture; }
    virtual void setTexture(Texture2D* texture);

    /** Keeps item sizes in pixels, whatever the content scale factor; set before initialisation. */
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor);
    int64_t getQuadsToDraw() const { return m_quadsToDraw; }
    void setQuadsToDraw(int64_t quadsToDraw) { m_quadsToDraw = quadsToDraw; }

protected:
    AtlasNode();

    int m_itemsPerRow = 0;
    int m_itemsPerColumn = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    // Held directly until the texture atlas exists to hold it.
    Texture2D* m_texture = nullptr;
    int64_t m_quadsToDraw = 0;
    bool m_ignoreContentScaleFactor = false;
};

} // namespace gx
