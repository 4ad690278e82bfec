/*
 * Turns a rectangular image region into the corner positions and texture coordinates of a quad
 * that follows a bone. Placement takes two stages: snRegionAttachment_updateOffset bakes size,
 * scale, rotation and position into bone-space corners, then
 * snRegionAttachment_computeWorldVertices puts those corners through the bone's matrix. The second
 * stage reads only the baked corners, so a changed placement field has no effect until the offsets
 * are updated again.
 */
#include "gx/sinew/region_attachment.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/internal/attachment_kinds.h"
#include "gx/sinew/internal/math.h"

namespace {

// Each value is the index of the corner's x in offset; its y is the next float.
enum Corner { kBottomLeft = 0, kTopLeft = 2, kTopRight = 4, kBottomRight = 6 };

void disposeRegion(snAttachment* attachment)
{
    auto* self = reinterpret_cast<snRegionAttachment*>(attachment);
    _snAttachment_deinit(attachment);
    // path is read after the deinit, so the struct itself must be freed last.
    _snFree(self->path);
    _snFree(self);
}

/** Skeleton units per region pixel; 0 for a region without an unstripped size, which has nothing to show. */
float regionScale(float size, int originalSize, float scale)
{
    return originalSize != 0 ? size / static_cast<float>(originalSize) * scale : 0.0f;
}

} // namespace

snRegionAttachment* snRegionAttachment_create(const char* name)
{
    auto* self = sinew::detail::createAttachmentKind<snRegionAttachment>(name, SN_ATTACHMENT_REGION, disposeRegion);
    if (self == nullptr)
        return nullptr;
    // With both scales at zero, all four corners would collapse onto one point.
    self->scaleX = 1.0f;
    self->scaleY = 1.0f;
    snColor_setFromFloats(&self->color, 1.0f, 1.0f, 1.0f, 1.0f);
    return self;
}

void snRegionAttachment_setUVs(snRegionAttachment* self, float u, float v, float u2, float v2, int rotate)
{
    float* uvs = self->uvs;
    if (rotate) {
        // Each corner takes the pair its neighbour has in the plain layout: bottom-right gets (u2,
        // v), which is otherwise top-right's.
        const float rotated[8] = {u2, v, u2, v2, u, v2, u, v};
        for (int i = 0; i < 8; ++i)
            uvs[i] = rotated[i];
    } else {
        const float plain[8] = {u2, v2, u, v2, u, v, u2, v};
        for (int i = 0; i < 8; ++i)
            uvs[i] = plain[i];
    }
}

void snRegionAttachment_updateOffset(snRegionAttachment* self)
{
    const float regionScaleX = regionScale(self->width, self->regionOriginalWidth, self->scaleX);
    const float regionScaleY = regionScale(self->height, self->regionOriginalHeight, self->scaleY);
    // With width 100, original width 50, packed width 40, offset 5 and scaleX 1, a pixel spans 2
    // units: localX is -50 + 10 = -40 and localX2 is 40.
    const float localX = -self->width / 2.0f * self->scaleX + static_cast<float>(self->regionOffsetX) * regionScaleX;
    const float localY = -self->height / 2.0f * self->scaleY + static_cast<float>(self->regionOffsetY) * regionScaleY;
    const float localX2 = localX + static_cast<float>(self->regionWidth) * regionScaleX;
    const float localY2 = localY + static_cast<float>(self->regionHeight) * regionScaleY;
    const float radians = self->rotation * sinew::detail::kDegRad;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const float x = self->x;
    const float y = self->y;
    const auto place = [&](Corner corner, float px, float py) {
        // Rotation comes before the translation, so x and y are neither turned nor scaled.
        self->offset[corner] = px * cosine - py * sine + x;
        self->offset[corner + 1] = px * sine + py * cosine + y;
    };
    place(kBottomLeft, localX, localY);
    place(kTopLeft, localX, localY2);
    place(kTopRight, localX2, localY2);
    place(kBottomRight, localX2, localY);
}

void snRegionAttachment_computeWorldVertices(const snRegionAttachment* self, const snBone* bone, float* out,
                                             int start, int stride)
{
    const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
    const float x = bone->worldX, y = bone->worldY;
    // The output order of the corners is that of the texture coordinates.
    const Corner order[4] = {kBottomRight, kBottomLeft, kTopLeft, kTopRight};
    // Start 0 and stride 5 write pairs at 0, 5, 10 and 15, so out needs 17 floats.
    int w = start;
    for (const Corner corner : order) {
        const float ox = self->offset[corner];
        const float oy = self->offset[corner + 1];
        out[w] = ox * a + oy * b + x;
        out[w + 1] = ox * c + oy * d + y;
        w += stride;
    }
}
