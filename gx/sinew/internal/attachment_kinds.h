#pragma once
// Creation of the concrete attachment kinds: a zero-filled record of the kind with its base initialised.

#include "gx/sinew/attachment.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/vertex_attachment.h"

namespace sinew::detail {

/** A zero-filled Kind (which starts with snAttachment) named name, or null when out of memory. */
template <class Kind>
Kind* createAttachmentKind(const char* name, snAttachmentType type, void (*dispose)(snAttachment* self))
{
    auto* self = allocZeroed<Kind>();
    if (self != nullptr)
        _snAttachment_init(reinterpret_cast<snAttachment*>(self), name, type, dispose);
    return self;
}

/** The same for a kind that starts with snVertexAttachment, which also takes the next vertex id. */
template <class Kind>
Kind* createVertexAttachmentKind(const char* name, snAttachmentType type, void (*dispose)(snAttachment* self))
{
    Kind* self = createAttachmentKind<Kind>(name, type, dispose);
    if (self != nullptr)
        _snVertexAttachment_init(reinterpret_cast<snVertexAttachment*>(self));
    return self;
}

/** The dispose operation of the kinds that own nothing beyond the vertex base. */
inline void disposeVertexAttachmentKind(snAttachment* self)
{
    _snVertexAttachment_deinit(reinterpret_cast<snVertexAttachment*>(self));
    _snFree(self);
}

} // namespace sinew::detail
