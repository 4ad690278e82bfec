#include "gx/sinew/attachment_loader.h"

#include "gx/sinew/internal/memory.h"

#include <cstdio>

void _snAttachmentLoader_init(
    snAttachmentLoader* self, void (*dispose)(snAttachmentLoader* self),
    snAttachment* (*createAttachment)(snAttachmentLoader* self, snSkin* skin, snAttachmentType type,
                                      const char* name, const char* path),
    void (*configureAttachment)(snAttachmentLoader* self, snAttachment* attachment),
    void (*disposeAttachment)(snAttachmentLoader* self, snAttachment* attachment))
{
    self->operations = sinew::detail::allocZeroed<snAttachmentLoaderOperations>();
    if (self->operations == nullptr)
        return;
    self->operations->createAttachment = createAttachment;
    self->operations->configureAttachment = configureAttachment;
    self->operations->disposeAttachment = disposeAttachment;
    self->operations->dispose = dispose;
}

void _snAttachmentLoader_deinit(snAttachmentLoader* self)
{
    _snFree(self->operations);
    _snFree(self->error1);
    _snFree(self->error2);
    self->operations = nullptr;
    self->error1 = nullptr;
    self->error2 = nullptr;
}

void _snAttachmentLoader_setError(snAttachmentLoader* self, const char* error1, const char* error2)
{
    _snFree(self->error1);
    _snFree(self->error2);
    self->error1 = sinew::detail::copyText(error1);
    self->error2 = sinew::detail::copyText(error2);
}

void _snAttachmentLoader_setUnknownTypeError(snAttachmentLoader* self, snAttachmentType type)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%d", static_cast<int>(type));
    _snAttachmentLoader_setError(self, "Unknown attachment type: ", number);
}

void snAttachmentLoader_dispose(snAttachmentLoader* self)
{
    if (self == nullptr)
        return;
    if (self->operations != nullptr && self->operations->dispose != nullptr)
        self->operations->dispose(self);
    else
        _snAttachmentLoader_deinit(self);
    _snFree(self);
}

snAttachment* snAttachmentLoader_createAttachment(snAttachmentLoader* self, snSkin* skin, snAttachmentType type,
                                                  const char* name, const char* path)
{
    _snFree(self->error1);
    _snFree(self->error2);
    self->error1 = nullptr;
    self->error2 = nullptr;
    if (self->operations == nullptr || self->operations->createAttachment == nullptr)
        return nullptr;
    return self->operations->createAttachment(self, skin, type, name, path);
}

void snAttachmentLoader_configureAttachment(snAttachmentLoader* self, snAttachment* attachment)
{
    if (self->operations != nullptr && self->operations->configureAttachment != nullptr)
        self->operations->configureAttachment(self, attachment);
}

void snAttachmentLoader_disposeAttachment(snAttachmentLoader* self, snAttachment* attachment)
{
    if (self->operations != nullptr && self->operations->disposeAttachment != nullptr)
        self->operations->disposeAttachment(self, attachment);
}
