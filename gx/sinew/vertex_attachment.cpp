/*
 * Hands out vertex attachment ids, frees the arrays an attachment owns and turns its vertices into
 * world points. An attachment without a bone list follows the slot's bone alone; one with a list
 * blends each point from several skeleton bones by weight. The slot's deform floats enter both
 * paths, and the caller's stride lets the points go straight into interleaved vertex data.
 */
#include "gx/sinew/vertex_attachment.h"

#include "gx/sinew/allocation_hooks.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/slot.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint32_t> s_nextVertexAttachmentId{0};
} // namespace

void _snVertexAttachment_init(snVertexAttachment* self)
{
    const uint32_t counter = s_nextVertexAttachmentId.fetch_add(1, std::memory_order_relaxed);
    // Only the low 16 bits of the counter are kept: counter 3 gives id 6144, and after 65536
    // attachments the ids start again from 0.
    self->id = static_cast<int>((counter & 0xFFFFu) << 11);
}

void _snVertexAttachment_deinit(snVertexAttachment* self)
{
    _snAttachment_deinit(&self->super);
    _snFree(self->bones);
    _snFree(self->vertices);
}

void snVertexAttachment_computeWorldVertices(const snVertexAttachment* self, const snSlot* slot, int start,
                                             int count, float* out, int offset, int stride)
{
    // count is in floats, two a vertex: with count 8, offset 0 and stride 5 the end is 20, so four
    // points land at 0, 5, 10 and 15.
    const int end = offset + (count >> 1) * stride;
    const bool deformed = slot->attachmentVerticesCount > 0;
    const float* deform = slot->attachmentVertices;

    if (self->bones == nullptr) {
        const float* vertices = deformed ? deform : self->vertices;
        const snBone* bone = slot->bone;
        const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
        const float x = bone->worldX, y = bone->worldY;
        for (int v = start, w = offset; w < end; v += 2, w += stride) {
            const float vx = vertices[v];
            const float vy = vertices[v + 1];
            out[w] = vx * a + vy * b + x;
            out[w + 1] = vx * c + vy * d + y;
        }
        return;
    }

    // Skip the bone lists of the vertices before start, counting their influences.
    int v = 0;
    int skip = 0;
    for (int i = 0; i < start; i += 2) {
        const int n = self->bones[v];
        v += n + 1;
        skip += n;
    }
    snBone* const* skeletonBones = slot->bone->skeleton->bones;
    int influence = skip * 3; // index into the (x, y, weight) triples
    // Deform floats carry no weight, so the two indices move apart: after 5 skipped influences the
    // triples go on at 15 and the deform pairs at 10.
    int deformIndex = skip * 2;
    for (int w = offset; w < end; w += stride) {
        float wx = 0.0f;
        float wy = 0.0f;
        const int n = self->bones[v++];
        for (const int last = v + n; v < last; ++v, influence += 3, deformIndex += 2) {
            const snBone* bone = skeletonBones[self->bones[v]];
            float vx = self->vertices[influence];
            float vy = self->vertices[influence + 1];
            if (deformed) {
                vx += deform[deformIndex];
                vy += deform[deformIndex + 1];
            }
            const float weight = self->vertices[influence + 2];
            // The weights are used as they stand, without being normalised: a vertex whose weights
            // do not add up to 1 is scaled accordingly, and one with no bones lands at 0, 0.
            wx += (vx * bone->a + vy * bone->b + bone->worldX) * weight;
            wy += (vx * bone->c + vy * bone->d + bone->worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}
