#pragma once
// gx::GL: the GL state cache that skips calls whose state is already set.

#include <cstdint>

namespace gx {
class Texture2D;
} // namespace gx

namespace gx::GL {

/** Bits of the vertex attribute mask given to enableVertexAttribs (bit i = attribute location i). */
enum : uint32_t
{
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

/** Resets the director's matrix stacks and forgets every cached binding, so the next calls reach GL. */
void invalidateStateCache();
/** Forgets every cached binding (program, textures, active unit, blend pair, attributes, vertex array) and
 *  nothing else: for code that used GL behind the cache in the middle of a frame, whose matrix stacks stay. */
void forgetCachedBindings();

/** Makes the program current unless it already is. */
void useProgram(uint32_t program);
/** Forgets the program when it is the cached one, then deletes it. */
void deleteProgram(uint32_t program);

/** Sets the blend function unless it equals the cached pair; (GL_ONE, GL_ZERO) switches blending off. */
void blendFunc(uint32_t sfactor, uint32_t dfactor);

/** Binds the texture on unit 0 and, when it has one, its alpha texture on unit 1. */
void bindTexture2D(Texture2D* texture);
/** Binds a 2D texture on unit 0 unless it is already bound there. */
void bindTexture2D(uint32_t textureId);
/** Binds a 2D texture on the given unit (0 to 15) unless it is already bound there. */
void bindTexture2DN(uint32_t textureUnit, uint32_t textureId);
/** As bindTexture2DN for another texture target; the units' cache is shared with the 2D bindings. */
void bindTextureN(uint32_t textureUnit, uint32_t textureId, uint32_t textureType);
/** Forgets the texture in every unit that caches it, then deletes it. */
void deleteTexture(uint32_t textureId);

/** Binds a vertex array object unless it already is; nothing without vertex array object support. */
void bindVAO(uint32_t vaoId);
/** Unbinds the vertex array object, then enables exactly the attributes whose bits are set. */
void enableVertexAttribs(uint32_t flags);

/** Called when a new projection is loaded; nothing is cached for it. */
void markProjectionDirty();

} // namespace gx::GL
