#pragma once
// snAttachmentType: the kinds, apart from the attachment record, so loaders need not see that record.

/** The attachment kinds; a linked mesh is read as its own kind but its record is a mesh. */
enum snAttachmentType {
    SN_ATTACHMENT_REGION,
    SN_ATTACHMENT_BOUNDING_BOX,
    SN_ATTACHMENT_MESH,
    SN_ATTACHMENT_LINKED_MESH,
    SN_ATTACHMENT_PATH,
    SN_ATTACHMENT_POINT,
    SN_ATTACHMENT_CLIPPING,
};
