/*
 * Turns the editor's JSON export into snSkeletonData. The entry points parse the text into a tree
 * and hand it to a Reader, which lives for one read and owns the tree and the half-built data
 * until it succeeds. Sections are read in a fixed order because later ones look up names in
 * earlier ones. Each step that fails leaves its error in the snSkeletonJson and returns false or
 * null, which ends the read. Distances in bones, constraints, attachments and their keys are
 * multiplied by the scale on the way in; angles, factors and mixes are not.
 */
#include "gx/sinew/skeleton_json.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/bounding_box_attachment.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/constraint_timelines.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/name_table.h"
#include "gx/sinew/internal/reader_common.h"
#include "gx/sinew/internal/text.h"
#include "gx/sinew/json.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/region_attachment.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "gx/sinew/transform_constraint_data.h"

#include <cstring>

using namespace sinew::detail;

namespace {

// The value, 0 to 255, of the two hex digits that start at index × 2, or -1. "ff8000" has 6 / 2 =
// 3 pairs: index 1 reads "80", 8 × 16 + 0 = 128, and index 3 is past the end. An odd last digit
// belongs to no pair and is not read.
int hexPair(const char* text, size_t length, int index)
{
    if (static_cast<size_t>(index) >= length / 2)
        return -1;
    const size_t at = static_cast<size_t>(index) * 2;
    const int high = gx::hexDigitValue(text[at]);
    const int low = gx::hexDigitValue(text[at + 1]);
    if (high < 0 || low < 0)
        return -1;
    const int value = high * 16 + low;
    return value;
}

/** Component index of an RRGGBBAA text, 0 to 1; −1 when the pair is missing or not hexadecimal. */
float colourComponent(const char* text, int index)
{
    const int value = hexPair(text, std::strlen(text), index);
    return value < 0 ? -1.0f : static_cast<float>(value) / 255.0f;
}

// rgba must point at components floats in a row; callers pass the address of a colour's r and
// count on g, b and a following it. A pair that cannot be read stores -1 and does not fail the
// file, so "ff8000" read with four components gives 1, 0.502, 0 and -1.
void readColour(const char* text, float* rgba, int components)
{
    for (int i = 0; i < components; ++i)
        rgba[i] = colourComponent(text, i);
}

// One read of one file. Names are looked up in m_data while it fills, so a record can be found
// only after its addName. Records go into m_data's lists as soon as they are created; a failing
// step can then simply return, and the destructor disposes them with the data.
class Reader
{
public:
    Reader(snSkeletonJson* self, Json* root) : m_self(self), m_root(root), m_scale(self->scale) {}
    // After a successful read m_data is null and only the tree is freed. After a failure this is
    // what releases the partly filled data.
    ~Reader()
    {
        Json_dispose(m_root);
        snSkeletonData_dispose(m_data);
    }

    // The order follows the lookups: slots name bones, path constraints and skins name slots, and
    // animations name all of these and events. Linked meshes wait until every skin is read, since
    // a mesh and its parent may lie in different skins. The chain stops at the first step that
    // fails, so no later step can replace its error.
    snSkeletonData* read()
    {
        m_data = snSkeletonData_create();
        m_names = m_data != nullptr ? snSkeletonData_indexNames(m_data) : nullptr;
        if (m_names == nullptr)
            return failNull("Out of memory", nullptr);
        if (!readHeader() || !readBones() || !readSlots() || !readIk() || !readTransform() || !readPaths()
            || !readSkins() || !indexAttachments()
            || !resolveLinkedMeshes(m_data, m_self->attachmentLoader, m_attachments, m_self->linkedMeshes,
                                    m_self->linkedMeshCount, &m_self->error)
            || !readEvents() || !readAnimations())
            return nullptr;
        snSkeletonData* data = m_data;
        // Cleared so that the destructor does not dispose what the caller now holds.
        m_data = nullptr;
        return data;
    }

private:
    // The result is false in every case, so a caller can record the error and leave in one return
    // statement.
    bool fail(const char* text1, const char* text2)
    {
        setReaderError(&m_self->error, text1, text2);
        return false;
    }
    snSkeletonData* failNull(const char* text1, const char* text2)
    {
        fail(text1, text2);
        return nullptr;
    }
    bool missing(const char* key) { return fail("Missing or invalid key: ", key); }
    bool indexAttachments() { return m_attachments.build(m_data) || fail("Out of memory", nullptr); }

    static constexpr int kAnyKind = -1;

    /**
     * value when it is of type and so is each of its entries (unless entryType is kAnyKind); else null, and the file
     * fails on the entry's own key, or on key. Every walk goes through here first: only an object's entries have
     * names, and only an entry of the right kind has the children the walk takes.
     */
    Json* checked(Json* value, int type, int entryType, const char* key)
    {
        if (value->type != type) {
            missing(key);
            return nullptr;
        }
        for (Json* entry = value->child; entryType != kAnyKind && entry != nullptr; entry = entry->next) {
            if (entry->type != entryType) {
                // Entries of an array have no name of their own, so the error then falls back to
                // the key of the list.
                missing(entry->name != nullptr ? entry->name : key);
                return nullptr;
            }
        }
        return value;
    }

    /** The member key of object, checked as above; null when absent (a failure when required) or once *ok is false. */
    Json* member(Json* object, const char* key, int type, bool required, bool* ok, int entryType = kAnyKind)
    {
        // This makes a failure stick: a caller can ask for several members in a row and test ok
        // once, and the error kept is the first one. A null result with ok still true means that
        // an optional key was absent.
        if (!*ok)
            return nullptr;
        Json* item = Json_getItem(object, key);
        if (item == nullptr) {
            if (required)
                *ok = missing(key);
            return nullptr;
        }
        item = checked(item, type, entryType, key);
        if (item == nullptr)
            *ok = false;
        return item;
    }

    // Null means that the error is already set, so callers just return. A JSON null counts as
    // invalid here, unlike in optionalText.
    const char* requiredText(Json* object, const char* key)
    {
        Json* item = Json_getItem(object, key);
        if (item == nullptr || item->type != Json_String) {
            missing(key);
            return nullptr;
        }
        return item->valueString;
    }

    /** The text under key: fallback when absent, null for a JSON null; another kind fails the file (*ok false). */
    const char* optionalText(Json* object, const char* key, const char* fallback, bool* ok)
    {
        Json* item = Json_getItem(object, key);
        if (item == nullptr)
            return fallback;
        if (item->type == Json_String)
            return item->valueString;
        // The test of *ok keeps the first error when several texts are read in a row. A JSON null
        // leaves ok alone, so "transform": null comes back as null and not as the fallback
        // "normal".
        if (item->type != Json_NULL && *ok)
            *ok = missing(key);
        return nullptr;
    }

    template <class T>
    bool allocList(T**& list, int& count, int size)
    {
        // An empty list still gets room for one entry, so a null list can only mean out of memory.
        // count is set after that test and is the full size from the start, with null for entries
        // not yet read: when the eighth of 20 bones fails, disposal walks 7 records and 13 nulls.
        list = allocZeroed<T*>(size > 0 ? size : 1);
        if (list == nullptr)
            return fail("Out of memory", nullptr);
        count = size;
        return true;
    }

    /** As above, with room in names for the records' names. */
    template <class T>
    bool allocList(T**& list, int& count, int size, NameTable& names)
    {
        if (!resetNameTable(names, size))
            return fail("Out of memory", nullptr);
        return allocList(list, count, size);
    }

    // The whole section may be absent, which is no failure. hash and version need copies because
    // snSkeletonData_dispose frees each of them, while the tree's own texts go with the tree.
    // Width and height are stored as written, without the scale.
    bool readHeader()
    {
        bool ok = true;
        Json* skeleton = member(m_root, "skeleton", Json_Object, false, &ok);
        if (skeleton == nullptr)
            return ok;
        m_data->hash = copyText(optionalText(skeleton, "hash", nullptr, &ok));
        m_data->version = copyText(optionalText(skeleton, "sinew", nullptr, &ok));
        m_data->width = Json_getFloat(skeleton, "width", 0);
        m_data->height = Json_getFloat(skeleton, "height", 0);
        return ok;
    }

