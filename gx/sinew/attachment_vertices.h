#pragma once
// sinew::AttachmentVertices: the engine vertices of one region or mesh attachment, built once when it is read and
// copied into command storage every frame.

#include "gx/renderer/triangles_command.h"

namespace gx {
class Texture2D;
}

namespace sinew {

class AttachmentVertices
{
public:
    /** A zeroed array of vertexCount vertices over indices (not owned: the mesh's list or the shared quad). */
    AttachmentVertices(gx::Texture2D* texture, int vertexCount, unsigned short* indices, int indexCount);
    virtual ~AttachmentVertices();

    gx::Texture2D* texture;                   // not retained: the atlas page holds it
    gx::TrianglesCommand::Triangles* triangles; // owned, with its vertex array

private:
    AttachmentVertices(const AttachmentVertices&) = delete;
    AttachmentVertices& operator=(const AttachmentVertices&) = delete;
};

/** The index list every region shares: 0, 1, 2, 2, 3, 0. */
extern unsigned short kQuadTriangles[6];

} // namespace sinew
