/*
 * Creates and frees mesh attachments, maps their texture coordinates onto the atlas page and lets
 * one mesh borrow another's geometry. parentMesh decides ownership: while it is null the mesh
 * frees its own arrays, and while it is set they belong to the parent. The path and uvs stay the
 * mesh's own in both states. Linking copies pointers and counts once, so the parent needs its
 * arrays beforehand and must outlive their use.
 */
#include "gx/sinew/mesh_attachment.h"

#include "gx/sinew/internal/attachment_kinds.h"

namespace {

/** Forgets the shared arrays of a mesh that is no longer linked. */
void forgetArrays(snMeshAttachment* self)
{
    // Counts are cleared along with the pointers, so no loop runs over a null array.
    snVertexAttachment* vertices = &self->super;
    vertices->bones = nullptr;
    vertices->bonesCount = 0;
    vertices->vertices = nullptr;
    vertices->verticesCount = 0;
    vertices->worldVerticesLength = 0;
    self->regionUVs = nullptr;
    self->triangles = nullptr;
    self->trianglesCount = 0;
    self->hullLength = 0;
    self->edges = nullptr;
    self->edgesCount = 0;
}

void disposeMesh(snAttachment* attachment)
{
    auto* self = reinterpret_cast<snMeshAttachment*>(attachment);
    _snFree(self->path);
    _snFree(self->uvs);
    // This test must agree with snMeshAttachment_setParentMesh, or shared arrays would be freed
    // twice.
    if (self->parentMesh != nullptr) {
        // The arrays are the parent's.
        _snAttachment_deinit(attachment);
    } else {
        _snVertexAttachment_deinit(&self->super);
        _snFree(self->regionUVs);
        _snFree(self->triangles);
        _snFree(self->edges);
    }
    _snFree(self);
}

} // namespace

snMeshAttachment* snMeshAttachment_create(const char* name)
{
    auto* self =
        sinew::detail::createVertexAttachmentKind<snMeshAttachment>(name, SN_ATTACHMENT_MESH, disposeMesh);
    if (self != nullptr)
        snColor_setFromFloats(&self->color, 1.0f, 1.0f, 1.0f, 1.0f);
    return self;
}

void snMeshAttachment_updateUVs(snMeshAttachment* self)
{
    const int count = self->super.worldVerticesLength;
    // Allocated afresh on each call, because linking can change the number of values.
    _snFree(self->uvs);
    self->uvs = sinew::detail::allocArray<float>(count);
    if (self->uvs == nullptr || self->regionUVs == nullptr)
        return;
    const float u = self->regionU;
    const float v = self->regionV;
    const float width = self->regionU2 - self->regionU;
    const float height = self->regionV2 - self->regionV;
    const float* regionUVs = self->regionUVs;
    float* uvs = self->uvs;
    // In a turned region the axes swap and one is reversed. With u 0.5, v 0.25, width 0.25 and
    // height 0.5, the point (0.5, 1) lands at (0.75, 0.5); unturned it would be (0.625, 0.75).
    if (self->regionRotate) {
        for (int i = 0; i + 1 < count; i += 2) {
            uvs[i] = u + regionUVs[i + 1] * width;
            uvs[i + 1] = v + height - regionUVs[i] * height;
        }
    } else {
        for (int i = 0; i + 1 < count; i += 2) {
            uvs[i] = u + regionUVs[i] * width;
            uvs[i + 1] = v + regionUVs[i + 1] * height;
        }
    }
}

snMeshAttachment* snMeshAttachment_setParentMesh(snMeshAttachment* self, snMeshAttachment* parentMesh)
{
    // A mesh cannot share its own arrays (a malformed file can name a mesh as its own parent).
    if (parentMesh == self)
        return self;
    snVertexAttachment* vertices = &self->super;
    // Must be read before parentMesh is overwritten, as it tells whose arrays the mesh holds now.
    const bool wasLinked = self->parentMesh != nullptr;
    self->parentMesh = parentMesh;
    if (parentMesh == nullptr) {
        // Unlinked, the mesh would free the parent's arrays as its own: it drops them instead.
        if (wasLinked)
            forgetArrays(self);
        return self;
    }
    // Linked, it never frees the arrays it owned so far: they go now.
    if (!wasLinked) {
        _snFree(vertices->bones);
        _snFree(vertices->vertices);
        _snFree(self->regionUVs);
        _snFree(self->triangles);
        _snFree(self->edges);
    }
    const snVertexAttachment* parent = &parentMesh->super;
    // Arrays given to the parent later are not picked up. The uvs are not recomputed here either,
    // so snMeshAttachment_updateUVs has to run after linking.
    vertices->bones = parent->bones;
    vertices->bonesCount = parent->bonesCount;
    vertices->vertices = parent->vertices;
    vertices->verticesCount = parent->verticesCount;
    vertices->worldVerticesLength = parent->worldVerticesLength;
    self->regionUVs = parentMesh->regionUVs;
    self->triangles = parentMesh->triangles;
    self->trianglesCount = parentMesh->trianglesCount;
    self->hullLength = parentMesh->hullLength;
    self->edges = parentMesh->edges;
    self->edgesCount = parentMesh->edgesCount;
    self->width = parentMesh->width;
    self->height = parentMesh->height;
    return self;
}
