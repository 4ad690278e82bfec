/*
 * Carries one textured, two-colour triangle mesh with its material through the renderer as a
 * custom command. Init fills it in, and drawing hands it to the shared two-colour batch, while
 * useMaterial and relocate let other code bind its state and point it at other buffers.
 */
#include "gx/sinew/two_color_triangles_command.h"

#include "gx/sinew/skeleton_batch.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"

namespace sinew {

TwoColorTrianglesCommand::TwoColorTrianglesCommand()
{
    // The lambda holds this object's address, so the command must stay alive and in place until it
    // has been executed.
    func = [this] { draw(); };
}

void TwoColorTrianglesCommand::draw()
{
    SkeletonTwoColorBatch::getInstance()->batch(this);
}

void TwoColorTrianglesCommand::init(float globalOrder, gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                    gx::BlendFunc blendType, const Triangles& triangles, const gx::Mat4& mv,
                                    uint32_t flags)
{
    const uint32_t textureID = texture != nullptr ? texture->getName() : 0;
    m_alphaTextureID = texture != nullptr ? texture->getAlphaTextureName() : 0;
    CustomCommand::init(globalOrder, mv, flags);
    m_triangles = triangles;
    // Drops a trailing incomplete triangle: 7 indices become 6.
    if (m_triangles.indexCount % 3 != 0)
        m_triangles.indexCount -= m_triangles.indexCount % 3;
    m_mv = mv;

    gx::GLProgram* program = glProgramState != nullptr ? glProgramState->getGLProgram() : nullptr;
    // With an unchanged material, the ID and the batching flag from the earlier init are kept.
    if (m_textureID == textureID && m_blendType.src == blendType.src && m_blendType.dst == blendType.dst &&
        m_glProgramState == glProgramState && m_glProgram == program)
        return;
    m_textureID = textureID;
    m_blendType = blendType;
    m_glProgramState = glProgramState;
    m_glProgram = program;
    if (glProgramState != nullptr && glProgramState->getUniformCount() > 0) {
        // Uniforms of its own make it unlike any other command: drawn alone.
        m_materialID = 0;
        setSkipBatching(true);
    } else {
        setSkipBatching(false);
        m_materialID = (program != nullptr ? program->getProgram() : 0) + m_textureID + m_blendType.src +
                       m_blendType.dst + m_alphaTextureID;
    }
}

void TwoColorTrianglesCommand::useMaterial() const
{
    gx::GL::bindTexture2D(m_textureID);
    // The alpha texture goes to unit 1, beside the colour texture, when there is one.
    if (m_alphaTextureID != 0)
        gx::GL::bindTexture2DN(1, m_alphaTextureID);
    gx::GL::blendFunc(m_blendType.src, m_blendType.dst);
    if (m_glProgramState != nullptr)
        m_glProgramState->apply(m_mv);
}

// Swaps the pointers alone: the counts stay, so the new buffers must hold the same mesh.
void TwoColorTrianglesCommand::relocate(TwoColorVertex* verts, unsigned short* indices)
{
    m_triangles.verts = verts;
    m_triangles.indices = indices;
}

} // namespace sinew
