#pragma once
// gx::TextureAtlas: quads of one texture kept in GL buffers and drawn with one call.

#include "gx/runtime/base/ref.h"

namespace gx {

class Texture2D;

/** What batch commands call of an atlas; the quad storage is filled in with the batch nodes. */
class TextureAtlas : public Ref
{
public:
    ~TextureAtlas() override;

    /** The texture every quad samples (retained). */
    Texture2D* getTexture() const { return m_texture; }
    /** Retains the new texture and releases the previous one. */
    void setTexture(Texture2D* texture);

    /** Draws every quad of the atlas. */
    virtual void drawQuads();

protected:
    TextureAtlas();

    Texture2D* m_texture = nullptr;
};

} // namespace gx
