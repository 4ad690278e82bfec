#pragma once
// snAttachment: the common start of every attachment kind that a skin files and a slot shows.

#include "gx/sinew/attachment_type.h"

struct snAttachment;
struct snAttachmentLoader;

/** The operations a concrete kind supplies; dispose ends by freeing the record. */
struct snAttachmentOperations {
    void (*dispose)(snAttachment* self);
};

/** Concrete kinds start with this record, so a pointer to one is a pointer to the other. */
struct snAttachment {
    char* name;
    snAttachmentType type;
    snAttachmentOperations* operations;
    /** The loader that configured the attachment (not owned), told when it goes away; null until then. */
    snAttachmentLoader* attachmentLoader;
};

/** Copies the name, stores the type and allocates the operations record holding dispose. */
void _snAttachment_init(snAttachment* self, const char* name, snAttachmentType type,
                        void (*dispose)(snAttachment* self));
/** Tells the owning loader (when set) first, then frees the operations record and the name. */
void _snAttachment_deinit(snAttachment* self);
/** Disposes the attachment through its kind's operation; null is ignored. */
void snAttachment_dispose(snAttachment* self);