    // This is the one section that has to be present, though its list may be empty.
    bool readBones()
    {
        bool ok = true;
        Json* bones = member(m_root, "bones", Json_Array, true, &ok);
        if (!ok || !allocList(m_data->bones, m_data->bonesCount, bones->size, m_names->bones))
            return false;
        int i = 0;
        for (Json* map = bones->child; map != nullptr; map = map->next, ++i) {
            const char* name = requiredText(map, "name");
            if (name == nullptr)
                return false;
            bool ok = true;
            const char* parentName = optionalText(map, "parent", nullptr, &ok);
            const char* mode = optionalText(map, "transform", "normal", &ok);
            if (!ok)
                return false;
            snBoneData* parent = nullptr;
            if (parentName != nullptr) {
                // The search sees only the bones read so far, so a parent listed after its child,
                // or a bone that names itself, fails here. This is what keeps parents before
                // children in the list.
                parent = snSkeletonData_findBone(m_data, parentName);
                if (parent == nullptr)
                    return fail("Parent bone not found: ", parentName);
            }
            snBoneData* bone = snBoneData_create(i, name, parent);
            if (bone == nullptr)
                return fail("Out of memory", nullptr);
            m_data->bones[i] = bone;
            // Has to follow the store at once: findBone goes through this table, and the very next
            // entry may name this bone as its parent.
            addName(m_names->bones, m_data->bones, i);
            // Only length, x and y are distances and take the scale. At a scale of 0.5 an x of 40
            // becomes 20, while a rotation of 90 stays 90. Absent scale factors count as 1, the
            // other numbers as 0.
            bone->length = Json_getFloat(map, "length", 0) * m_scale;
            bone->x = Json_getFloat(map, "x", 0) * m_scale;
            bone->y = Json_getFloat(map, "y", 0) * m_scale;
            bone->rotation = Json_getFloat(map, "rotation", 0);
            bone->scaleX = Json_getFloat(map, "scaleX", 1);
            bone->scaleY = Json_getFloat(map, "scaleY", 1);
            bone->shearX = Json_getFloat(map, "shearX", 0);
            bone->shearY = Json_getFloat(map, "shearY", 0);
            static const char* const kModes[] = {"normal", "onlyTranslation", "noRotationOrReflection", "noScale",
                                                 "noScaleOrReflection"};
            bone->transformMode = SN_TRANSFORMMODE_NORMAL;
            // The position in kModes is cast to snTransformMode, so the table must keep the order
            // of the enum. An unknown text or a JSON null matches nothing and leaves the normal
            // mode.
            for (int m = 0; mode != nullptr && m < 5; ++m) {
                if (std::strcmp(mode, kModes[m]) == 0)
                    bone->transformMode = static_cast<snTransformMode>(m);
            }
        }
        return true;
    }

    // A skeleton without slots is valid. Bones must be complete by now, since each slot is tied to
    // one by name.
    bool readSlots()
    {
        bool ok = true;
        Json* slots = member(m_root, "slots", Json_Array, false, &ok);
        if (!ok)
            return false;
        if (slots == nullptr)
            return true;
        if (!allocList(m_data->slots, m_data->slotsCount, slots->size, m_names->slots))
            return false;
        int i = 0;
        for (Json* map = slots->child; map != nullptr; map = map->next, ++i) {
            const char* name = requiredText(map, "name");
            // The bone is asked for only once the name was found, so the error tells the first key
            // that is wrong.
            const char* boneName = name != nullptr ? requiredText(map, "bone") : nullptr;
            if (boneName == nullptr)
                return false;
            snBoneData* bone = snSkeletonData_findBone(m_data, boneName);
            if (bone == nullptr)
                return fail("Slot bone not found: ", boneName);
            snSlotData* slot = snSlotData_create(i, name, bone);
            if (slot == nullptr)
                return fail("Out of memory", nullptr);
            m_data->slots[i] = slot;
            addName(m_names->slots, m_data->slots, i);
            bool ok = true;
            const char* colour = optionalText(map, "color", nullptr, &ok);
            const char* dark = optionalText(map, "dark", nullptr, &ok);
            const char* attachment = optionalText(map, "attachment", nullptr, &ok);
            const char* blend = optionalText(map, "blend", "normal", &ok);
            if (!ok)
                return false;
            if (colour != nullptr)
                readColour(colour, &slot->color.r, 4);
            // Only a slot with a "dark" text gets this second colour allocated. Four components
            // are read into it, so a text of six digits leaves -1 in the fourth.
            if (dark != nullptr) {
                slot->darkColor = snColor_create();
                if (slot->darkColor == nullptr)
                    return fail("Out of memory", nullptr);
                readColour(dark, &slot->darkColor->r, 4);
            }
            // Null when the key is absent and also when it holds a JSON null.
            snSlotData_setAttachmentName(slot, attachment);
            static const char* const kBlends[] = {"normal", "additive", "multiply", "screen"};
            slot->blendMode = SN_BLEND_MODE_NORMAL;
            // As with the transform modes, kBlends must keep the order of snBlendMode, and an
            // unknown text leaves the normal mode.
            for (int b = 0; blend != nullptr && b < 4; ++b) {
                if (std::strcmp(blend, kBlends[b]) == 0)
                    slot->blendMode = static_cast<snBlendMode>(b);
            }
        }
        return true;
    }

    /** The constraint's "bones" as bone data; boneError names the section. */
    bool readConstraintBones(Json* map, snBoneData**& bones, int& count, const char* boneError)
    {
        bool ok = true;
        Json* names = member(map, "bones", Json_Array, true, &ok);
        if (!ok || !allocList(bones, count, names->size))
            return false;
        int i = 0;
        // Each entry is tested here because the call above did not ask for a kind of entry. The
        // pointers stored are those of m_data->bones, so every bone has to be read before the
        // first constraint.
        for (Json* entry = names->child; entry != nullptr; entry = entry->next, ++i) {
            if (entry->type != Json_String)
                return missing("bones");
            bones[i] = snSkeletonData_findBone(m_data, entry->valueString);
            if (bones[i] == nullptr)
                return fail(boneError, entry->valueString);
        }
        return true;
    }

    // Null means failed with the error already set, whether the key was bad or the bone is
    // unknown.
    snBoneData* targetBone(Json* map)
    {
        const char* target = requiredText(map, "target");
        if (target == nullptr)
            return nullptr;
        snBoneData* bone = snSkeletonData_findBone(m_data, target);
        if (bone == nullptr)
            fail("Target bone not found: ", target);
        return bone;
    }

    /**
     * Reads the constraint list under key: each entry's name, order and bones (boneError when one is missing), then
     * fill reads the rest of it.
     */
    template <class Data, class Fill>
    bool readConstraints(const char* key, Data**& list, int& count, NameTable& names, Data* (*create)(const char*),
                         const char* boneError, Fill fill)
    {
        bool ok = true;
        Json* array = member(m_root, key, Json_Array, false, &ok);
        if (array == nullptr)
            return ok;
        if (!allocList(list, count, array->size, names))
            return false;
        int i = 0;
        for (Json* map = array->child; map != nullptr; map = map->next, ++i) {
            const char* name = requiredText(map, "name");
            if (name == nullptr)
                return false;
            Data* data = create(name);
            if (data == nullptr)
                return fail("Out of memory", nullptr);
            // Stored before anything else can fail, so a bad bone or a false from fill leaves the
            // record in the list, where disposal finds it. fill has to set the error itself before
            // it returns false, as nothing is added here.
            list[i] = data;
            addName(names, list, i);
            data->order = Json_getInt(map, "order", 0);
            if (!readConstraintBones(map, data->bones, data->bonesCount, boneError) || !fill(map, data))
                return false;
        }
        return true;
    }

