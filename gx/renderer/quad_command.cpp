/*
 * Presents arrays of quads as indexed triangles for TrianglesCommand. The commands share one
 * static index array; init has growSharedIndices replace it when it is too small, then trims the
 * quad count to what the array really holds.
 */
#include "gx/renderer/quad_command.h"

#include "gx/renderer/internal/quad_indices.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/log.h"

#include <new>

namespace gx {

unsigned short* QuadCommand::s_sharedIndices = nullptr;
int QuadCommand::s_sharedIndicesCapacity = -1;

QuadCommand::QuadCommand() = default;

QuadCommand::~QuadCommand()
{
    for (unsigned short* indices : m_ownedIndices)
        delete[] indices;
}

void QuadCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ptrdiff_t quadCount, const Mat4& mv,
                       uint32_t flags)
{
    if (quadCount < 0 || !quads)
        quadCount = 0;
    if (quadCount > detail::kMaxQuadsPerCommand) {
        // Beyond this the indices no longer fit the renderer's staging array.
        gx::log("QuadCommand: %td quads exceed the limit of %d; the rest are not drawn", quadCount,
                detail::kMaxQuadsPerCommand);
        quadCount = detail::kMaxQuadsPerCommand;
    }
    // m_indexSize belongs to this command and starts at -1, so a first init reaches
    // growSharedIndices even when the shared array is already large enough.
    if (static_cast<int>(quadCount) * 6 > m_indexSize)
        growSharedIndices(static_cast<int>(quadCount) * 6);
    // Only when the shared indices could not grow.
    if (quadCount * 6 > s_sharedIndicesCapacity)
        quadCount = s_sharedIndicesCapacity > 0 ? s_sharedIndicesCapacity / 6 : 0;
    const int indexCount = static_cast<int>(quadCount) * 6;

    Triangles triangles;
    // Relies on a quad being four consecutive vertices: 3 quads become 12 vertices and 18 indices.
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quads);
    triangles.indices = s_sharedIndices;
    triangles.vertCount = static_cast<int>(quadCount) * 4;
    triangles.indexCount = indexCount;
    TrianglesCommand::init(globalOrder, textureID, glProgramState, blendType, triangles, mv, flags);
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ptrdiff_t quadCount, const Mat4& mv,
                       uint32_t flags)
{
    // A null texture gives name 0 for both the main and the alpha texture.
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, quads, quadCount, mv, flags);
    m_alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
    m_texture = texture;
}

void QuadCommand::growSharedIndices(int indices)
{
    const int capacity = detail::grownQuadIndexCapacity(s_sharedIndicesCapacity, indices);
    // The shared array needs no growth, so only this command's own record is raised; its next init
    // of this size skips the call.
    if (capacity == s_sharedIndicesCapacity) {
        m_indexSize = indices;
        return;
    }
    auto* grown = new (std::nothrow) unsigned short[static_cast<size_t>(capacity)];
    // Nothing has been changed yet, so the old array stays in use, init cuts the count to fit it,
    // and a later init tries again.
    if (!grown) {
        gx::log("QuadCommand: no memory for %d quad indices", capacity);
        return;
    }
    // The pattern never changes, so only a new array needs filling.
    for (int i = 0; i < capacity / 6; ++i) {
        // Quad 0 gives 0, 1, 2 and 3, 2, 1; quad 1 gives 4, 5, 6 and 7, 6, 5. The 16384th quad
        // ends at 65535, the largest 16-bit index.
        const int base = i * 4;
        unsigned short* quad = grown + i * 6;
        quad[0] = static_cast<unsigned short>(base);
        quad[1] = static_cast<unsigned short>(base + 1);
        quad[2] = static_cast<unsigned short>(base + 2);
        quad[3] = static_cast<unsigned short>(base + 3);
        quad[4] = static_cast<unsigned short>(base + 2);
        quad[5] = static_cast<unsigned short>(base + 1);
    }
    if (s_sharedIndices)
        m_ownedIndices.push_back(s_sharedIndices);
    s_sharedIndices = grown;
    s_sharedIndicesCapacity = capacity;
    m_indexSize = capacity;
}

} // namespace gx
