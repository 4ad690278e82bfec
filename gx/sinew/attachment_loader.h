#pragma once
// snAttachmentLoader: what the skeleton readers ask to create attachments, and tell when one goes away.

#include "gx/sinew/attachment_type.h"

struct snAttachment;
struct snAttachmentLoader;
struct snSkin;

/** The operations a loader kind supplies; configureAttachment and disposeAttachment may be null. */
struct snAttachmentLoaderOperations {
    snAttachment* (*createAttachment)(snAttachmentLoader* self, snSkin* skin, snAttachmentType type,
                                      const char* name, const char* path);
    void (*configureAttachment)(snAttachmentLoader* self, snAttachment* attachment);
    void (*disposeAttachment)(snAttachmentLoader* self, snAttachment* attachment);
    void (*dispose)(snAttachmentLoader* self);
};

/** Loader kinds start with this record. error1 and error2 describe the last failed createAttachment. */
struct snAttachmentLoader {
    char* error1;
    char* error2;
    snAttachmentLoaderOperations* operations;
};

/** Allocates and fills the operations record. */
void _snAttachmentLoader_init(
    snAttachmentLoader* self, void (*dispose)(snAttachmentLoader* self),
    snAttachment* (*createAttachment)(snAttachmentLoader* self, snSkin* skin, snAttachmentType type,
                                      const char* name, const char* path),
    void (*configureAttachment)(snAttachmentLoader* self, snAttachment* attachment),
    void (*disposeAttachment)(snAttachmentLoader* self, snAttachment* attachment));
/** Frees the operations record and both error texts; a kind's dispose operation calls it. */
void _snAttachmentLoader_deinit(snAttachmentLoader* self);
/** Frees the old error texts and stores copies of both. */
void _snAttachmentLoader_setError(snAttachmentLoader* self, const char* error1, const char* error2);
/** error1 "Unknown attachment type: ", error2 the number in decimal. */
void _snAttachmentLoader_setUnknownTypeError(snAttachmentLoader* self, snAttachmentType type);

/** Calls the kind's dispose operation, then frees the loader record; null is ignored. */
void snAttachmentLoader_dispose(snAttachmentLoader* self);
/** Clears both error texts, then returns what the kind creates (an attachment or null). */
snAttachment* snAttachmentLoader_createAttachment(snAttachmentLoader* self, snSkin* skin, snAttachmentType type,
                                                  const char* name, const char* path);
/** Lets the kind configure a filled attachment, when it has that operation. */
void snAttachmentLoader_configureAttachment(snAttachmentLoader* self, snAttachment* attachment);
/** Tells the kind that an attachment it configured goes away, when it has that operation. */
void snAttachmentLoader_disposeAttachment(snAttachmentLoader* self, snAttachment* attachment);
