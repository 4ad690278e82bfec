#include "gx/renderer/gl_state_cache.h"

#include "gx/renderer/gl.h"

namespace gx::GL {

namespace {

constexpr int kMaxActiveTexture = 16;
constexpr GLuint kUnknown = static_cast<GLuint>(-1);

// Main thread only, like every GL call. The active unit survives an invalidation: GL keeps it too.
GLuint s_currentBoundTexture[kMaxActiveTexture] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                                   kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                                   kUnknown, kUnknown, kUnknown, kUnknown};
GLenum s_blendingSource = kUnknown;
GLenum s_blendingDest = kUnknown;
GLenum s_activeTexture = kUnknown;

} // namespace

void blendFunc(uint32_t sfactor, uint32_t dfactor)
{
    if (sfactor == s_blendingSource && dfactor == s_blendingDest)
        return;
    s_blendingSource = sfactor;
    s_blendingDest = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(uint32_t textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(uint32_t textureUnit, uint32_t textureId)
{
    if (textureUnit >= static_cast<uint32_t>(kMaxActiveTexture) || s_currentBoundTexture[textureUnit] == textureId)
        return;
    s_currentBoundTexture[textureUnit] = textureId;
    if (s_activeTexture != GL_TEXTURE0 + textureUnit) {
        s_activeTexture = GL_TEXTURE0 + textureUnit;
        glActiveTexture(s_activeTexture);
    }
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void deleteTexture(uint32_t textureId)
{
    for (GLuint& bound : s_currentBoundTexture) {
        if (bound == textureId)
            bound = kUnknown;
    }
    glDeleteTextures(1, &textureId);
}

void invalidateStateCache()
{
    for (GLuint& bound : s_currentBoundTexture)
        bound = kUnknown;
    s_blendingSource = kUnknown;
    s_blendingDest = kUnknown;
}

} // namespace gx::GL