    bool readIk()
    {
        return readConstraints("ik", m_data->ikConstraints, m_data->ikConstraintsCount, m_names->ikConstraints,
                               snIkConstraintData_create,
                               "IK bone not found: ", [this](Json* map, snIkConstraintData* data) {
                                   // An unknown target sets the error at once; the other fields
                                   // are still read, and the return value turns the null into a
                                   // failure. A bendPositive of 0 gives direction -1, any other
                                   // number or an absent key gives 1.
                                   data->target = targetBone(map);
                                   data->bendDirection = Json_getInt(map, "bendPositive", 1) ? 1 : -1;
                                   data->mix = Json_getFloat(map, "mix", 1);
                                   return data->target != nullptr;
                               });
    }

    bool readTransform()
    {
        return readConstraints(
            "transform", m_data->transformConstraints, m_data->transformConstraintsCount,
            m_names->transformConstraints, snTransformConstraintData_create, "Transform bone not found: ",
            [this](Json* map, snTransformConstraintData* data) {
                data->target = targetBone(map);
                data->local = Json_getInt(map, "local", 0);
                data->relative = Json_getInt(map, "relative", 0);
                // Only the x and y offsets are distances and take the scale. Both scale offsets
                // default to 0, not to 1 as a bone's scale does. The four mixes default to 1.
                data->offsetRotation = Json_getFloat(map, "rotation", 0);
                data->offsetX = Json_getFloat(map, "x", 0) * m_scale;
                data->offsetY = Json_getFloat(map, "y", 0) * m_scale;
                data->offsetScaleX = Json_getFloat(map, "scaleX", 0);
                data->offsetScaleY = Json_getFloat(map, "scaleY", 0);
                data->offsetShearY = Json_getFloat(map, "shearY", 0);
                data->rotateMix = Json_getFloat(map, "rotateMix", 1);
                data->translateMix = Json_getFloat(map, "translateMix", 1);
                data->scaleMix = Json_getFloat(map, "scaleMix", 1);
                data->shearMix = Json_getFloat(map, "shearMix", 1);
                return data->target != nullptr;
            });
    }

    // The position of text in names as an enum value, so names must keep the order of the enum.
    // Null or unknown text gives fallback, which need not be what an absent key gives: without
    // "positionMode" the caller passes "percent", index 1, while an unknown text ends as
    // SN_POSITION_MODE_FIXED.
    template <class Mode>
    static Mode modeOf(const char* text, const char* const* names, int count, Mode fallback)
    {
        for (int i = 0; text != nullptr && i < count; ++i) {
            if (std::strcmp(text, names[i]) == 0)
                return static_cast<Mode>(i);
        }
        return fallback;
    }

    bool readPaths()
    {
        static const char* const kPositions[] = {"fixed", "percent"};
        static const char* const kSpacings[] = {"length", "fixed", "percent"};
        static const char* const kRotates[] = {"tangent", "chain", "chainScale"};
        return readConstraints(
            "path", m_data->pathConstraints, m_data->pathConstraintsCount, m_names->pathConstraints,
            snPathConstraintData_create,
            "Path bone not found: ", [this](Json* map, snPathConstraintData* data) {
                const char* target = requiredText(map, "target");
                if (target == nullptr)
                    return false;
                // The target here is a slot and not a bone as in the other constraints, so the
                // slots have to be read before this.
                data->target = snSkeletonData_findSlot(m_data, target);
                if (data->target == nullptr)
                    return fail("Target slot not found: ", target);
                bool ok = true;
                data->positionMode = modeOf(optionalText(map, "positionMode", "percent", &ok), kPositions, 2,
                                            SN_POSITION_MODE_FIXED);
                data->spacingMode = modeOf(optionalText(map, "spacingMode", "length", &ok), kSpacings, 3,
                                           SN_SPACING_MODE_LENGTH);
                data->rotateMode = modeOf(optionalText(map, "rotateMode", "tangent", &ok), kRotates, 3,
                                          SN_ROTATE_MODE_TANGENT);
                if (!ok)
                    return false;
                data->offsetRotation = Json_getFloat(map, "rotation", 0);
                // A fixed position is a distance and takes the scale; a percent one is a share and
                // does not. At a scale of 0.5 a fixed 100 becomes 50, while a percent 0.25 stays.
                // Spacing follows the same rule with two distance modes. readPathTimelines makes
                // the same choice for keyed values, so the two must change together.
                data->position = Json_getFloat(map, "position", 0);
                if (data->positionMode == SN_POSITION_MODE_FIXED)
                    data->position *= m_scale;
                data->spacing = Json_getFloat(map, "spacing", 0);
                if (data->spacingMode == SN_SPACING_MODE_LENGTH || data->spacingMode == SN_SPACING_MODE_FIXED)
                    data->spacing *= m_scale;
                data->rotateMix = Json_getFloat(map, "rotateMix", 1);
                data->translateMix = Json_getFloat(map, "translateMix", 1);
                return true;
            });
    }

    /** Reads "vertices" holding length positions (unweighted) or weighted groups for length / 2 vertices. */
    bool readVertices(Json* map, snVertexAttachment* attachment, int length)
    {
        bool ok = true;
        Json* vertices = member(map, "vertices", Json_Array, true, &ok);
        if (!ok)
            return false;
        const char* name = attachment->super.name;
        attachment->worldVerticesLength = length;
        int valueCount = 0;
        // Counts the values and rejects whatever is not a number, so the copy below needs no tests
        // and the buffer has the right size.
        for (Json* value = vertices->child; value != nullptr; value = value->next, ++valueCount) {
            if (value->type != Json_Number)
                return fail("Invalid vertices: ", name);
        }
        // The extra element keeps the request above zero bytes when the list is empty.
        float* values = allocArray<float>(valueCount + 1);
        if (values == nullptr)
            return fail("Out of memory", nullptr);
        int i = 0;
        for (Json* value = vertices->child; value != nullptr; value = value->next)
            values[i++] = value->valueFloat;
        // The count alone tells the two forms apart. A plain vertex takes two values, while a
        // weighted one with at least one bone takes five or more, so for the same vertices the
        // counts differ. In the plain form the attachment takes over the buffer itself.
        if (valueCount == length) {
            if (m_scale != 1) {
                for (int v = 0; v < valueCount; ++v)
                    values[v] *= m_scale;
            }
            attachment->vertices = values;
            attachment->verticesCount = valueCount;
            return true;
        }
        // Weighted: groups of a bone count and that many (bone, x, y, weight), one group per vertex.
        int* bones = allocArray<int>(valueCount + 1);
        float* weighted = allocArray<float>(valueCount + 1);
        int bonesCount = 0, weightedCount = 0, groups = 0;
        bool valid = bones != nullptr && weighted != nullptr && length % 2 == 0;
        // Two vertices written as 1, 0,5,6,1 and 2, 0,1,2,0.5, 1,3,4,0.5 are 14 values against a
        // length of 4. At a scale of 1, bones becomes 1, 0, 2, 0, 1 and weighted becomes 5,6,1,
        // 1,2,0.5, 3,4,0.5, and groups ends at 2. Each value lands in at most one of the arrays,
        // so valueCount is room enough for both.
        for (int v = 0; valid && v < valueCount; ++groups) {
            const int n = static_cast<int>(values[v++]);
            // Each bone takes four values, so n is held to what is left: with 9 values after the
            // count it can be 2 at most. Dividing the rest avoids the overflow that n * 4 could
            // bring.
            if (n < 0 || n > (valueCount - v) / 4) {
                valid = false;
                break;
            }
            bones[bonesCount++] = n;
            for (const int end = v + n * 4; v < end; v += 4) {
                const int bone = static_cast<int>(values[v]);
                // The index must be that of a bone already read. A bad one ends both loops through
                // valid.
                if (bone < 0 || bone >= m_data->bonesCount) {
                    valid = false;
                    break;
                }
                bones[bonesCount++] = bone;
                // x and y are distances and take the scale; the weight below does not.
                weighted[weightedCount++] = values[v + 1] * m_scale;
                weighted[weightedCount++] = values[v + 2] * m_scale;
                weighted[weightedCount++] = values[v + 3];
            }
        }
        _snFree(values);
        // The number of groups must be that of the vertices, so a list that is too short or too
        // long fails as well. The arrays are still local here and are freed by hand; past this
        // point they belong to the attachment.
        if (!valid || groups != length / 2) {
            _snFree(bones);
            _snFree(weighted);
            return fail("Invalid vertices: ", name);
        }
        attachment->bones = bones;
        attachment->bonesCount = bonesCount;
        attachment->vertices = weighted;
        attachment->verticesCount = weightedCount;
        return true;
    }

