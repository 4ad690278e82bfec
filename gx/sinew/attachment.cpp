#include "gx/sinew/attachment.h"

#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/internal/memory.h"

void _snAttachment_init(snAttachment* self, const char* name, snAttachmentType type,
                        void (*dispose)(snAttachment* self))
{
    self->operations = sinew::detail::allocZeroed<snAttachmentOperations>();
    if (self->operations != nullptr)
        self->operations->dispose = dispose;
    self->name = sinew::detail::copyText(name);
    self->type = type;
}

void _snAttachment_deinit(snAttachment* self)
{
    if (self->attachmentLoader != nullptr)
        snAttachmentLoader_disposeAttachment(self->attachmentLoader, self);
    _snFree(self->operations);
    _snFree(self->name);
}

void snAttachment_dispose(snAttachment* self)
{
    if (self == nullptr)
        return;
    if (self->operations != nullptr && self->operations->dispose != nullptr) {
        self->operations->dispose(self);
        return;
    }
    // A kind whose operations record could not be allocated: free what the base owns.
    _snAttachment_deinit(self);
    _snFree(self);
}
