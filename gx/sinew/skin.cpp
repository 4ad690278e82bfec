/*
 * Builds and searches a store of attachments that links the same entries in two ways: one list
 * through all of them, which disposal walks, and bucket chains, which lookup walks. Adding puts a
 * new entry at the head of both. Nothing here unlinks a single entry, so each one lives as long as
 * its skin.
 */
#include "gx/sinew/skin.h"

#include "gx/sinew/attachment.h"
#include "gx/sinew/internal/memory.h"

#include <cstdint>

namespace {

int bucketOf(int slotIndex)
{
    // The unsigned cast keeps a negative index inside the table: -1 becomes 4294967295, which
    // gives bucket 95.
    return static_cast<int>(static_cast<uint32_t>(slotIndex) % snSkin::kBucketCount);
}

} // namespace

snSkin* snSkin_create(const char* name)
{
    auto* self = sinew::detail::allocZeroed<snSkin>();
    if (self != nullptr)
        self->name = sinew::detail::copyText(name);
    return self;
}

void snSkin_dispose(snSkin* self)
{
    if (self == nullptr)
        return;
    snSkinEntry* entry = self->entries;
    while (entry != nullptr) {
        snSkinEntry* next = entry->next;
        snAttachment_dispose(entry->attachment);
        _snFree(entry->name);
        _snFree(entry);
        entry = next;
    }
    // The nodes still point at entries freed above, so only their next links may be read here.
    for (snSkinBucketNode* node : self->buckets) {
        while (node != nullptr) {
            snSkinBucketNode* next = node->next;
            _snFree(node);
            node = next;
        }
    }
    _snFree(self->name);
    _snFree(self);
}

void snSkin_addAttachment(snSkin* self, int slotIndex, const char* name, snAttachment* attachment)
{
    // Both records are allocated before anything is linked, so a failure leaves the skin's lists
    // unchanged.
    auto* entry = sinew::detail::allocZeroed<snSkinEntry>();
    auto* node = sinew::detail::allocZeroed<snSkinBucketNode>();
    if (entry == nullptr || node == nullptr) {
        // The skin owns the attachment from the call on: without an entry nobody else would free it.
        _snFree(entry);
        _snFree(node);
        snAttachment_dispose(attachment);
        return;
    }
    entry->slotIndex = slotIndex;
    entry->name = sinew::detail::copyText(name);
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;

    snSkinBucketNode*& bucket = self->buckets[bucketOf(slotIndex)];
    node->entry = entry;
    node->next = bucket;
    // At the head, a lookup meets the newest entry first; an older one with the same key stays
    // hidden until disposal.
    bucket = node;
}

snAttachment* snSkin_getAttachment(const snSkin* self, int slotIndex, const char* name)
{
    if (self == nullptr || name == nullptr)
        return nullptr;
    for (const snSkinBucketNode* node = self->buckets[bucketOf(slotIndex)]; node != nullptr; node = node->next) {
        const snSkinEntry* entry = node->entry;
        // Slots 3 and 103 share bucket 3, so the index has to be compared as well as the name.
        if (entry->slotIndex == slotIndex && sinew::detail::sameName(entry->name, name))
            return entry->attachment;
    }
    return nullptr;
}
