/*
 * Holds one batch of triangles with the state needed to draw it, and condenses texture, blend
 * function and program state into a 32-bit material ID. init fills the command and refreshes the
 * ID when one of those changes; applyMaterial later binds that state.
 */
#include "gx/renderer/triangles_command.h"

#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"

#include <xxhash.h>

#include <cstring>

namespace gx {

TrianglesCommand::TrianglesCommand()
{
    m_type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    m_texture = nullptr;
    m_triangles = triangles;
    // Drops a trailing partial triangle: 8 indices become 6.
    if (m_triangles.indexCount % 3 != 0)
        m_triangles.indexCount -= m_triangles.indexCount % 3;
    m_mv = mv;
    // A command reused with the same material keeps its ID and skips the hash.
    if (m_textureID != textureID || m_blendType != blendType || m_glProgramState != glProgramState) {
        m_textureID = textureID;
        m_blendType = blendType;
        m_glProgramState = glProgramState;
        computeMaterialId();
    }
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags)
{
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, triangles, mv, flags);
    m_alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
    // Must follow the call above, which clears m_texture.
    m_texture = texture;
}

void TrianglesCommand::computeMaterialId()
{
    // The hashed record: program-state pointer (8 bytes), texture, blend source, blend destination, 4 zero bytes.
    unsigned char record[24] = {};
    // Widened to 64 bits so the pointer fills its 8 bytes on 32-bit platforms too.
    const uint64_t state = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_glProgramState));
    std::memcpy(record, &state, sizeof(state));
    std::memcpy(record + 8, &m_textureID, 4);
    std::memcpy(record + 12, &m_blendType.src, 4);
    std::memcpy(record + 16, &m_blendType.dst, 4);
    m_materialID = XXH32(record, sizeof(record), 0);
}

void TrianglesCommand::applyMaterial() const
{
    GL::bindTexture2D(m_textureID);
    // The separate alpha texture goes on unit 1; 0 means there is none.
    if (m_alphaTextureID != 0)
        GL::bindTexture2DN(1, m_alphaTextureID);
    GL::blendFunc(m_blendType.src, m_blendType.dst);
    if (m_glProgramState)
        m_glProgramState->apply(m_mv);
}

} // namespace gx
