/*
 * Holds the inputs of one primitive draw between init and execute. The matrix and blend function
 * are copied but the program state and primitive are plain pointers, so both must outlive execute.
 * Texture, blending and program state are set first because the draw uses whatever is current.
 */
#include "gx/renderer/primitive_command.h"

#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/primitive.h"

namespace gx {

PrimitiveCommand::PrimitiveCommand()
{
    m_type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    m_primitive = primitive;
    m_mv = mv;
    m_textureID = textureID;
    m_blendType = blendType;
    m_glProgramState = glProgramState;
}

void PrimitiveCommand::execute() const
{
    GL::bindTexture2D(m_textureID);
    GL::blendFunc(m_blendType.src, m_blendType.dst);
    if (m_glProgramState)
        m_glProgramState->apply(m_mv);
    if (m_primitive)
        m_primitive->draw();
}

} // namespace gx
