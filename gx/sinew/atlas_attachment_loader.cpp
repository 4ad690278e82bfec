#include "gx/sinew/atlas_attachment_loader.h"

#include "gx/sinew/atlas.h"
#include "gx/sinew/bounding_box_attachment.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/point_attachment.h"
#include "gx/sinew/region_attachment.h"

namespace {

snAtlasRegion* findRegion(snAttachmentLoader* loader, const char* path)
{
    snAtlasRegion* region = snAtlas_findRegion(reinterpret_cast<snAtlasAttachmentLoader*>(loader)->atlas, path);
    if (region == nullptr)
        _snAttachmentLoader_setError(loader, "Region not found: ", path != nullptr ? path : "");
    return region;
}

/** The region's stripping and sizes, which region and mesh attachments keep alike. */
template <class Kind>
void copyRegionSize(Kind* self, const snAtlasRegion* region)
{
    self->regionOffsetX = region->offsetX;
    self->regionOffsetY = region->offsetY;
    self->regionWidth = region->width;
    self->regionHeight = region->height;
    self->regionOriginalWidth = region->originalWidth;
    self->regionOriginalHeight = region->originalHeight;
}

snAttachment* createRegion(snAttachmentLoader* loader, const char* name, const char* path)
{
    snAtlasRegion* region = findRegion(loader, path);
    if (region == nullptr)
        return nullptr;
    snRegionAttachment* self = snRegionAttachment_create(name);
    if (self == nullptr)
        return nullptr;
    self->rendererObject = region;
    snRegionAttachment_setUVs(self, region->u, region->v, region->u2, region->v2, region->rotate);
    copyRegionSize(self, region);
    return &self->super;
}

snAttachment* createMesh(snAttachmentLoader* loader, const char* name, const char* path)
{
    snAtlasRegion* region = findRegion(loader, path);
    if (region == nullptr)
        return nullptr;
    snMeshAttachment* self = snMeshAttachment_create(name);
    if (self == nullptr)
        return nullptr;
    self->rendererObject = region;
    self->regionU = region->u;
    self->regionV = region->v;
    self->regionU2 = region->u2;
    self->regionV2 = region->v2;
    self->regionRotate = region->rotate;
    copyRegionSize(self, region);
    return &self->super.super;
}

snAttachment* createAttachment(snAttachmentLoader* loader, snSkin* /*skin*/, snAttachmentType type,
                               const char* name, const char* path)
{
    switch (type) {
    case SN_ATTACHMENT_REGION:
        return createRegion(loader, name, path);
    case SN_ATTACHMENT_MESH:
    case SN_ATTACHMENT_LINKED_MESH:
        return createMesh(loader, name, path);
    case SN_ATTACHMENT_BOUNDING_BOX:
        return reinterpret_cast<snAttachment*>(snBoundingBoxAttachment_create(name));
    case SN_ATTACHMENT_PATH:
        return reinterpret_cast<snAttachment*>(snPathAttachment_create(name));
    case SN_ATTACHMENT_POINT:
        return reinterpret_cast<snAttachment*>(snPointAttachment_create(name));
    case SN_ATTACHMENT_CLIPPING:
        return reinterpret_cast<snAttachment*>(snClippingAttachment_create(name));
    }
    _snAttachmentLoader_setUnknownTypeError(loader, type);
    return nullptr;
}

} // namespace

snAtlasAttachmentLoader* snAtlasAttachmentLoader_create(snAtlas* atlas)
{
    auto* self = sinew::detail::allocZeroed<snAtlasAttachmentLoader>();
    if (self == nullptr)
        return nullptr;
    _snAttachmentLoader_init(&self->super, _snAttachmentLoader_deinit, createAttachment, nullptr, nullptr);
    self->atlas = atlas;
    return self;
}
