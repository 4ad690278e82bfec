#pragma once
// gx::QuadCommand: a triangles command over quads, drawn through one index array shared by every quad command.

#include "gx/renderer/triangles_command.h"

#include <cstddef>
#include <vector>

namespace gx {

struct V3F_C4B_T2F_Quad;

/** Quads as triangles (type 7); at most 16384 quads per command. */
class QuadCommand : public TrianglesCommand
{
public:
    QuadCommand();
    ~QuadCommand() override;

    /** Resets the command for quadCount quads, growing the shared indices when they are too few. More than 16384
     *  quads are cut to 16384, with a log line. */
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ptrdiff_t quadCount, const Mat4& mv, uint32_t flags);
    /** As above with the texture's name, and its alpha texture drawn on unit 1. */
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ptrdiff_t quadCount, const Mat4& mv, uint32_t flags);

protected:
    /** Makes the shared indices hold at least `indices` entries (see grownQuadIndexCapacity). */
    void growSharedIndices(int indices);

    int m_indexSize = -1;
    // Shared arrays this command replaced: commands queued earlier in the frame may still point into them.
    std::vector<unsigned short*> m_ownedIndices;

    static unsigned short* s_sharedIndices;
    static int s_sharedIndicesCapacity;
};

} // namespace gx
