#include "gx/sinew/path_attachment.h"

#include "gx/sinew/internal/attachment_kinds.h"

namespace {

void disposePath(snAttachment* attachment)
{
    auto* self = reinterpret_cast<snPathAttachment*>(attachment);
    _snVertexAttachment_deinit(&self->super);
    _snFree(self->lengths);
    _snFree(self);
}

} // namespace

snPathAttachment* snPathAttachment_create(const char* name)
{
    return sinew::detail::createVertexAttachmentKind<snPathAttachment>(name, SN_ATTACHMENT_PATH, disposePath);
}
