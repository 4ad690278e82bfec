#pragma once
// gx::GL: the GL state cache that skips calls whose state is already set.

#include <cstdint>

namespace gx::GL {

/** Sets the blend function unless it equals the cached pair; (GL_ONE, GL_ZERO) switches blending off. */
void blendFunc(uint32_t sfactor, uint32_t dfactor);
/** Binds a 2D texture on unit 0 unless it is already bound there. */
void bindTexture2D(uint32_t textureId);
/** Binds a 2D texture on the given unit unless it is already bound there. */
void bindTexture2DN(uint32_t textureUnit, uint32_t textureId);
/** Forgets the texture in every unit that caches it, then deletes it. */
void deleteTexture(uint32_t textureId);
/** Forgets the cached program, blend, texture and attribute state, so the next calls reach GL. */
void invalidateStateCache();

} // namespace gx::GL
