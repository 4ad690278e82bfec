#pragma once
// gx::BlendProtocol: the interface of nodes whose blend function can be read and set.

#include "gx/base/color.h"

namespace gx {

/** Implemented by nodes that blend what they draw. */
class BlendProtocol
{
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace gx
