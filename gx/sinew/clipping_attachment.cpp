/*
 * Builds the attachment through the shared vertex-attachment template; the end slot is left for
 * the caller to assign.
 */
#include "gx/sinew/clipping_attachment.h"

#include "gx/sinew/internal/attachment_kinds.h"

snClippingAttachment* snClippingAttachment_create(const char* name)
{
    return sinew::detail::createVertexAttachmentKind<snClippingAttachment>(
        name, SN_ATTACHMENT_CLIPPING, sinew::detail::disposeVertexAttachmentKind);
}
