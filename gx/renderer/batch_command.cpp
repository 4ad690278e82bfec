/*
 * Holds what is needed to draw a texture atlas in one go: init stores the shader, blending,
 * texture and transform, and execute later applies them and draws the quads.
 */
#include "gx/renderer/batch_command.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"

namespace gx {

BatchCommand::BatchCommand()
{
    m_type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    // The name is read now, so execute binds this texture even if the atlas changes its own in
    // between.
    m_textureID = texture ? texture->getName() : 0;
    m_shader = shader;
    m_blendType = blendType;
    m_textureAtlas = textureAtlas;
    m_mv = modelViewTransform;
}

void BatchCommand::execute()
{
    if (!m_shader || !m_textureAtlas)
        return;
    m_shader->use();
    // OpenGL sets uniforms on the current program, so use must come first.
    m_shader->setUniformsForBuiltins(m_mv);
    GL::bindTexture2D(m_textureID);
    GL::blendFunc(m_blendType.src, m_blendType.dst);
    m_textureAtlas->drawQuads();
}

} // namespace gx
