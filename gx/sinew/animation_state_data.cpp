/*
 * Keeps mix durations in a two-level linked list: the outer list is searched by the animation
 * mixed from, its inner list by the animation mixed to. setMix adds missing nodes on the way down
 * and getMix walks the same path; both match animations by address, not by name. The lists own
 * their nodes but not the animations those point to.
 */
#include "gx/sinew/animation_state_data.h"

#include "gx/sinew/internal/memory.h"
#include "gx/sinew/skeleton_data.h"

/** One animation to mix to, with the duration. */
struct snAnimationStateMixTo {
    snAnimation* animation;
    float duration;
    snAnimationStateMixTo* next;
};

/** One animation mixed from, with the animations it mixes to. */
struct snAnimationStateMixFrom {
    snAnimation* animation;
    // Owned; stays empty if the first pair could not be allocated, and lookups then fall back to
    // the default.
    snAnimationStateMixTo* toEntries;
    snAnimationStateMixFrom* next;
};

namespace {

// Serves both levels; an empty list or no match yields null.
template <class Node>
Node* findNode(Node* node, const snAnimation* animation)
{
    while (node != nullptr && node->animation != animation)
        node = node->next;
    return node;
}

} // namespace

snAnimationStateData* snAnimationStateData_create(snSkeletonData* skeletonData)
{
    auto* self = sinew::detail::allocZeroed<snAnimationStateData>();
    if (self != nullptr)
        self->skeletonData = skeletonData;
    return self;
}

void snAnimationStateData_dispose(snAnimationStateData* self)
{
    if (self == nullptr)
        return;
    snAnimationStateMixFrom* from = self->entries;
    while (from != nullptr) {
        snAnimationStateMixTo* to = from->toEntries;
        while (to != nullptr) {
            // The link is read before the node holding it is freed.
            snAnimationStateMixTo* nextTo = to->next;
            _snFree(to);
            to = nextTo;
        }
        snAnimationStateMixFrom* nextFrom = from->next;
        _snFree(from);
        from = nextFrom;
    }
    _snFree(self);
}

void snAnimationStateData_setMixByName(snAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration)
{
    snAnimation* from = snSkeletonData_findAnimation(self->skeletonData, fromName);
    snAnimation* to = snSkeletonData_findAnimation(self->skeletonData, toName);
    if (from == nullptr || to == nullptr)
        return;
    snAnimationStateData_setMix(self, from, to, duration);
}

void snAnimationStateData_setMix(snAnimationStateData* self, snAnimation* from, snAnimation* to, float duration)
{
    snAnimationStateMixFrom* fromNode = findNode(self->entries, from);
    if (fromNode == nullptr) {
        fromNode = sinew::detail::allocZeroed<snAnimationStateMixFrom>();
        if (fromNode == nullptr)
            return;
        fromNode->animation = from;
        fromNode->next = self->entries;
        // Linked before the pair is allocated, so dispose still reaches this node if that
        // allocation fails.
        self->entries = fromNode;
    }
    snAnimationStateMixTo* toNode = findNode(fromNode->toEntries, to);
    if (toNode == nullptr) {
        toNode = sinew::detail::allocZeroed<snAnimationStateMixTo>();
        if (toNode == nullptr)
            return;
        toNode->animation = to;
        toNode->next = fromNode->toEntries;
        fromNode->toEntries = toNode;
    }
    // Reached for old and new pairs alike: setting A to B to 0.2 and then 0.5 leaves one node
    // holding 0.5, and B to A is untouched.
    toNode->duration = duration;
}

float snAnimationStateData_getMix(const snAnimationStateData* self, const snAnimation* from, const snAnimation* to)
{
    const snAnimationStateMixFrom* fromNode = findNode(self->entries, from);
    const snAnimationStateMixTo* toNode = fromNode != nullptr ? findNode(fromNode->toEntries, to) : nullptr;
    // A stored duration of 0 wins over a non-zero default, because the test is on the node and not
    // on its value.
    return toNode != nullptr ? toNode->duration : self->defaultMix;
}
