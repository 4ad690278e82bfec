#pragma once
// snSkin: a named set of attachments, each filed under a slot index and a name.
//
// Entries sit on one list (newest first) and in one of 100 buckets chosen by the slot index taken as an unsigned
// 32-bit number modulo 100, so a lookup walks only the entries of slots that share its bucket.

struct snAttachment;

/** An attachment of the skin, filed under (slotIndex, name). */
struct snSkinEntry {
    int slotIndex;
    char* name;               // owned
    snAttachment* attachment; // owned
    snSkinEntry* next;
};

/** A bucket's list node, pointing at one entry. */
struct snSkinBucketNode {
    snSkinEntry* entry;
    snSkinBucketNode* next;
};

struct snSkin {
    static constexpr int kBucketCount = 100;

    char* name;
    snSkinEntry* entries;
    snSkinBucketNode* buckets[kBucketCount];
};

/** An empty skin; the name is copied. */
snSkin* snSkin_create(const char* name);
/** Disposes every entry's attachment, frees entries, bucket nodes, the name and the skin; null is ignored. */
void snSkin_dispose(snSkin* self);
/** Files the attachment under (slotIndex, name); the skin owns it from now on. A later pair of the same key wins. */
void snSkin_addAttachment(snSkin* self, int slotIndex, const char* name, snAttachment* attachment);
/** The attachment filed under (slotIndex, name), or null (also for a null name). */
snAttachment* snSkin_getAttachment(const snSkin* self, int slotIndex, const char* name);
