#include "gx/sinew/attachment_vertices.h"

#include "gx/renderer/vertex_types.h"

namespace sinew {

unsigned short kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

AttachmentVertices::AttachmentVertices(gx::Texture2D* texture_, int vertexCount, unsigned short* indices,
                                       int indexCount)
    : texture(texture_), triangles(new gx::TrianglesCommand::Triangles())
{
    const int count = vertexCount > 0 ? vertexCount : 0;
    triangles->verts = new gx::V3F_C4B_T2F[count > 0 ? count : 1]();
    triangles->vertCount = count;
    triangles->indices = indices;
    triangles->indexCount = indexCount;
}

AttachmentVertices::~AttachmentVertices()
{
    delete[] triangles->verts;
    delete triangles;
}

} // namespace sinew
