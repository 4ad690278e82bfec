#pragma once
// gx::TextureProtocol: the interface of nodes that draw one texture with a blend function.

#include "gx/scene/blend_protocol.h"

namespace gx {

class Texture2D;

/** Implemented by nodes whose texture can be read and replaced. */
class TextureProtocol : public BlendProtocol
{
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace gx
