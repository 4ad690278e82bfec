/*
 * Manages the life of the shared skeleton data and finds its records by name. Holders are counted:
 * create starts at one, retain adds one, and the dispose that reaches zero frees the lists, the
 * name tables, the record and then the atlas and loader it owns. Lookups all go through findIndex,
 * which uses the name tables when a reader has made them and scans the list otherwise.
 */
#include "gx/sinew/skeleton_data.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/atlas.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/name_table.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/transform_constraint_data.h"

namespace {

using sinew::detail::NameTable;

// table is a pointer to a member and not the table itself, because self->names may be null and is
// only followed after the test. Once the tables exist they alone decide: a record that was put
// into a list without being added to its table is not found, even though a scan would see it.
template <class Record>
int findIndex(const snSkeletonData* self, NameTable snSkeletonDataNames::*table, Record* const* records, int count,
              const char* name)
{
    if (name == nullptr)
        return -1;
    if (self->names != nullptr)
        return sinew::detail::findName(self->names->*table, records, name);
    for (int i = 0; i < count; ++i) {
        // A reader that fails part way leaves null entries behind.
        if (records[i] != nullptr && sinew::detail::sameName(records[i]->name, name))
            return i;
    }
    return -1;
}

template <class Record>
Record* find(const snSkeletonData* self, NameTable snSkeletonDataNames::*table, Record* const* records, int count,
             const char* name)
{
    const int index = findIndex(self, table, records, count, name);
    return index >= 0 ? records[index] : nullptr;
}

template <class Record>
void disposeAll(Record** records, int count, void (*dispose)(Record*))
{
    // A reader that stopped part way has null entries in its lists, and they are passed on as
    // well, so the function given as dispose has to accept null.
    for (int i = 0; i < count; ++i)
        dispose(records[i]);
    _snFree(records);
}

} // namespace

snSkeletonData* snSkeletonData_create()
{
    auto* self = sinew::detail::allocZeroed<snSkeletonData>();
    if (self != nullptr)
        self->referenceCount = 1;
    return self;
}

void snSkeletonData_retain(snSkeletonData* self)
{
    ++self->referenceCount;
}

void snSkeletonData_dispose(snSkeletonData* self)
{
    if (self == nullptr)
        return;
    // With two holders the first dispose takes the count to 1 and returns; the second takes it to
    // 0 and goes on to free. A holder that did not retain would free the data under the others.
    if (--self->referenceCount > 0)
        return;

    disposeAll(self->bones, self->bonesCount, snBoneData_dispose);
    disposeAll(self->slots, self->slotsCount, snSlotData_dispose);
    // Attachments go first: disposing one calls back into its loader, and its renderer data points into the atlas.
    disposeAll(self->skins, self->skinsCount, snSkin_dispose);
    disposeAll(self->events, self->eventsCount, snEventData_dispose);
    disposeAll(self->animations, self->animationsCount, snAnimation_dispose);
    disposeAll(self->ikConstraints, self->ikConstraintsCount, snIkConstraintData_dispose);
    disposeAll(self->transformConstraints, self->transformConstraintsCount, snTransformConstraintData_dispose);
    disposeAll(self->pathConstraints, self->pathConstraintsCount, snPathConstraintData_dispose);
    _snFree(self->hash);
    _snFree(self->version);
    snSkeletonData_freeNames(self);

    // The record goes before the atlas and the loader, so both are read out of it first.
    snAtlas* atlas = self->ownedAtlas;
    snAttachmentLoader* loader = self->ownedAttachmentLoader;
    _snFree(self);
    snAtlas_dispose(atlas);
    snAttachmentLoader_dispose(loader);
}

snBoneData* snSkeletonData_findBone(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::bones, self->bones, self->bonesCount, name);
}

int snSkeletonData_findBoneIndex(const snSkeletonData* self, const char* name)
{
    return findIndex(self, &snSkeletonDataNames::bones, self->bones, self->bonesCount, name);
}

snSlotData* snSkeletonData_findSlot(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::slots, self->slots, self->slotsCount, name);
}

int snSkeletonData_findSlotIndex(const snSkeletonData* self, const char* name)
{
    return findIndex(self, &snSkeletonDataNames::slots, self->slots, self->slotsCount, name);
}

snSkin* snSkeletonData_findSkin(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::skins, self->skins, self->skinsCount, name);
}

snEventData* snSkeletonData_findEvent(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::events, self->events, self->eventsCount, name);
}

snAnimation* snSkeletonData_findAnimation(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::animations, self->animations, self->animationsCount, name);
}

snIkConstraintData* snSkeletonData_findIkConstraint(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::ikConstraints, self->ikConstraints, self->ikConstraintsCount, name);
}

snTransformConstraintData* snSkeletonData_findTransformConstraint(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::transformConstraints, self->transformConstraints,
                self->transformConstraintsCount, name);
}

snPathConstraintData* snSkeletonData_findPathConstraint(const snSkeletonData* self, const char* name)
{
    return find(self, &snSkeletonDataNames::pathConstraints, self->pathConstraints, self->pathConstraintsCount, name);
}

// Makes the zeroed tables on the first call and returns the same ones afterwards. Null means out
// of memory, and the caller has to check for it. From here on lookups no longer scan, so whoever
// calls this must also add every record's name.
snSkeletonDataNames* snSkeletonData_indexNames(snSkeletonData* self)
{
    if (self->names == nullptr)
        self->names = sinew::detail::allocZeroed<snSkeletonDataNames>();
    return self->names;
}

// Frees the eight tables, then the record that holds them. names is set to null so that lookups
// made after this fall back to the scan and a second call does nothing.
void snSkeletonData_freeNames(snSkeletonData* self)
{
    snSkeletonDataNames* names = self->names;
    if (names == nullptr)
        return;
    for (NameTable* table : {&names->bones, &names->slots, &names->skins, &names->events, &names->animations,
                             &names->ikConstraints, &names->transformConstraints, &names->pathConstraints})
        sinew::detail::freeNameTable(*table);
    _snFree(names);
    self->names = nullptr;
}
