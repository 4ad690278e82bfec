/*
 * Makes clipping attachments by handing the shared vertex-attachment helper the clipping type and
 * the common dispose function.
 */
#include "gx/editor-support/sinew/clipping_attachment.h"

#include "gx/editor-support/sinew/internal/attachment_kinds.h"

snClippingAttachment* snClippingAttachment_create(const char* name)
{
    return sinew::detail::createVertexAttachmentKind<snClippingAttachment>(
        name, SN_ATTACHMENT_CLIPPING, sinew::detail::disposeVertexAttachmentKind);
}