    // The uvs set the measure for the rest: their count is the length readVertices expects, and
    // half of it bounds the triangle indices. Arrays are hung on the mesh as soon as they are
    // allocated, so a later failure leaves them with the mesh and frees nothing here.
    bool readMesh(Json* map, snMeshAttachment* mesh)
    {
        bool ok = true;
        Json* uvs = member(map, "uvs", Json_Array, true, &ok);
        Json* triangles = ok ? member(map, "triangles", Json_Array, true, &ok) : nullptr;
        if (!ok)
            return false;
        const char* name = mesh->super.super.name;
        mesh->regionUVs = allocArray<float>(uvs->size + 1);
        mesh->triangles = allocArray<unsigned short>(triangles->size + 1);
        if (mesh->regionUVs == nullptr || mesh->triangles == nullptr)
            return fail("Out of memory", nullptr);
        int i = 0;
        // An entry that is not a number becomes 0, whereas a bad vertex or triangle fails the
        // file.
        for (Json* value = uvs->child; value != nullptr; value = value->next)
            mesh->regionUVs[i++] = value->type == Json_Number ? value->valueFloat : 0.0f;
        if (!readVertices(map, &mesh->super, uvs->size))
            return false;
        const int vertexCount = uvs->size / 2;
        i = 0;
        for (Json* value = triangles->child; value != nullptr; value = value->next) {
            // With 16 values in uvs there are 8 vertices, so indices 0 to 7 pass and 8 fails.
            if (value->type != Json_Number || value->valueInt < 0 || value->valueInt >= vertexCount)
                return fail("Invalid triangles: ", name);
            mesh->triangles[i++] = static_cast<unsigned short>(value->valueInt);
        }
        mesh->trianglesCount = i;
        snMeshAttachment_updateUVs(mesh);
        mesh->hullLength = Json_getInt(map, "hull", 0);
        Json* edges = member(map, "edges", Json_Array, false, &ok);
        if (!ok)
            return false;
        if (edges != nullptr) {
            mesh->edges = allocArray<int>(edges->size + 1);
            if (mesh->edges == nullptr)
                return fail("Out of memory", nullptr);
            i = 0;
            for (Json* value = edges->child; value != nullptr; value = value->next)
                mesh->edges[i++] = value->valueInt;
            mesh->edgesCount = i;
        }
        return true;
    }

