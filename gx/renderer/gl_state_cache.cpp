/*
 * Remembers the program, textures, blend pair, active unit, vertex array and attribute mask last
 * set, and calls GL only when a request differs from that memory. The setters compare with the
 * file-level variables, record the new value and then issue the call. The texture binders all end
 * in bindTextureN, and enableVertexAttribs goes through bindVAO first. Code that changes these
 * bindings directly has to call forgetCachedBindings afterwards, or later requests may be skipped
 * as already set.
 */
#include "gx/renderer/gl_state_cache.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"

namespace gx::GL {

namespace {

constexpr uint32_t kMaxActiveTexture = 16;
constexpr uint32_t kMaxVertexAttribs = 16;
// Differs from the values callers normally pass, so the first request after a reset fails the
// comparison and reaches GL.
constexpr GLuint kUnknown = static_cast<GLuint>(-1);

// Main thread only, like every GL call.
GLuint s_currentProgram = kUnknown;
GLuint s_currentBoundTexture[kMaxActiveTexture] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                                   kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                                   kUnknown, kUnknown, kUnknown, kUnknown};
GLenum s_blendingSource = kUnknown;
GLenum s_blendingDest = kUnknown;
GLenum s_activeTexture = kUnknown;
// A fresh context has all attribute arrays disabled and vertex array 0 bound, which the two zeros
// here match.
uint32_t s_attributeFlags = 0;
GLuint s_currentVAO = 0;

} // namespace

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
    forgetCachedBindings();
}

void forgetCachedBindings()
{
    s_currentProgram = kUnknown;
    for (GLuint& bound : s_currentBoundTexture)
        bound = kUnknown;
    s_blendingSource = kUnknown;
    s_blendingDest = kUnknown;
    // The active unit is forgotten too: code outside the cache (or a fresh context) may have changed it, and a
    // stale value would send the next bind to the wrong unit.
    s_activeTexture = kUnknown;
    s_attributeFlags = 0;
    s_currentVAO = 0;
}

void useProgram(uint32_t program)
{
    if (program == s_currentProgram)
        return;
    s_currentProgram = program;
    glUseProgram(program);
}

void deleteProgram(uint32_t program)
{
    // GL may hand the freed name to a new program; a remembered match would then make useProgram
    // skip it.
    if (program == s_currentProgram)
        s_currentProgram = kUnknown;
    glDeleteProgram(program);
}

void blendFunc(uint32_t sfactor, uint32_t dfactor)
{
    if (sfactor == s_blendingSource && dfactor == s_blendingDest)
        return;
    s_blendingSource = sfactor;
    s_blendingDest = dfactor;
    RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState();
    // Source times one plus destination times zero is the plain source colour, so blending can be
    // off.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
        if (mirror)
            mirror->setBlend(false);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
        if (mirror) {
            mirror->setBlend(true);
            mirror->setBlendSrc(sfactor);
            mirror->setBlendDst(dfactor);
        }
    }
}

void bindTexture2D(Texture2D* texture)
{
    if (!texture)
        return;
    bindTexture2DN(0, texture->getName());
    if (const uint32_t alphaName = texture->getAlphaTextureName())
        bindTexture2DN(1, alphaName);
}

void bindTexture2D(uint32_t textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(uint32_t textureUnit, uint32_t textureId)
{
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(uint32_t textureUnit, uint32_t textureId, uint32_t textureType)
{
    // Units from 16 up are ignored without a call. The target is not part of the comparison, only
    // the unit and the texture name.
    if (textureUnit >= kMaxActiveTexture || s_currentBoundTexture[textureUnit] == textureId)
        return;
    s_currentBoundTexture[textureUnit] = textureId;
    if (s_activeTexture != GL_TEXTURE0 + textureUnit) {
        s_activeTexture = GL_TEXTURE0 + textureUnit;
        glActiveTexture(s_activeTexture);
    }
    glBindTexture(textureType, textureId);
}

void deleteTexture(uint32_t textureId)
{
    // A deleted name can be reused by the next texture created, and a unit still remembering it
    // would skip that texture's bind.
    for (GLuint& bound : s_currentBoundTexture) {
        if (bound == textureId)
            bound = kUnknown;
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(uint32_t vaoId)
{
    if (!Configuration::getInstance()->supportsShareableVAO() || s_currentVAO == vaoId)
        return;
    s_currentVAO = vaoId;
    glext::bindVertexArrayOES(vaoId);
}

void enableVertexAttribs(uint32_t flags)
{
    // GL stores attribute enables in the bound vertex array object, while s_attributeFlags
    // describes only object 0, so object 0 must be bound before the loop.
    bindVAO(0);
    for (uint32_t i = 0; i < kMaxVertexAttribs; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        // Only changed bits cause a call: going from mask 0b011 to 0b101 leaves location 0 alone,
        // disables 1 and enables 2.
        if (enabled == ((s_attributeFlags & bit) != 0))
            continue;
        if (enabled)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    s_attributeFlags = flags;
}

void markProjectionDirty() {}

} // namespace gx::GL
