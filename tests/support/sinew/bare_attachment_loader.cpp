/*
 * Builds an attachment loader from two callbacks. One makes an attachment from its type and name,
 * ignoring the skin and the path, and the other undoes the base initialisation.
 */
#include "tests/support/sinew/bare_attachment_loader.h"

#include "gx/sinew/allocation_hooks.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/bounding_box_attachment.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/point_attachment.h"
#include "gx/sinew/region_attachment.h"

namespace {

snAttachment* create(snAttachmentLoader* self, snSkin*, snAttachmentType type, const char* name, const char*)
{
    switch (type) {
    // The loader returns the base attachment, which regions embed one level deep and the other
    // kinds two.
    case SN_ATTACHMENT_REGION: return &snRegionAttachment_create(name)->super;
    case SN_ATTACHMENT_BOUNDING_BOX: return &snBoundingBoxAttachment_create(name)->super.super;
    case SN_ATTACHMENT_MESH:
    // A linked mesh starts as an ordinary mesh object.
    case SN_ATTACHMENT_LINKED_MESH: return &snMeshAttachment_create(name)->super.super;
    case SN_ATTACHMENT_PATH: return &snPathAttachment_create(name)->super.super;
    case SN_ATTACHMENT_POINT: return &snPointAttachment_create(name)->super.super;
    case SN_ATTACHMENT_CLIPPING: return &snClippingAttachment_create(name)->super.super;
    }
    // Reached by a type outside the switch: the error is recorded on the loader and null returned.
    _snAttachmentLoader_setUnknownTypeError(self, type);
    return nullptr;
}

void dispose(snAttachmentLoader* self)
{
    _snAttachmentLoader_deinit(self);
}

} // namespace

namespace gx::test {

snAttachmentLoader* createBareAttachmentLoader()
{
    auto* self = static_cast<snAttachmentLoader*>(_snCalloc(1, sizeof(snAttachmentLoader), __FILE__, __LINE__));
    _snAttachmentLoader_init(self, dispose, create, nullptr, nullptr);
    return self;
}

} // namespace gx::test