    /** Reads one attachment into skin; false on a failure (an attachment the loader skips is no failure). */
    bool readAttachment(snSkin* skin, int slotIndex, Json* map)
    {
        // The key is what the skin files the attachment under; the loader gets name, which
        // defaults to the key, and path, which defaults to the name. An entry "hat" whose name is
        // "hat-red" is filed as "hat" and loaded with "hat-red" as both name and path.
        const char* key = map->name;
        bool ok = true;
        const char* name = optionalText(map, "name", key, &ok);
        const char* path = optionalText(map, "path", name, &ok);
        const char* typeText = optionalText(map, "type", "region", &ok);
        const char* colour = optionalText(map, "color", nullptr, &ok);
        const char* skinName = optionalText(map, "skin", nullptr, &ok);
        const char* end = optionalText(map, "end", nullptr, &ok);
        if (!ok)
            return false;
        // Only a JSON null gets here, since an absent name falls back to the key. The same goes
        // for the type below, which falls back to "region".
        if (name == nullptr)
            return missing("name");
        if (typeText == nullptr)
            return missing("type");
        // The positions match snAttachmentType. That is why "point" keeps its place although the
        // loop below passes over it: such an attachment fails as an unknown type.
        static const char* const kTypes[] = {"region", "boundingbox", "mesh", "linkedmesh", "path", "point",
                                             "clipping"};
        int type = -1;
        for (int t = 0; t < 7; ++t) {
            if (t != SN_ATTACHMENT_POINT && std::strcmp(typeText, kTypes[t]) == 0)
                type = t;
        }
        if (type < 0)
            return fail("Unknown attachment type: ", typeText);
        // A "mesh" entry that names a parent is read as a linked mesh.
        Json* parentItem = Json_getItem(map, "parent");
        if (type == SN_ATTACHMENT_MESH && parentItem != nullptr)
            type = SN_ATTACHMENT_LINKED_MESH;
        snAttachmentLoader* loader = m_self->attachmentLoader;
        snAttachment* attachment =
            snAttachmentLoader_createAttachment(loader, skin, static_cast<snAttachmentType>(type), name, path);
        // Null from the loader has two meanings. With error1 set it is a failure; without it the
        // loader left this attachment out, and reading goes on with the next.
        if (attachment == nullptr) {
            if (loader->error1 != nullptr)
                return fail(loader->error1, loader->error2);
            return true;
        }
        // Filed at once, so a failure below frees it with the skin.
        snSkin_addAttachment(skin, slotIndex, key, attachment);
        switch (type) {
        case SN_ATTACHMENT_REGION: {
            auto* region = reinterpret_cast<snRegionAttachment*>(attachment);
            // A path the loader has already set is kept.
            if (region->path == nullptr)
                region->path = copyText(path);
            region->x = Json_getFloat(map, "x", 0) * m_scale;
            region->y = Json_getFloat(map, "y", 0) * m_scale;
            region->scaleX = Json_getFloat(map, "scaleX", 1);
            region->scaleY = Json_getFloat(map, "scaleY", 1);
            region->rotation = Json_getFloat(map, "rotation", 0);
            // An absent width or height counts as 32 before the scale.
            region->width = Json_getFloat(map, "width", 32) * m_scale;
            region->height = Json_getFloat(map, "height", 32) * m_scale;
            if (colour != nullptr)
                readColour(colour, &region->color.r, 4);
            // Comes after position, scale, rotation and size are set, and before the loader gets
            // the region to configure.
            snRegionAttachment_updateOffset(region);
            snAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SN_ATTACHMENT_MESH:
        case SN_ATTACHMENT_LINKED_MESH: {
            auto* mesh = reinterpret_cast<snMeshAttachment*>(attachment);
            if (mesh->path == nullptr)
                mesh->path = copyText(path);
            if (colour != nullptr)
                readColour(colour, &mesh->color.r, 4);
            mesh->width = Json_getFloat(map, "width", 32) * m_scale;
            mesh->height = Json_getFloat(map, "height", 32) * m_scale;
            if (type == SN_ATTACHMENT_LINKED_MESH) {
                if (parentItem->type != Json_String)
                    return missing("parent");
                mesh->inheritDeform = Json_getInt(map, "deform", 1);
                // The parent may be in a skin that is not read yet, so the mesh is only noted here
                // with the parent's name, the skin and the slot. resolveLinkedMeshes takes these
                // notes up once all skins are in, which is why this branch leaves before the
                // configure call that other meshes get.
                if (!addLinkedMesh(&m_self->linkedMeshes, &m_self->linkedMeshCount, &m_self->linkedMeshCapacity,
                                   mesh, skinName, slotIndex, parentItem->valueString))
                    return fail("Out of memory", nullptr);
                return true;
            }
            if (!readMesh(map, mesh))
                return false;
            snAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SN_ATTACHMENT_BOUNDING_BOX:
        case SN_ATTACHMENT_CLIPPING: {
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            // The bound keeps vertexCount * 2 well inside an int: 33,554,432 values at most.
            if (vertexCount < 0 || vertexCount > (1 << 24))
                return fail("Invalid vertices: ", name);
            if (!readVertices(map, reinterpret_cast<snVertexAttachment*>(attachment), vertexCount * 2))
                return false;
            if (type == SN_ATTACHMENT_CLIPPING) {
                // An unknown slot name is no failure. endSlot is then null, and
                // snSkeletonClipping_clipEnd finds no slot to end the clip at.
                if (end != nullptr)
                    reinterpret_cast<snClippingAttachment*>(attachment)->endSlot = snSkeletonData_findSlot(m_data, end);
            }
            snAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        default: { // path
            auto* pathAttachment = reinterpret_cast<snPathAttachment*>(attachment);
            pathAttachment->closed = Json_getInt(map, "closed", 0);
            pathAttachment->constantSpeed = Json_getInt(map, "constantSpeed", 1);
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            if (vertexCount < 0 || vertexCount > (1 << 24))
                return fail("Invalid vertices: ", name);
            if (!readVertices(map, &pathAttachment->super, vertexCount * 2))
                return false;
            bool ok = true;
            Json* lengths = member(map, "lengths", Json_Array, true, &ok);
            if (!ok)
                return false;
            // One length for every three vertices, so 12 vertices need 4 lengths. A shorter list
            // fails because the loop below takes count entries without testing for the end; extra
            // entries are ignored.
            const int count = vertexCount / 3;
            if (lengths->size < count)
                return missing("lengths");
            pathAttachment->lengths = allocArray<float>(count + 1);
            if (pathAttachment->lengths == nullptr)
                return fail("Out of memory", nullptr);
            pathAttachment->lengthsLength = count;
            Json* value = lengths->child;
            for (int l = 0; l < count; ++l, value = value->next)
                pathAttachment->lengths[l] = value->valueFloat * m_scale;
            return true;
        }
        }
    }

    // Skins hold slots and slots hold attachments, each level an object keyed by name. A check
    // covers one level of entries only, so checked is called again before each deeper walk. Slots
    // must be read first, for their indices.
    bool readSkins()
    {
        bool ok = true;
        Json* skins = member(m_root, "skins", Json_Object, false, &ok, Json_Object);
        if (skins == nullptr)
            return ok;
        if (!allocList(m_data->skins, m_data->skinsCount, skins->size, m_names->skins))
            return false;
        int i = 0;
        for (Json* skinMap = skins->child; skinMap != nullptr; skinMap = skinMap->next, ++i) {
            snSkin* skin = snSkin_create(skinMap->name);
            if (skin == nullptr)
                return fail("Out of memory", nullptr);
            m_data->skins[i] = skin;
            addName(m_names->skins, m_data->skins, i);
            // A second pointer to a record of the list and not a skin of its own, so disposing the
            // list is enough.
            if (std::strcmp(skinMap->name, "default") == 0)
                m_data->defaultSkin = skin;
            if (checked(skinMap, Json_Object, Json_Object, skinMap->name) == nullptr)
                return false;
            for (Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
                const int slotIndex = snSkeletonData_findSlotIndex(m_data, slotMap->name);
                if (checked(slotMap, Json_Object, Json_Object, slotMap->name) == nullptr)
                    return false;
                for (Json* map = slotMap->child; map != nullptr; map = map->next) {
                    if (!readAttachment(skin, slotIndex, map))
                        return false;
                }
            }
        }
        return true;
    }

    // The numbers and text read here are what readEventTimeline falls back on for a key that does
    // not give its own, so events have to come before animations.
    bool readEvents()
    {
        bool ok = true;
        Json* events = member(m_root, "events", Json_Object, false, &ok, Json_Object);
        if (events == nullptr)
            return ok;
        if (!allocList(m_data->events, m_data->eventsCount, events->size, m_names->events))
            return false;
        int i = 0;
        for (Json* map = events->child; map != nullptr; map = map->next, ++i) {
            snEventData* data = snEventData_create(map->name);
            if (data == nullptr)
                return fail("Out of memory", nullptr);
            m_data->events[i] = data;
            addName(m_names->events, m_data->events, i);
            data->intValue = Json_getInt(map, "int", 0);
            data->floatValue = Json_getFloat(map, "float", 0);
            data->stringValue = copyText(optionalText(map, "string", nullptr, &ok));
            if (!ok)
                return false;
        }
        return true;
    }

    bool readAnimations()
    {
        bool ok = true;
        Json* animations = member(m_root, "animations", Json_Object, false, &ok, Json_Object);
        if (animations == nullptr)
            return ok;
        if (!allocList(m_data->animations, m_data->animationsCount, animations->size, m_names->animations))
            return false;
        int i = 0;
        for (Json* map = animations->child; map != nullptr; map = map->next, ++i) {
            // A failed animation leaves null in its place, and its name is not filed.
            m_data->animations[i] = readAnimation(map);
            if (m_data->animations[i] == nullptr)
                return false;
            addName(m_names->animations, m_data->animations, i);
        }
        return true;
    }

    // Timelines. Each group's frames are an array of objects, at least one.

    Json* frames(Json* timelineMap)
    {
        if (checked(timelineMap, Json_Array, Json_Object, timelineMap->name) == nullptr)
            return nullptr;
        // Callers count on at least one frame, since the duration is taken from the last one.
        if (timelineMap->size == 0) {
            fail("Timeline without frames: ", timelineMap->name);
            return nullptr;
        }
        return timelineMap;
    }

    // Walks a timeline's frames: setFrame(frame, f, time) for each, then its curve; the last frame's time lengthens
    // the animation.
    template <class SetFrame>
    static void readFrames(Json* array, snCurveTimeline* curves, TimelineList& list, SetFrame setFrame)
    {
        // setFrame returns nothing, so this walk suits frames that cannot fail. Timelines whose
        // frames can be wrong, such as attachment, colour, deform or event ones, have loops of
        // their own.
        int f = 0;
        for (Json* frame = array->child; frame != nullptr; frame = frame->next, ++f) {
            const float at = time(frame);
            setFrame(frame, f, at);
            readCurve(frame, curves, f, array->size);
            // Only the last frame is weighed, which takes the frames to be in rising order of
            // time. Timelines that end at 0.8 and 1.2 leave a duration of 1.2.
            if (at > list.duration && frame->next == nullptr)
                list.duration = at;
        }
    }

    static void readCurve(Json* frame, snCurveTimeline* timeline, int frameIndex, int framesCount)
    {
        // A curve describes the way to the next frame, and the last frame has none: of three
        // frames only 0 and 1 can have one.
        if (frameIndex >= framesCount - 1)
            return;
        Json* curve = Json_getItem(frame, "curve");
        if (curve == nullptr)
            return;
        // Any other value, an array of fewer than four entries included, is ignored and leaves the
        // frame's curve as the timeline was created. Of a longer array the first four entries
        // count.
        if (curve->type == Json_String && std::strcmp(curve->valueString, "stepped") == 0) {
            snCurveTimeline_setStepped(timeline, frameIndex);
        } else if (curve->type == Json_Array && curve->size >= 4) {
            float c[4];
            Json* value = curve->child;
            for (int k = 0; k < 4; ++k, value = value->next)
                c[k] = value->valueFloat;
            snCurveTimeline_setCurve(timeline, frameIndex, c[0], c[1], c[2], c[3]);
        }
    }

    // A key without a time is at 0.
    static float time(Json* frame) { return Json_getFloat(frame, "time", 0); }

    // Three levels: slot, kind of timeline, frames. The kind is tested before the frames, without
    // regard to case, and an unknown one fails the file. Each timeline goes into list before its
    // frames are read, so a bad frame can return at once without freeing the timeline.
    bool readSlotTimelines(Json* slots, TimelineList& list)
    {
        for (Json* slotMap = slots->child; slotMap != nullptr; slotMap = slotMap->next) {
            const int slotIndex = snSkeletonData_findSlotIndex(m_data, slotMap->name);
            if (slotIndex < 0)
                return fail("Slot not found: ", slotMap->name);
            for (Json* timelineMap = slotMap->child; timelineMap != nullptr; timelineMap = timelineMap->next) {
                const char* kind = timelineMap->name;
                const bool attachment = sameIgnoringCase(kind, "attachment");
                const bool colour = sameIgnoringCase(kind, "color");
                const bool twoColour = sameIgnoringCase(kind, "twoColor");
                if (!attachment && !colour && !twoColour)
                    return fail("Invalid timeline type for a slot: ", kind);
                Json* array = frames(timelineMap);
                if (array == nullptr)
                    return false;
                const int count = array->size;
                int f = 0;
                // Overwritten by each frame, so it ends as the time of the last one, which is
                // compared with the duration after the loops.
                float last = 0;
                if (attachment) {
                    snAttachmentTimeline* timeline = snAttachmentTimeline_create(count);
                    if (timeline == nullptr)
                        return fail("Out of memory", nullptr);
                    timeline->slotIndex = slotIndex;
                    if (!list.add(&timeline->super, 0))
                        return fail("Out of memory", nullptr);
                    for (Json* frame = array->child; frame != nullptr; frame = frame->next, ++f) {
                        Json* name = Json_getItem(frame, "name");
                        // An absent name fails, but a JSON null passes, so a key that names no
                        // attachment has to say so.
                        if (name == nullptr || (name->type != Json_String && name->type != Json_NULL))
                            return missing("name");
                        last = time(frame);
                        snAttachmentTimeline_setFrame(timeline, f, last, name->valueString);
                    }
                } else if (colour) {
                    snColorTimeline* timeline = snColorTimeline_create(count);
                    if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                        return fail("Out of memory", nullptr);
                    timeline->slotIndex = slotIndex;
                    for (Json* frame = array->child; frame != nullptr; frame = frame->next, ++f) {
                        const char* text = requiredText(frame, "color");
                        if (text == nullptr)
                            return false;
                        float c[4];
                        readColour(text, c, 4);
                        last = time(frame);
                        snColorTimeline_setFrame(timeline, f, last, c[0], c[1], c[2], c[3]);
                        readCurve(frame, &timeline->super, f, count);
                    }
                } else {
                    snTwoColorTimeline* timeline = snTwoColorTimeline_create(count);
                    if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                        return fail("Out of memory", nullptr);
                    timeline->slotIndex = slotIndex;
                    for (Json* frame = array->child; frame != nullptr; frame = frame->next, ++f) {
                        const char* light = requiredText(frame, "light");
                        const char* dark = light != nullptr ? requiredText(frame, "dark") : nullptr;
                        if (dark == nullptr)
                            return false;
                        // The light colour is read with its alpha, the dark one as red, green and
                        // blue only, so any digits after its first six are not looked at.
                        float l[4], d[3];
                        readColour(light, l, 4);
                        readColour(dark, d, 3);
                        last = time(frame);
                        snTwoColorTimeline_setFrame(timeline, f, last, l[0], l[1], l[2], l[3], d[0], d[1], d[2]);
                        readCurve(frame, &timeline->super, f, count);
                    }
                }
                if (last > list.duration)
                    list.duration = last;
            }
        }
        return true;
    }

    // Works like the slot timelines, but none of the four kinds has a text that could be missing,
    // so all of them go through readFrames.
    bool readBoneTimelines(Json* bones, TimelineList& list)
    {
        for (Json* boneMap = bones->child; boneMap != nullptr; boneMap = boneMap->next) {
            const int boneIndex = snSkeletonData_findBoneIndex(m_data, boneMap->name);
            if (boneIndex < 0)
                return fail("Bone not found: ", boneMap->name);
            for (Json* timelineMap = boneMap->child; timelineMap != nullptr; timelineMap = timelineMap->next) {
                const char* kind = timelineMap->name;
                const bool rotate = sameIgnoringCase(kind, "rotate");
                const bool translate = sameIgnoringCase(kind, "translate");
                const bool scale = sameIgnoringCase(kind, "scale");
                const bool shear = sameIgnoringCase(kind, "shear");
                if (!rotate && !translate && !scale && !shear)
                    return fail("Invalid timeline type for a bone: ", kind);
                Json* array = frames(timelineMap);
                if (array == nullptr)
                    return false;
                const int count = array->size;
                if (rotate) {
                    snRotateTimeline* timeline = snRotateTimeline_create(count);
                    if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                        return fail("Out of memory", nullptr);
                    timeline->boneIndex = boneIndex;
                    readFrames(array, &timeline->super, list, [&](Json* frame, int f, float at) {
                        snRotateTimeline_setFrame(timeline, f, at, Json_getFloat(frame, "angle", 0));
                    });
                } else {
                    // Scale and shear use the translate timeline's type and setFrame; only the
                    // create function tells the three apart.
                    snTranslateTimeline* timeline = translate ? snTranslateTimeline_create(count)
                                                    : scale   ? snScaleTimeline_create(count)
                                                              : snShearTimeline_create(count);
                    if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                        return fail("Out of memory", nullptr);
                    timeline->boneIndex = boneIndex;
                    // Only translation is a distance. At a scale of 0.5 a keyed x of 10 is stored
                    // as 5 for translate and as 10 for scale and shear.
                    const float factor = translate ? m_scale : 1.0f;
                    readFrames(array, &timeline->super, list, [&](Json* frame, int f, float at) {
                        snTranslateTimeline_setFrame(timeline, f, at, Json_getFloat(frame, "x", 0) * factor,
                                                     Json_getFloat(frame, "y", 0) * factor);
                    });
                }
            }
        }
        return true;
    }

    // Called for every animation, so ik and transform may each be null. A constraint has its
    // frames directly under its name, without the level for the kind that slots, bones and paths
    // have. The name tables are used without a test because read() stops when they cannot be made.
    bool readConstraintTimelines(Json* ik, Json* transform, TimelineList& list)
    {
        for (Json* map = ik != nullptr ? ik->child : nullptr; map != nullptr; map = map->next) {
            const int index = findName(m_names->ikConstraints, m_data->ikConstraints, map->name);
            if (index < 0)
                return fail("IK constraint not found: ", map->name);
            Json* array = frames(map);
            if (array == nullptr)
                return false;
            snIkConstraintTimeline* timeline = snIkConstraintTimeline_create(array->size);
            if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                return fail("Out of memory", nullptr);
            timeline->ikConstraintIndex = index;
            readFrames(array, &timeline->super, list, [&](Json* frame, int f, float at) {
                // The same defaults as for the constraint itself: a mix of 1 and a bend direction
                // of 1.
                snIkConstraintTimeline_setFrame(timeline, f, at, Json_getFloat(frame, "mix", 1),
                                                Json_getInt(frame, "bendPositive", 1) ? 1 : -1);
            });
        }
        for (Json* map = transform != nullptr ? transform->child : nullptr; map != nullptr; map = map->next) {
            const int index = findName(m_names->transformConstraints, m_data->transformConstraints, map->name);
            if (index < 0)
                return fail("Transform constraint not found: ", map->name);
            Json* array = frames(map);
            if (array == nullptr)
                return false;
            snTransformConstraintTimeline* timeline = snTransformConstraintTimeline_create(array->size);
            if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                return fail("Out of memory", nullptr);
            timeline->transformConstraintIndex = index;
            readFrames(array, &timeline->super, list, [&](Json* frame, int f, float at) {
                snTransformConstraintTimeline_setFrame(
                    timeline, f, at, Json_getFloat(frame, "rotateMix", 1), Json_getFloat(frame, "translateMix", 1),
                    Json_getFloat(frame, "scaleMix", 1), Json_getFloat(frame, "shearMix", 1));
            });
        }
        return true;
    }

    bool readPathTimelines(Json* paths, TimelineList& list)
    {
        for (Json* constraintMap = paths->child; constraintMap != nullptr; constraintMap = constraintMap->next) {
            const int index = findName(m_names->pathConstraints, m_data->pathConstraints, constraintMap->name);
            if (index < 0)
                return fail("Path constraint not found: ", constraintMap->name);
            const snPathConstraintData* data = m_data->pathConstraints[index];
            for (Json* map = constraintMap->child; map != nullptr; map = map->next) {
                const bool position = sameIgnoringCase(map->name, "position");
                const bool spacing = sameIgnoringCase(map->name, "spacing");
                const bool mix = sameIgnoringCase(map->name, "mix");
                // An unknown kind is passed over here, while slots and bones fail on one.
                if (!position && !spacing && !mix)
                    continue;
                Json* array = frames(map);
                if (array == nullptr)
                    return false;
                if (mix) {
                    snPathConstraintMixTimeline* timeline = snPathConstraintMixTimeline_create(array->size);
                    if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                        return fail("Out of memory", nullptr);
                    timeline->pathConstraintIndex = index;
                    readFrames(array, &timeline->super, list, [&](Json* frame, int f, float at) {
                        snPathConstraintMixTimeline_setFrame(timeline, f, at, Json_getFloat(frame, "rotateMix", 1),
                                                             Json_getFloat(frame, "translateMix", 1));
                    });
                    continue;
                }
                snPathConstraintPositionTimeline* timeline = position
                    ? snPathConstraintPositionTimeline_create(array->size)
                    : snPathConstraintSpacingTimeline_create(array->size);
                if (timeline == nullptr || !list.add(&timeline->super.super, 0))
                    return fail("Out of memory", nullptr);
                timeline->pathConstraintIndex = index;
                // A key must be in the same unit as the constraint's own position or spacing, so
                // the mode read in readPaths decides. At a scale of 0.5 a spacing key of 20
                // becomes 10 in length or fixed mode and stays 20 in percent mode.
                float factor = 1;
                if (position ? data->positionMode == SN_POSITION_MODE_FIXED
                             : data->spacingMode == SN_SPACING_MODE_LENGTH
                                 || data->spacingMode == SN_SPACING_MODE_FIXED)
                    factor = m_scale;
                readFrames(array, &timeline->super, list, [&](Json* frame, int f, float at) {
                    // The value has the same key as the timeline, "position" or "spacing", so
                    // map->name serves both kinds.
                    snPathConstraintPositionTimeline_setFrame(timeline, f, at,
                                                              Json_getFloat(frame, map->name, 0) * factor);
                });
            }
        }
        return true;
    }

    // Skin, slot and attachment names lead to each timeline, and all three must exist. Attachments
    // come from m_attachments, which read() builds after the skins and before any animation.
    bool readDeformTimelines(Json* deform, TimelineList& list)
    {
        for (Json* skinMap = deform->child; skinMap != nullptr; skinMap = skinMap->next) {
            const snSkin* skin = snSkeletonData_findSkin(m_data, skinMap->name);
            if (skin == nullptr)
                return fail("Skin not found: ", skinMap->name);
            // readAnimation has checked the level of the skins; this checks that of the slots, and
            // frames() checks each timeline.
            if (checked(skinMap, Json_Object, Json_Object, skinMap->name) == nullptr)
                return false;
            for (Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
                const int slotIndex = snSkeletonData_findSlotIndex(m_data, slotMap->name);
                if (slotIndex < 0)
                    return fail("Slot not found: ", slotMap->name);
                for (Json* map = slotMap->child; map != nullptr; map = map->next) {
                    snVertexAttachment* attachment = findVertexAttachment(m_attachments, skin, slotIndex, map->name);
                    if (attachment == nullptr)
                        return fail("Attachment not found: ", map->name);
                    if (!readDeformTimeline(map, attachment, slotIndex, list))
                        return false;
                }
            }
        }
        return true;
    }

    bool readDeformTimeline(Json* map, snVertexAttachment* attachment, int slotIndex, TimelineList& list)
    {
        Json* array = frames(map);
        if (array == nullptr)
            return false;
        // The floats one stored frame takes, whatever the file writes for it. take is asked before
        // the timeline is allocated, because the memory depends on the attachment and not on the
        // text: 1000 empty frames at a length of 2000 are 2,000,000 floats.
        const int length = deformFrameLength(attachment);
        if (!m_keyFrameValues.take(array->size, length))
            return fail(KeyFrameValues::kError, m_animation);
        snDeformTimeline* timeline = snDeformTimeline_create(array->size, length);
        if (timeline == nullptr || !list.add(&timeline->super.super, 0))
            return fail("Out of memory", nullptr);
        timeline->slotIndex = slotIndex;
        timeline->attachment = &attachment->super;
        // One buffer serves all frames and is freed at the end, so snDeformTimeline_setFrame has
        // to copy from it.
        float* frame = allocArray<float>(length + 1);
        if (frame == nullptr)
            return fail("Out of memory", nullptr);
        int f = 0;
        bool ok = true;
        for (Json* frameMap = array->child; ok && frameMap != nullptr; frameMap = frameMap->next, ++f) {
            // Wipes what the frame before left, so values the file leaves out count as 0.
            std::memset(frame, 0, sizeof(float) * static_cast<size_t>(length));
            Json* vertices = member(frameMap, "vertices", Json_Array, false, &ok);
            if (!ok)
                break;
            if (vertices != nullptr) {
                const int offset = Json_getInt(frameMap, "offset", 0);
                // The values are a run that starts at offset: with a length of 8 and an offset of
                // 6 there is room for two. Subtracting cannot overflow as offset + size could, and
                // an offset past the length gives a negative number, so even an empty run fails
                // there.
                if (offset < 0 || vertices->size > length - offset) {
                    ok = fail("Invalid deform frame: ", map->name);
                    break;
                }
                int v = offset;
                for (Json* value = vertices->child; value != nullptr; value = value->next)
                    frame[v++] = value->valueFloat * m_scale;
            }
            // Runs on every frame, those without "vertices" too, and after the scaled values of
            // the file are in.
            addSetupVertices(frame, attachment);
            const float at = time(frameMap);
            snDeformTimeline_setFrame(timeline, f, at, frame);
            readCurve(frameMap, &timeline->super, f, array->size);
            if (at > list.duration && frameMap->next == nullptr)
                list.duration = at;
        }
        // Errors inside the loop leave it through ok and break, not by returning, so the buffer is
        // freed in one place.
        _snFree(frame);
        return ok;
    }

    bool readDrawOrderTimeline(Json* drawOrder, const char* animationName, TimelineList& list)
    {
        Json* array = frames(drawOrder);
        if (array == nullptr)
            return false;
        // A stored frame has an entry for every slot, however few the file moves. Its size is
        // therefore asked of the same m_keyFrameValues as the deform frames, before the timeline
        // is allocated.
        const int slotsCount = m_data->slotsCount;
        if (!m_keyFrameValues.take(array->size, slotsCount))
            return fail(KeyFrameValues::kError, animationName);
        snDrawOrderTimeline* timeline = snDrawOrderTimeline_create(array->size, slotsCount);
        if (timeline == nullptr || !list.add(&timeline->super, 0))
            return fail("Out of memory", nullptr);
        int f = 0;
        for (Json* frame = array->child; frame != nullptr; frame = frame->next, ++f) {
            const float at = time(frame);
            if (at > list.duration && frame->next == nullptr)
                list.duration = at;
            bool ok = true;
            Json* offsets = member(frame, "offsets", Json_Array, false, &ok, Json_Object);
            if (!ok)
                return false;
            // A frame without offsets gets null in place of an order array.
            if (offsets == nullptr) {
                snDrawOrderTimeline_setFrame(timeline, f, at, nullptr);
                continue;
            }
            const int count = offsets->size;
            // One allocation holds three arrays: count slot indices, count amounts and the
            // finished order of slotsCount entries. With 2 offsets and 5 slots that is 10 ints,
            // with slots at 0, amounts at 2 and order at 4, and one free releases them all.
            int* buffer = allocArray<int>(count * 2 + slotsCount + 1);
            if (buffer == nullptr)
                return fail("Out of memory", nullptr);
            int* slots = buffer;
            int* amounts = buffer + count;
            int* order = buffer + count * 2;
            int k = 0;
            for (Json* offset = offsets->child; offset != nullptr; offset = offset->next, ++k) {
                const char* slotName = optionalText(offset, "slot", nullptr, &ok);
                slots[k] = snSkeletonData_findSlotIndex(m_data, slotName);
                // An absent name gives -1 just as an unknown one does. When the text was of the
                // wrong kind, ok is false and its error is already set, so it is not replaced.
                if (slots[k] < 0) {
                    _snFree(buffer);
                    return ok ? fail("Slot not found: ", slotName != nullptr ? slotName : "") : false;
                }
                amounts[k] = Json_getInt(offset, "offset", 0);
            }
            const bool built = buildDrawOrder(slotsCount, slots, amounts, count, order);
            if (built)
                snDrawOrderTimeline_setFrame(timeline, f, at, order);
            // Freed before the result is tested, so both outcomes release it.
            // snDrawOrderTimeline_setFrame therefore has to copy the order.
            _snFree(buffer);
            if (!built)
                return fail("Invalid draw order: ", animationName);
        }
        return true;
    }

    bool readEventTimeline(Json* events, TimelineList& list)
    {
        Json* array = frames(events);
        if (array == nullptr)
            return false;
        snEventTimeline* timeline = snEventTimeline_create(array->size);
        if (timeline == nullptr || !list.add(&timeline->super, 0))
            return fail("Out of memory", nullptr);
        int f = 0;
        for (Json* frame = array->child; frame != nullptr; frame = frame->next, ++f) {
            bool ok = true;
            const char* name = optionalText(frame, "name", nullptr, &ok);
            // A key without a name finds nothing and fails like one with an unknown name.
            snEventData* data = ok ? snSkeletonData_findEvent(m_data, name) : nullptr;
            if (data == nullptr)
                return ok ? fail("Event not found: ", name != nullptr ? name : "") : false;
            // What a key leaves out comes from the event's own data: a key with only "int": 5
            // keeps the event's float and text. A JSON null as the text gives null and not the
            // event's text.
            const char* text = optionalText(frame, "string", data->stringValue, &ok);
            if (!ok)
                return false;
            snEvent* event = snEvent_create(data, time(frame));
            if (event == nullptr)
                return fail("Out of memory", nullptr);
            event->intValue = Json_getInt(frame, "int", data->intValue);
            event->floatValue = Json_getFloat(frame, "float", data->floatValue);
            // Each key gets a copy of its own, since text may belong to the tree or to the event
            // data.
            event->stringValue = copyText(text);
            snEventTimeline_setFrame(timeline, f, event);
            if (event->time > list.duration && frame->next == nullptr)
                list.duration = event->time;
        }
        return true;
    }

    // Collects the timelines of one animation in a local list and turns the list into the
    // animation at the end. Every section is optional. The six member calls share one ok, so a
    // section of the wrong kind ends the read before any timeline is made.
    snAnimation* readAnimation(Json* root)
    {
        TimelineList list;
        // Kept for the error text in readDeformTimeline, which is not handed the name. It points
        // into the tree, which lives as long as the Reader.
        m_animation = root->name;
        // Groups keyed by slot, bone, constraint or skin hold objects of timelines; ik and transform hold the
        // timelines themselves, which frames() checks as it does draw order and events.
        bool ok = true;
        Json* slots = member(root, "slots", Json_Object, false, &ok, Json_Object);
        Json* bones = member(root, "bones", Json_Object, false, &ok, Json_Object);
        Json* ik = member(root, "ik", Json_Object, false, &ok);
        Json* transform = member(root, "transform", Json_Object, false, &ok);
        Json* paths = member(root, "paths", Json_Object, false, &ok, Json_Object);
        Json* deform = member(root, "deform", Json_Object, false, &ok, Json_Object);
        Json* drawOrder = Json_getItem(root, "drawOrder");
        Json* events = Json_getItem(root, "events");
        if (!ok || (slots != nullptr && !readSlotTimelines(slots, list))
            || (bones != nullptr && !readBoneTimelines(bones, list)) || !readConstraintTimelines(ik, transform, list) || (paths != nullptr && !readPathTimelines(paths, list))
            || (deform != nullptr && !readDeformTimelines(deform, list))
            || (drawOrder != nullptr && !readDrawOrderTimeline(drawOrder, root->name, list))
            || (events != nullptr && !readEventTimeline(events, list)))
            return nullptr;
        // Tested on the stored numbers and not on the text, because the scale can also push a
        // value out of range: 3e38 at a scale of 10 is infinite as a float.
        if (!list.keysAreFinite()) {
            fail("Key time or value not finite: ", root->name);
            return nullptr;
        }
        snAnimation* animation = list.finish(root->name);
        if (animation == nullptr)
            fail("Out of memory", nullptr);
        return animation;
    }

    // Not owned. It receives the error text and keeps the list of pending linked meshes.
    snSkeletonJson* m_self;
    // Owned from the constructor on.
    Json* m_root;
    float m_scale;
    // Owned until read() hands it to the caller.
    snSkeletonData* m_data = nullptr;
    snSkeletonDataNames* m_names = nullptr; // m_data's
    AttachmentIndex m_attachments;          // m_data's skins, once read
    // One for the whole file, so the deform and draw order frames of all animations are taken from
    // it together.
    KeyFrameValues m_keyFrameValues;
    const char* m_animation = nullptr; // the one being read
};

} // namespace

// The loader is borrowed: snSkeletonJson_dispose does not free it. Disposing an attachment calls
// back into its loader, so it has to outlive the data read as well as this reader.
snSkeletonJson* snSkeletonJson_createWithLoader(snAttachmentLoader* loader)
{
    auto* self = allocZeroed<snSkeletonJson>();
    if (self == nullptr)
        return nullptr;
    self->scale = 1;
    self->attachmentLoader = loader;
    return self;
}

void snSkeletonJson_dispose(snSkeletonJson* self)
{
    if (self == nullptr)
        return;
    // The entries are cleared while the array that holds them still exists.
    clearLinkedMeshes(self->linkedMeshes, &self->linkedMeshCount);
    _snFree(self->linkedMeshes);
    _snFree(self->error);
    _snFree(self);
}

snSkeletonData* snSkeletonJson_readSkeletonDataFile(snSkeletonJson* self, const char* path)
{
    int length = 0;
    char* bytes = sinew::readSkeletonFile(path, &length);
    // An empty file counts as unreadable. A buffer may exist all the same, so it is freed here.
    if (bytes == nullptr || length <= 0) {
        _snFree(bytes);
        setReaderError(&self->error, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(self, bytes, static_cast<size_t>(length));
    // Freed before the data is returned, so nothing in the data may point into the file's text.
    _snFree(bytes);
    return data;
}

// json must end in a zero byte. Null is not measured but passed on with length 0.
snSkeletonData* snSkeletonJson_readSkeletonData(snSkeletonJson* self, const char* json)
{
    return snSkeletonJson_readSkeletonDataWithLength(self, json, json != nullptr ? std::strlen(json) : 0);
}

snSkeletonData* snSkeletonJson_readSkeletonDataWithLength(snSkeletonJson* self, const char* json, size_t length)
{
    // Drops the error and the pending linked meshes of an earlier read, so an error pointer a
    // caller has kept is no longer valid after this.
    _snFree(self->error);
    self->error = nullptr;
    clearLinkedMeshes(self->linkedMeshes, &self->linkedMeshCount);
    Json* root = Json_createWithLength(json, length);
    if (root == nullptr) {
        // The input is given by length and need not end in a zero byte, so the parser's error text
        // goes with the number of bytes that are left.
        if (Json_getError() != nullptr)
            setReaderErrorBytes(&self->error, "Invalid skeleton JSON: ", Json_getError(), Json_getErrorRemaining());
        else
            setReaderError(&self->error, "Invalid skeleton JSON: ", "");
        return nullptr;
    }
    if (root->type != Json_Object) {
        // No Reader exists yet to own the tree, so it is freed by hand.
        Json_dispose(root);
        setReaderError(&self->error, "Invalid skeleton JSON: ", "the root is not an object");
        return nullptr;
    }
    // Takes over root. Its destructor runs when this function returns and frees the tree after
    // success and failure alike.
    Reader reader(self, root);
    snSkeletonData* data = reader.read();
    // The entries refer to meshes of the data. They are dropped while the reader is still alive,
    // because after a failure its destructor disposes that data.
    clearLinkedMeshes(self->linkedMeshes, &self->linkedMeshCount);
    return data;
}
