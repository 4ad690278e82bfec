#include "gx/sinew/point_attachment.h"

#include "gx/sinew/internal/attachment_kinds.h"

snPointAttachment* snPointAttachment_create(const char* name)
{
    return sinew::detail::createVertexAttachmentKind<snPointAttachment>(
        name, SN_ATTACHMENT_POINT, sinew::detail::disposeVertexAttachmentKind);
}
