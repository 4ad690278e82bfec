/*
 * Builds the attachment through the shared vertex-attachment template, giving it the bounding-box
 * type tag and the common disposer.
 */
#include "gx/sinew/bounding_box_attachment.h"

#include "gx/sinew/internal/attachment_kinds.h"

snBoundingBoxAttachment* snBoundingBoxAttachment_create(const char* name)
{
    return sinew::detail::createVertexAttachmentKind<snBoundingBoxAttachment>(
        name, SN_ATTACHMENT_BOUNDING_BOX, sinew::detail::disposeVertexAttachmentKind);
}
