/*
 * Turns the bytes of a binary skeleton into an snSkeletonData, scaling lengths on the way. A
 * Reader lives for one parse and walks the sections in file order, because later ones refer to
 * earlier ones by index: slots to bones, skins to slots, animations to nearly all of them. Errors
 * are sticky: the first one is kept in the snSkeletonBinary, reads after it yield zeros, and the
 * section readers return false up to read(). Partly built data stays owned by the Reader until
 * read() succeeds, so a bare return cleans up. The C functions at the end own what outlives a
 * parse: the path, the error text and the list of linked meshes.
 */
#include "gx/sinew/skeleton_binary.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/array.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/binary_hook.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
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
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/point_attachment.h"
#include "gx/sinew/region_attachment.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "gx/sinew/transform_constraint_data.h"

#include <cstring>

using namespace sinew::detail;

namespace {

/** Owned text freed at scope end unless taken. */
struct Text {
    // Not only text: Reader also wraps float, int and unsigned short arrays in this type with a
    // cast, so that early returns free them the same way.
    char* value = nullptr;
    explicit Text(char* v) : value(v) {}
    ~Text() { _snFree(value); }
    // Two copies would both free the same block.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Hands the block to the caller and leaves null behind, so the destructor has nothing left to
    // free.
    char* take()
    {
        char* v = value;
        value = nullptr;
        return v;
    }
};

/** Vertices read before their attachment exists. */
struct Vertices {
    // Two floats per vertex, whether or not the vertices are weighted.
    int worldVerticesLength = 0;
    // Counts the ints in bones, not distinct bones: a vertex bound to two bones adds three, the
    // number 2 and two indices. It stays 0 for unweighted vertices.
    int bonesCount = 0;
    int* bones = nullptr;
    // Counts floats, not vertices: two per plain vertex, three per bone influence of a weighted
    // one.
    int verticesCount = 0;
    float* vertices = nullptr;
    ~Vertices()
    {
        _snFree(bones);
        _snFree(vertices);
    }
    // Passes both arrays to the attachment and clears the pointers here, so the destructor does
    // not free what the attachment now owns. The attachment's previous pointers are overwritten
    // without being freed, so call it on a newly created one.
    void moveTo(snVertexAttachment* attachment)
    {
        attachment->worldVerticesLength = worldVerticesLength;
        attachment->bonesCount = bonesCount;
        attachment->bones = bones;
        attachment->verticesCount = verticesCount;
        attachment->vertices = vertices;
        bones = nullptr;
        vertices = nullptr;
    }
};

// One parse of one input: construct it, call read() once, then let it go. A method returning false
// has left an error behind, so its caller only needs to return as well.
class Reader
{
public:
    // Copies the scale, so a change to self->scale takes effect at the next parse. The bytes are
    // borrowed and must outlive the Reader.
    Reader(snSkeletonBinary* self, const unsigned char* bytes, int length, Hack* hook)
        : m_self(self), m_hook(hook), m_scale(self->scale)
    {
        m_in.start = bytes;
        m_in.cursor = bytes;
        // A negative length counts as an empty input, which keeps end from falling before start.
        m_in.end = bytes + (length > 0 ? length : 0);
        m_in.failure = nullptr;
    }
    // Frees what a failed parse built. After a successful one both pointers are null, as read()
    // gave the data away and readSkins() moved the default skin into it.
    ~Reader()
    {
        snSkeletonData_dispose(m_data);
        snSkin_dispose(m_defaultSkin);
    }

    // Returns the finished data, owned by the caller, or null with the reason in m_self->error.
    // The hook's begin runs before the first byte is read here, and its end only after each
    // section has succeeded.
    snSkeletonData* read()
    {
        m_hook->begin(m_self->path != nullptr ? m_self->path : "", &m_in);
        m_data = snSkeletonData_create();
        // The name tables belong to m_data. A null here stands for either allocation having
        // failed.
        m_names = m_data != nullptr ? snSkeletonData_indexNames(m_data) : nullptr;
        if (m_names == nullptr)
            return fail("Out of memory", nullptr), nullptr;
        char* hash = string();
        char* version = string();
        // Both strings go into m_data before the check below, so they have an owner even if the
        // header turns out to be cut short.
        m_data->hash = emptyAsNull(hash);
        m_data->version = emptyAsNull(version);
        m_data->width = readFloat();
        m_data->height = readFloat();
        if (!ok())
            return nullptr;
        m_hook->readHeader(m_data, &m_in);
        m_nonessential = boolean();
        // The flag says that extra fields are present, here and in many later records. They must
        // be read even where their value is dropped, or the next field would start at the wrong
        // byte.
        if (m_nonessential) {
            readFloat();
            _snFree(string());
        }
        // The order is the file's and also that of the dependencies, and || stops at the first
        // failure. Linked meshes are resolved after all skins are read and indexed, since a parent
        // may sit in a later skin, and before the animations, since deform timelines take their
        // frame length from the attachment.
        if (!readBones() || !readSlots() || !readIk() || !readTransform() || !readPaths() || !readSkins()
            || !indexAttachments()
            || !resolveLinkedMeshes(m_data, m_self->attachmentLoader, m_attachments, m_self->linkedMeshes,
                                    m_self->linkedMeshCount, &m_self->error)
            || !readEvents() || !readAnimations())
            return nullptr;
        // Reached only on success, so a hook must not count on end following begin.
        m_hook->end(&m_in);
        snSkeletonData* data = m_data;
        // Gives up ownership; otherwise the destructor would dispose the data being returned.
        m_data = nullptr;
        return data;
    }

private:
    // Primitives. After a failure they read zeros, and the sections stop at the next check.

    bool ok()
    {
        // Low-level reads only mark m_in; this is where such a mark becomes the message callers
        // see. An error already set is kept, so the first cause wins.
        if (m_in.failure != nullptr && m_self->error == nullptr)
            setReaderError(&m_self->error, "Invalid skeleton binary: ", m_in.failure);
        // Both places are checked because some helpers, such as resolveLinkedMeshes, are handed
        // the error field directly and may fail without touching the input.
        return m_in.failure == nullptr && m_self->error == nullptr;
    }
    // Returns false so that callers can write return fail(...). text2 completes the message and
    // may be null.
    bool fail(const char* text1, const char* text2)
    {
        if (m_self->error == nullptr)
            setReaderError(&m_self->error, text1, text2);
        // Marks the input as well, so that loops testing only m_in.failure stop too.
        m_in.fail(text1);
        return false;
    }
    bool invalid(const char* what) { return fail("Invalid skeleton binary: ", what); }
    bool indexAttachments() { return m_attachments.build(m_data) || fail("Out of memory", nullptr); }

    // Takes ownership of text and returns either null or a string with at least one character, so
    // users of the header fields have one form of absence to test.
    static char* emptyAsNull(char* text)
    {
        if (text != nullptr && text[0] == '\0') {
            _snFree(text);
            return nullptr;
        }
        return text;
    }
    unsigned char byte() { return m_in.readByte(); }
    bool boolean() { return m_in.readByte() != 0; }
    int signedByte() { return static_cast<signed char>(m_in.readByte()); }
    uint32_t varint() { return m_in.readVarint(); }
    // Undoes zigzag coding, which keeps small negative numbers short: 0, 1, 2, 3 become 0, -1, 1,
    // -2. For 3, v >> 1 is 1 and the mask is all ones, so the exclusive or gives -2.
    int signedVarint()
    {
        const uint32_t v = varint();
        return static_cast<int>((v >> 1) ^ (0u - (v & 1u)));
    }
    int readInt() { return _snReadInt(&m_in); }
    float readFloat()
    {
        const int bits = readInt();
        float value;
        // Reinterprets the 32 bits as a float; memcpy does so without breaking the aliasing rules.
        // NaN and infinity pass through here, and readAnimation() checks the keys for them later.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    char* string() { return _snReadString(&m_in); }
    // One statement per channel fixes the order r, g, b, a in the stream. A byte of 51 becomes
    // 0.2.
    void colour(snColor* c)
    {
        c->r = byte() / 255.0f;
        c->g = byte() / 255.0f;
        c->b = byte() / 255.0f;
        c->a = byte() / 255.0f;
    }
    /** A count of items of at least itemBytes bytes each: more than the bytes left is refused. */
    int count(size_t itemBytes = 1)
    {
        const uint32_t n = varint();
        if (m_in.failure != nullptr)
            return 0;
        // Dividing cannot overflow, as n * itemBytes could. With 20 bytes left and 8 bytes per
        // item, 20 / 8 is 2, so a count of 3 is refused. This also bounds the allocations made
        // from the count by the size of the input, and makes the result fit an int.
        if (n > m_in.remaining() / itemBytes) {
            m_in.fail("count larger than the data left");
            return 0;
        }
        return static_cast<int>(n);
    }
    /** An index below size, else a failure naming what. */
    int index(int size, const char* what)
    {
        const uint32_t n = varint();
        if (m_in.failure != nullptr)
            return -1;
        if (n >= static_cast<uint32_t>(size)) {
            m_in.fail(what);
            return -1;
        }
        return static_cast<int>(n);
    }

    template <class T>
    bool allocList(T**& list, int& listCount, int size)
    {
        // At least one element is requested, so null can only mean that memory ran out. The list
        // is zeroed and its count set before the entries are read, so after a failure part way
        // through, clean-up finds null in the entries not reached.
        list = allocZeroed<T*>(size > 0 ? size : 1);
        if (list == nullptr)
            return fail("Out of memory", nullptr);
        listCount = size;
        return true;
    }

    /** Indexes a section's records once it is read: lookups by name (skins of linked meshes, callers) then cost
     *  one probe. */
    template <class T>
    bool indexed(NameTable& names, T* const* list, int listCount)
    {
        return indexNames(names, list, listCount) || fail("Out of memory", nullptr);
    }

    // Setup sections.

    bool readBones()
    {
        const int n = count();
        if (!ok() || !allocList(m_data->bones, m_data->bonesCount, n))
            return false;
        for (int i = 0; i < n; ++i) {
            Text name(string());
            snBoneData* parent = nullptr;
            if (i > 0) {
                // A parent must come before its children: bone 2 may name 0 or 1, but not itself
                // or a later bone. That rules out cycles and lets the parent pointer be taken at
                // once. The first bone is the root and has no parent field in the stream.
                const int parentIndex = index(i, "parent bone index out of range");
                if (!ok())
                    return false;
                parent = m_data->bones[parentIndex];
            }
            snBoneData* bone = snBoneData_create(i, name.value != nullptr ? name.value : "", parent);
            if (bone == nullptr)
                return fail("Out of memory", nullptr);
            // Stored before its fields are read, so that m_data already owns it if one of them
            // fails.
            m_data->bones[i] = bone;
            bone->rotation = readFloat();
            // Only lengths are scaled: x, y and length. Rotation, scale factors and shear do not
            // depend on the unit.
            bone->x = readFloat() * m_scale;
            bone->y = readFloat() * m_scale;
            bone->scaleX = readFloat();
            bone->scaleY = readFloat();
            bone->shearX = readFloat();
            bone->shearY = readFloat();
            bone->length = readFloat() * m_scale;
            const uint32_t mode = varint();
            // An unknown mode falls back to normal here, while an unknown blend mode in
            // readSlots() ends the parse.
            bone->transformMode = mode <= 4 ? static_cast<snTransformMode>(mode) : SN_TRANSFORMMODE_NORMAL;
            // An extra field that is not kept; reading it moves the cursor to the next bone.
            if (m_nonessential)
                readInt();
            if (!ok())
                return false;
        }
        return indexed(m_names->bones, m_data->bones, m_data->bonesCount);
    }

    bool readSlots()
    {
        const int n = count();
        if (!ok() || !allocList(m_data->slots, m_data->slotsCount, n))
            return false;
        for (int i = 0; i < n; ++i) {
            Text name(string());
            const int boneIndex = index(m_data->bonesCount, "slot bone index out of range");
            if (!ok())
                return false;
            snSlotData* slot = snSlotData_create(i, name.value != nullptr ? name.value : "", m_data->bones[boneIndex]);
            if (slot == nullptr)
                return fail("Out of memory", nullptr);
            m_data->slots[i] = slot;
            colour(&slot->color);
            // The slot's second colour. Four bytes of 255 mean that there is none, which leaves
            // darkColor null. Otherwise the first byte is ignored and the other three are red,
            // green and blue: 0, 51, 102, 255 gives 0.2, 0.4, 1.
            unsigned char dark[4];
            for (unsigned char& b : dark)
                b = byte();
            if (!(dark[0] == 255 && dark[1] == 255 && dark[2] == 255 && dark[3] == 255)) {
                slot->darkColor = snColor_create();
                if (slot->darkColor == nullptr)
                    return fail("Out of memory", nullptr);
                snColor_setFromFloats(slot->darkColor, dark[1] / 255.0f, dark[2] / 255.0f, dark[3] / 255.0f, 1);
            }
            // The slot takes over the string, which may be null.
            slot->attachmentName = string();
            const uint32_t blend = varint();
            // Compared while still unsigned, before the cast, so a huge value cannot turn into a
            // negative one and slip past.
            if (blend > SN_BLEND_MODE_SCREEN)
                return invalid("blend mode out of range");
            slot->blendMode = static_cast<snBlendMode>(blend);
            if (!ok())
                return false;
        }
        return indexed(m_names->slots, m_data->slots, m_data->slotsCount);
    }

    // Fills a constraint's own list with pointers to bones that m_data keeps owning.
    bool readBoneList(snBoneData**& bones, int& bonesCount)
    {
        const int n = count();
        if (!ok() || !allocList(bones, bonesCount, n))
            return false;
        for (int b = 0; b < n; ++b) {
            const int boneIndex = index(m_data->bonesCount, "constraint bone index out of range");
            if (!ok())
                return false;
            bones[b] = m_data->bones[boneIndex];
        }
        return true;
    }

    // Null means only that the read failed, with the error set, so the fill functions can test the
    // pointer alone.
    snBoneData* targetBone()
    {
        const int target = index(m_data->bonesCount, "target bone index out of range");
        return ok() ? m_data->bones[target] : nullptr;
    }

    /** A constraint list: each entry's name, order and bones, then fill reads the rest of it. */
    template <class Data, class Fill>
    bool readConstraints(Data**& list, int& listCount, NameTable& names, Data* (*create)(const char*), Fill fill)
    {
        const int n = count();
        if (!ok() || !allocList(list, listCount, n))
            return false;
        for (int i = 0; i < n; ++i) {
            Text name(string());
            Data* data = create(name.value != nullptr ? name.value : "");
            if (data == nullptr)
                return fail("Out of memory", nullptr);
            // Filed before the bones and the rest are read, so a constraint left half read is
            // still freed with m_data.
            list[i] = data;
            // The order comes from the file and is independent of the position in the list, which
            // is what timelines use to refer to the constraint.
            data->order = static_cast<int>(varint());
            // fill may return true after its last reads ran past the end, so ok() is asked as well
            // before the entry counts as good.
            if (!readBoneList(data->bones, data->bonesCount) || !fill(data) || !ok())
                return false;
        }
        return indexed(names, list, listCount);
    }

    bool readIk()
    {
        return readConstraints(m_data->ikConstraints, m_data->ikConstraintsCount, m_names->ikConstraints,
                               snIkConstraintData_create,
                               [this](snIkConstraintData* data) {
                                   if ((data->target = targetBone()) == nullptr)
                                       return false;
                                   data->mix = readFloat();
                                   // Read as a signed byte, so 255 in the file means -1.
                                   data->bendDirection = signedByte();
                                   return true;
                               });
    }

    bool readTransform()
    {
        return readConstraints(m_data->transformConstraints, m_data->transformConstraintsCount,
                               m_names->transformConstraints, snTransformConstraintData_create,
                               [this](snTransformConstraintData* data) {
                                   if ((data->target = targetBone()) == nullptr)
                                       return false;
                                   data->local = boolean();
                                   data->relative = boolean();
                                   data->offsetRotation = readFloat();
                                   // Of the offsets only x and y are lengths and take the scale;
                                   // rotation, scale and shear offsets stay as read.
                                   data->offsetX = readFloat() * m_scale;
                                   data->offsetY = readFloat() * m_scale;
                                   data->offsetScaleX = readFloat();
                                   data->offsetScaleY = readFloat();
                                   data->offsetShearY = readFloat();
                                   data->rotateMix = readFloat();
                                   data->translateMix = readFloat();
                                   data->scaleMix = readFloat();
                                   data->shearMix = readFloat();
                                   return true;
                               });
    }

    bool readPaths()
    {
        return readConstraints(
            m_data->pathConstraints, m_data->pathConstraintsCount, m_names->pathConstraints,
            snPathConstraintData_create,
            [this](snPathConstraintData* data) {
                // Unlike the other constraints, a path constraint targets a slot, so the index is
                // checked against slotsCount.
                const int target = index(m_data->slotsCount, "target slot index out of range");
                if (!ok())
                    return false;
                data->target = m_data->slots[target];
                // The three reads happen in this order, since the initialisers of one declaration
                // run from left to right.
                const uint32_t position = varint(), spacing = varint(), rotate = varint();
                if (position > SN_POSITION_MODE_PERCENT || spacing > SN_SPACING_MODE_PERCENT
                    || rotate > SN_ROTATE_MODE_CHAIN_SCALE)
                    return invalid("path constraint mode out of range");
                data->positionMode = static_cast<snPositionMode>(position);
                data->spacingMode = static_cast<snSpacingMode>(spacing);
                data->rotateMode = static_cast<snRotateMode>(rotate);
                data->offsetRotation = readFloat();
                data->position = readFloat();
                // The modes are read first because they decide the unit. A fixed position is a
                // distance and is scaled; a percentage is not. With a scale of 0.5, a fixed 100
                // becomes 50 while a percentage of 0.25 stays 0.25. readPathTimelines() must
                // follow the same rule for its keys.
                if (data->positionMode == SN_POSITION_MODE_FIXED)
                    data->position *= m_scale;
                data->spacing = readFloat();
                if (data->spacingMode == SN_SPACING_MODE_LENGTH || data->spacingMode == SN_SPACING_MODE_FIXED)
                    data->spacing *= m_scale;
                data->rotateMix = readFloat();
                data->translateMix = readFloat();
                return true;
            });
    }

    // On a failure the rest of out is filled from zero reads, so the array is fully written even
    // when false is returned.
    bool readFloats(float* out, int n, float scale)
    {
        for (int i = 0; i < n; ++i)
            out[i] = readFloat() * scale;
        return ok();
    }

    // A leading flag selects the layout: plain x, y pairs, or for each vertex a list of bones with
    // an x, y and weight for each. Allocated arrays are owned by out, also when false is returned.
    bool readVertices(int vertexCount, Vertices& out)
    {
        out.worldVerticesLength = vertexCount * 2;
        if (!boolean()) {
            // Callers may have counted vertices at one byte each, so the limit is tightened here
            // to the 8 bytes an x, y pair takes, before anything is allocated.
            if (static_cast<size_t>(vertexCount) > m_in.remaining() / 8)
                return invalid("count larger than the data left");
            // The extra element keeps the request above zero bytes, so null is left to mean out of
            // memory even with no vertices.
            out.vertices = allocArray<float>(vertexCount * 2 + 1);
            if (out.vertices == nullptr)
                return fail("Out of memory", nullptr);
            out.verticesCount = vertexCount * 2;
            return readFloats(out.vertices, vertexCount * 2, m_scale);
        }
        snIntArray* bones = snIntArray_create(vertexCount * 3);
        snFloatArray* weights = snFloatArray_create(vertexCount * 9);
        bool good = bones != nullptr && weights != nullptr;
        for (int v = 0; good && v < vertexCount; ++v) {
            // An influence takes at least 13 bytes: one for the index and three floats of four.
            const int n = count(13);
            // The bone array is a flat run of a count followed by that many indices. A vertex
            // bound to bones 3 and 5 adds 2, 3, 5 here and six floats to weights, which hold no
            // counts of their own.
            snIntArray_add(bones, n);
            for (int b = 0; good && b < n; ++b) {
                const int boneIndex = index(m_data->bonesCount, "weighted bone index out of range");
                snIntArray_add(bones, boneIndex);
                snFloatArray_add(weights, readFloat() * m_scale);
                snFloatArray_add(weights, readFloat() * m_scale);
                // The third float is the weight and is not a length, so it is left unscaled.
                snFloatArray_add(weights, readFloat());
                // Tested after each influence, so the -1 of a bad index may enter the array, but
                // the array is then thrown away.
                good = m_in.failure == nullptr;
            }
            good = good && m_in.failure == nullptr;
        }
        if (good) {
            out.bonesCount = bones->size;
            out.bones = bones->items;
            out.verticesCount = weights->size;
            out.vertices = weights->items;
            // The item blocks now belong to out. Clearing the pointers lets the two dispose calls
            // below free just the array objects.
            bones->items = nullptr;
            weights->items = nullptr;
        }
        snIntArray_dispose(bones);
        snFloatArray_dispose(weights);
        // In the failing case ok() runs first to turn a read error into its own message; fail()
        // then sets the memory message only if no error is there yet.
        return good ? ok() : (ok(), fail("Out of memory", nullptr));
    }

    /** A short array of vertex indices below vertexCount. */
    unsigned short* readTriangles(int vertexCount, int& n)
    {
        // This is the number of indices, three to a triangle, not the number of triangles.
        n = count(2);
        // One extra element, so an empty list still gives a pointer that is not null.
        auto* items = allocArray<unsigned short>(n + 1);
        if (items == nullptr) {
            fail("Out of memory", nullptr);
            return nullptr;
        }
        for (int i = 0; i < n; ++i) {
            const unsigned hi = byte(), lo = byte();
            // High byte first: 1 then 2 gives 258.
            items[i] = static_cast<unsigned short>((hi << 8) | lo);
            // A bad index marks the input and the loop runs on over zeros. The array is returned
            // all the same, so the caller must free it and check ok().
            if (items[i] >= vertexCount)
                m_in.fail("triangle index out of range");
        }
        return items;
    }

    // Null has two meanings, told apart by failed. If the loader set error1, the parse fails; if
    // not, the loader chose to supply nothing and the record is skipped. Callers therefore return
    // !failed.
    snAttachment* create(snSkin* skin, snAttachmentType type, const char* name, const char* path, bool* failed)
    {
        snAttachmentLoader* loader = m_self->attachmentLoader;
        snAttachment* attachment = snAttachmentLoader_createAttachment(loader, skin, type, name, path);
        if (attachment == nullptr && loader->error1 != nullptr)
            *failed = !fail(loader->error1, loader->error2);
        return attachment;
    }

    /** Reads one attachment record and files it in skin; false on a failure. */
    bool readAttachment(snSkin* skin, int slotIndex, const char* key)
    {
        Text nameText(string());
        // A missing name falls back to the key, and in the cases below a missing path falls back
        // to the name. The key is what the skin files the attachment under; the name and path go
        // to the loader.
        const char* name = nameText.value != nullptr ? nameText.value : key;
        const unsigned char kind = byte();
        if (!ok())
            return false;
        if (kind > SN_ATTACHMENT_CLIPPING)
            return invalid("attachment kind out of range");
        snAttachmentLoader* loader = m_self->attachmentLoader;
        bool failed = false;
        switch (kind) {
        case SN_ATTACHMENT_REGION: {
            Text pathText(string());
            const char* path = pathText.value != nullptr ? pathText.value : name;
            float f[7];
            // The whole record is read before the attachment is created. If the loader then
            // supplies none, the cursor already stands at the next record.
            for (float& value : f)
                value = readFloat();
            snColor c;
            colour(&c);
            if (!ok())
                return false;
            snAttachment* attachment = create(skin, SN_ATTACHMENT_REGION, name, path, &failed);
            if (attachment == nullptr)
                return !failed;
            // From here on the skin owns the attachment, so it is freed with the skin if something
            // later fails.
            snSkin_addAttachment(skin, slotIndex, key, attachment);
            auto* region = reinterpret_cast<snRegionAttachment*>(attachment);
            // A path that the loader has set is kept.
            if (region->path == nullptr)
                region->path = copyText(path);
            region->rotation = f[0];
            region->x = f[1] * m_scale;
            region->y = f[2] * m_scale;
            region->scaleX = f[3];
            region->scaleY = f[4];
            region->width = f[5] * m_scale;
            region->height = f[6] * m_scale;
            region->color = c;
            // Comes after position, scale, rotation and size are set, since the offsets are
            // computed from them.
            snRegionAttachment_updateOffset(region);
            snAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SN_ATTACHMENT_BOUNDING_BOX:
        case SN_ATTACHMENT_CLIPPING: {
            // Stays -1 for a bounding box. For a clipping attachment the ok() test below comes
            // before endSlot is used as an index.
            int endSlot = -1;
            if (kind == SN_ATTACHMENT_CLIPPING)
                endSlot = index(m_data->slotsCount, "clipping end slot index out of range");
            const int vertexCount = count();
            Vertices vertices;
            if (!ok() || !readVertices(vertexCount, vertices))
                return false;
            if (m_nonessential)
                readInt();
            if (!ok())
                return false;
            snAttachment* attachment = create(skin, static_cast<snAttachmentType>(kind), name, nullptr, &failed);
            if (attachment == nullptr)
                return !failed;
            snSkin_addAttachment(skin, slotIndex, key, attachment);
            vertices.moveTo(reinterpret_cast<snVertexAttachment*>(attachment));
            if (kind == SN_ATTACHMENT_CLIPPING)
                reinterpret_cast<snClippingAttachment*>(attachment)->endSlot = m_data->slots[endSlot];
            snAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SN_ATTACHMENT_MESH: {
            Text pathText(string());
            const char* path = pathText.value != nullptr ? pathText.value : name;
            snColor c;
            colour(&c);
            // Each vertex has at least its two texture coordinates, hence 8 bytes. This bounds the
            // allocation that follows.
            const int vertexCount = count(8);
            if (!ok())
                return false;
            Text uvs(reinterpret_cast<char*>(allocArray<float>(vertexCount * 2 + 1)));
            if (uvs.value == nullptr)
                return fail("Out of memory", nullptr);
            auto* regionUVs = reinterpret_cast<float*>(uvs.value);
            // Texture coordinates are fractions of the region, so the factor is 1 and not m_scale.
            if (!readFloats(regionUVs, vertexCount * 2, 1))
                return false;
            int trianglesCount = 0;
            // Wrapped before any check, so the array is freed whether or not its indices were
            // valid.
            Text triangles(reinterpret_cast<char*>(readTriangles(vertexCount, trianglesCount)));
            Vertices vertices;
            if (!ok() || !readVertices(vertexCount, vertices))
                return false;
            // The hull is stored as a number of vertices, and hullLength below counts coordinates:
            // 4 in the file becomes 8.
            const int hull = count();
            int edgesCount = 0;
            // Without the extra fields the mesh keeps a null edge list, a count of 0 and a size of
            // 0 by 0.
            Text edges(nullptr);
            float width = 0, height = 0;
            if (m_nonessential) {
                edgesCount = count(2);
                edges.value = reinterpret_cast<char*>(allocArray<int>(edgesCount + 1));
                if (edges.value == nullptr)
                    return fail("Out of memory", nullptr);
                for (int e = 0; e < edgesCount; ++e) {
                    const unsigned hi = byte(), lo = byte();
                    reinterpret_cast<int*>(edges.value)[e] = static_cast<int>((hi << 8) | lo);
                }
                width = readFloat() * m_scale;
                height = readFloat() * m_scale;
            }
            if (!ok())
                return false;
            snAttachment* attachment = create(skin, SN_ATTACHMENT_MESH, name, path, &failed);
            if (attachment == nullptr)
                return !failed;
            snSkin_addAttachment(skin, slotIndex, key, attachment);
            auto* mesh = reinterpret_cast<snMeshAttachment*>(attachment);
            if (mesh->path == nullptr)
                mesh->path = copyText(path);
            mesh->color = c;
            // No step that can fail is left, so the buffers can pass from their local owners to
            // the mesh.
            mesh->regionUVs = reinterpret_cast<float*>(uvs.take());
            mesh->triangles = reinterpret_cast<unsigned short*>(triangles.take());
            mesh->trianglesCount = trianglesCount;
            vertices.moveTo(&mesh->super);
            mesh->hullLength = hull * 2;
            mesh->edges = reinterpret_cast<int*>(edges.take());
            mesh->edgesCount = edgesCount;
            mesh->width = width;
            mesh->height = height;
            // Needs regionUVs, so it must follow the assignment above, and it precedes the
            // configure call so the loader gets a complete mesh.
            snMeshAttachment_updateUVs(mesh);
            snAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SN_ATTACHMENT_LINKED_MESH: {
            Text pathText(string());
            const char* path = pathText.value != nullptr ? pathText.value : name;
            snColor c;
            colour(&c);
            Text skinName(string());
            Text parent(string());
            const bool inheritDeform = boolean();
            float width = 0, height = 0;
            if (m_nonessential) {
                width = readFloat() * m_scale;
                height = readFloat() * m_scale;
            }
            if (!ok())
                return false;
            snAttachment* attachment = create(skin, SN_ATTACHMENT_LINKED_MESH, name, path, &failed);
            if (attachment == nullptr)
                return !failed;
            // Filed before addLinkedMesh() is tried, so the mesh has an owner if that runs out of
            // memory.
            snSkin_addAttachment(skin, slotIndex, key, attachment);
            auto* mesh = reinterpret_cast<snMeshAttachment*>(attachment);
            if (mesh->path == nullptr)
                mesh->path = copyText(path);
            mesh->color = c;
            mesh->inheritDeform = inheritDeform;
            mesh->width = width;
            mesh->height = height;
            // The record holds no geometry, only the skin and name of a parent that may not have
            // been read yet. The request is queued, and read() resolves the whole queue once the
            // skins are complete.
            if (!addLinkedMesh(&m_self->linkedMeshes, &m_self->linkedMeshCount, &m_self->linkedMeshCapacity, mesh,
                               skinName.value, slotIndex, parent.value))
                return fail("Out of memory", nullptr);
            return true;
        }
        case SN_ATTACHMENT_PATH: {
            const bool closed = boolean();
            const bool constantSpeed = boolean();
            const int vertexCount = count();
            Vertices vertices;
            if (!ok() || !readVertices(vertexCount, vertices))
                return false;
            // One length per three vertices, rounded down: 12 vertices give 4 lengths. The count
            // is not in the file, so this division also decides where the next field starts.
            const int lengthsCount = vertexCount / 3;
            Text lengths(reinterpret_cast<char*>(allocArray<float>(lengthsCount + 1)));
            if (lengths.value == nullptr)
                return fail("Out of memory", nullptr);
            // Curve lengths are distances and must follow the same scale as the vertices.
            if (!readFloats(reinterpret_cast<float*>(lengths.value), lengthsCount, m_scale))
                return false;
            if (m_nonessential)
                readInt();
            if (!ok())
                return false;
            snAttachment* attachment = create(skin, SN_ATTACHMENT_PATH, name, nullptr, &failed);
            if (attachment == nullptr)
                return !failed;
            snSkin_addAttachment(skin, slotIndex, key, attachment);
            auto* path = reinterpret_cast<snPathAttachment*>(attachment);
            path->closed = closed;
            path->constantSpeed = constantSpeed;
            vertices.moveTo(&path->super);
            path->lengths = reinterpret_cast<float*>(lengths.take());
            path->lengthsLength = lengthsCount;
            return true;
        }
        default: { // point
            const float rotation = readFloat();
            const float x = readFloat() * m_scale;
            const float y = readFloat() * m_scale;
            // The colour is in the file only with the extra fields; otherwise it stays all zero.
            snColor c{0, 0, 0, 0};
            if (m_nonessential)
                colour(&c);
            if (!ok())
                return false;
            snAttachment* attachment = create(skin, SN_ATTACHMENT_POINT, name, nullptr, &failed);
            if (attachment == nullptr)
                return !failed;
            snSkin_addAttachment(skin, slotIndex, key, attachment);
            auto* point = reinterpret_cast<snPointAttachment*>(attachment);
            point->rotation = rotation;
            point->x = x;
            point->y = y;
            point->color = c;
            return true;
        }
        }
    }

    /** A skin block; null for the default skin without slots (or on a failure, with the error set). */
    snSkin* readSkin(const char* name, bool isDefault, bool* good)
    {
        const int slotCount = count();
        *good = ok();
        // Null together with good set to true is a normal result, meaning that the file has no
        // default skin. The caller must therefore look at good and not at the pointer. A named
        // skin without slots is still created.
        if (!*good || (slotCount == 0 && isDefault))
            return nullptr;
        snSkin* skin = snSkin_create(name);
        if (skin == nullptr) {
            *good = fail("Out of memory", nullptr);
            return nullptr;
        }
        // For each slot used, its index and then its attachments. A slot may have several, each
        // under its own key.
        for (int s = 0; s < slotCount && *good; ++s) {
            const int slotIndex = index(m_data->slotsCount, "skin slot index out of range");
            const int attachments = count();
            *good = ok();
            for (int a = 0; a < attachments && *good; ++a) {
                Text key(string());
                *good = ok() && readAttachment(skin, slotIndex, key.value != nullptr ? key.value : "");
            }
        }
        // The skin is in neither m_data nor m_defaultSkin yet, so it has to be freed here.
        if (!*good) {
            snSkin_dispose(skin);
            return nullptr;
        }
        return skin;
    }

    bool readSkins()
    {
        bool good = true;
        // Held in a member, because the list it belongs to cannot be allocated until the next
        // count is read and that step may fail.
        m_defaultSkin = readSkin("default", true, &good);
        if (!good)
            return false;
        const int n = count();
        if (!ok())
            return false;
        // The default skin, if present, takes position 0 and moves the named ones up: with two
        // named skins the list has three entries and the named ones are 1 and 2. Deform timelines
        // index this combined list.
        const int offset = m_defaultSkin != nullptr ? 1 : 0;
        if (!allocList(m_data->skins, m_data->skinsCount, n + offset))
            return false;
        if (m_defaultSkin != nullptr) {
            m_data->skins[0] = m_defaultSkin;
            m_data->defaultSkin = m_defaultSkin;
            // m_data owns it now; leaving the pointer set would make the destructor dispose the
            // skin twice.
            m_defaultSkin = nullptr;
        }
        for (int i = 0; i < n; ++i) {
            Text name(string());
            m_data->skins[offset + i] = readSkin(name.value != nullptr ? name.value : "", false, &good);
            if (!good)
                return false;
        }
        return indexed(m_names->skins, m_data->skins, m_data->skinsCount);
    }

    bool readEvents()
    {
        const int n = count();
        if (!ok() || !allocList(m_data->events, m_data->eventsCount, n))
            return false;
        for (int i = 0; i < n; ++i) {
            Text name(string());
            snEventData* data = snEventData_create(name.value != nullptr ? name.value : "");
            if (data == nullptr)
                return fail("Out of memory", nullptr);
            m_data->events[i] = data;
            // These are the defaults of the event. Its keys in readEventTimeline() carry their own
            // numbers and fall back only to the string.
            data->intValue = signedVarint();
            data->floatValue = readFloat();
            data->stringValue = string();
            if (!ok())
                return false;
        }
        return indexed(m_names->events, m_data->events, m_data->eventsCount);
    }

    bool readAnimations()
    {
        const int n = count();
        if (!ok() || !allocList(m_data->animations, m_data->animationsCount, n))
            return false;
        for (int i = 0; i < n; ++i) {
            Text name(string());
            m_data->animations[i] = readAnimation(name.value != nullptr ? name.value : "");
            // readAnimation() sets the error itself, so returning is enough.
            if (m_data->animations[i] == nullptr)
                return false;
        }
        return indexed(m_names->animations, m_data->animations, m_data->animationsCount);
    }

    // Timelines.

    int frameCount()
    {
        const int n = count();
        // Timelines of this kind must have a frame; draw order and event timelines use count()
        // instead, where 0 means there is no such timeline. The result is usable only after the
        // caller has tested ok().
        if (ok() && n == 0)
            invalid("timeline without frames");
        return n;
    }

    // Reads n frames: each starts with its time, which setFrame(f, time) follows with the frame's values; where the
    // timeline has curves, one follows every frame but the last. `last` ends as the last time read.
    template <class SetFrame>
    void readFrames(int n, snCurveTimeline* curves, float& last, SetFrame setFrame)
    {
        // With three frames, curves follow frames 0 and 1. There is nothing after the last frame
        // to interpolate towards.
        for (int f = 0; f < n && ok(); ++f) {
            last = readFloat();
            setFrame(f, last);
            if (curves != nullptr && f < n - 1)
                curve(curves, f);
        }
    }

    void curve(snCurveTimeline* timeline, int frameIndex)
    {
        switch (byte()) {
        case SN_CURVE_STEPPED: snCurveTimeline_setStepped(timeline, frameIndex); break;
        case SN_CURVE_BEZIER: {
            // Kept in locals so that the reads happen in stream order; the order in which call
            // arguments are evaluated is not fixed.
            const float cx1 = readFloat(), cy1 = readFloat(), cx2 = readFloat(), cy2 = readFloat();
            snCurveTimeline_setCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
            break;
        }
        // Another value has no data after it and leaves the frame with the curve the timeline was
        // created with.
        default: break;
        }
    }

    // Called straight after creation and before frames are read, so the list knows the timeline
    // when a later read fails. Callers work out base with a null test, because the address of a
    // member must not be formed from a null timeline. The duration passed is 0; callers raise
    // list.duration once the last time is known.
    template <class Timeline>
    bool added(TimelineList& list, Timeline* timeline, snTimeline* base)
    {
        if (timeline == nullptr || !list.add(base, 0))
            return fail("Out of memory", nullptr);
        return true;
    }

    bool readSlotTimelines(TimelineList& list)
    {
        const int slots = count();
        for (int s = 0; s < slots && ok(); ++s) {
            const int slotIndex = index(m_data->slotsCount, "slot index out of range");
            const int timelines = count();
            for (int t = 0; t < timelines && ok(); ++t) {
                const unsigned char type = byte();
                const int n = frameCount();
                if (!ok())
                    return false;
                // Ends as the time of the last frame in the file, not the largest, so the duration
                // relies on frames being stored in rising order of time.
                float last = 0;
                if (type == 0) {
                    snAttachmentTimeline* timeline = snAttachmentTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super : nullptr))
                        return false;
                    timeline->slotIndex = slotIndex;
                    readFrames(n, nullptr, last, [&](int f, float time) {
                        Text name(string());
                        snAttachmentTimeline_setFrame(timeline, f, time, name.value);
                    });
                } else if (type == 1) {
                    snColorTimeline* timeline = snColorTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                        return false;
                    timeline->slotIndex = slotIndex;
                    readFrames(n, &timeline->super, last, [&](int f, float time) {
                        snColor c;
                        colour(&c);
                        snColorTimeline_setFrame(timeline, f, time, c.r, c.g, c.b, c.a);
                    });
                } else if (type == 2) {
                    snTwoColorTimeline* timeline = snTwoColorTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                        return false;
                    timeline->slotIndex = slotIndex;
                    readFrames(n, &timeline->super, last, [&](int f, float time) {
                        snColor c;
                        colour(&c);
                        // The second colour has the same four-byte layout as in readSlots(): the
                        // first byte is skipped and red, green and blue follow.
                        byte();
                        const float r2 = byte() / 255.0f, g2 = byte() / 255.0f, b2 = byte() / 255.0f;
                        snTwoColorTimeline_setFrame(timeline, f, time, c.r, c.g, c.b, c.a, r2, g2, b2);
                    });
                } else {
                    return fail("Invalid timeline type for a slot: ", m_data->slots[slotIndex]->name);
                }
                if (last > list.duration)
                    list.duration = last;
            }
        }
        return ok();
    }

    bool readBoneTimelines(TimelineList& list)
    {
        const int bones = count();
        for (int b = 0; b < bones && ok(); ++b) {
            const int boneIndex = index(m_data->bonesCount, "bone index out of range");
            const int timelines = count();
            for (int t = 0; t < timelines && ok(); ++t) {
                const unsigned char type = byte();
                const int n = frameCount();
                if (!ok())
                    return false;
                float last = 0;
                if (type == 0) {
                    snRotateTimeline* timeline = snRotateTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                        return false;
                    timeline->boneIndex = boneIndex;
                    readFrames(n, &timeline->super, last, [&](int f, float time) {
                        snRotateTimeline_setFrame(timeline, f, time, readFloat());
                    });
                } else if (type <= 3) {
                    // Translate, scale and shear share one struct and one frame setter; only the
                    // create function differs.
                    snTranslateTimeline* timeline = type == 1 ? snTranslateTimeline_create(n)
                                                    : type == 2 ? snScaleTimeline_create(n)
                                                                : snShearTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                        return false;
                    timeline->boneIndex = boneIndex;
                    // Only translation is a length. The same bytes read for scale or shear are
                    // used as they are.
                    const float factor = type == 1 ? m_scale : 1.0f;
                    readFrames(n, &timeline->super, last, [&](int f, float time) {
                        const float x = readFloat() * factor;
                        const float y = readFloat() * factor;
                        snTranslateTimeline_setFrame(timeline, f, time, x, y);
                    });
                } else {
                    return fail("Invalid timeline type for a bone: ", m_data->bones[boneIndex]->name);
                }
                if (last > list.duration)
                    list.duration = last;
            }
        }
        return ok();
    }

    // Reads two lists, IK first and then transform. Both counts are in the stream even when they
    // are 0.
    bool readConstraintTimelines(TimelineList& list)
    {
        const int ik = count();
        for (int i = 0; i < ik && ok(); ++i) {
            const int constraint = index(m_data->ikConstraintsCount, "IK constraint index out of range");
            const int n = frameCount();
            if (!ok())
                return false;
            snIkConstraintTimeline* timeline = snIkConstraintTimeline_create(n);
            if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                return false;
            timeline->ikConstraintIndex = constraint;
            float last = 0;
            readFrames(n, &timeline->super, last, [&](int f, float time) {
                const float mix = readFloat();
                // Mix is read on its own line first, as two reads within one call could happen in
                // either order.
                snIkConstraintTimeline_setFrame(timeline, f, time, mix, signedByte());
            });
            if (last > list.duration)
                list.duration = last;
        }
        const int transform = count();
        for (int i = 0; i < transform && ok(); ++i) {
            const int constraint =
                index(m_data->transformConstraintsCount, "transform constraint index out of range");
            const int n = frameCount();
            if (!ok())
                return false;
            snTransformConstraintTimeline* timeline = snTransformConstraintTimeline_create(n);
            if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                return false;
            timeline->transformConstraintIndex = constraint;
            float last = 0;
            readFrames(n, &timeline->super, last, [&](int f, float time) {
                const float r = readFloat(), t = readFloat(), s = readFloat(), h = readFloat();
                snTransformConstraintTimeline_setFrame(timeline, f, time, r, t, s, h);
            });
            if (last > list.duration)
                list.duration = last;
        }
        return ok();
    }

    bool readPathTimelines(TimelineList& list)
    {
        const int paths = count();
        for (int p = 0; p < paths && ok(); ++p) {
            const int constraint = index(m_data->pathConstraintsCount, "path constraint index out of range");
            const int timelines = count();
            for (int t = 0; t < timelines && ok(); ++t) {
                const unsigned char type = byte();
                const int n = frameCount();
                if (!ok())
                    return false;
                // Refused before anything is created, so the else branch below sees only 0 for
                // position and 1 for spacing.
                if (type > 2)
                    return invalid("path timeline type out of range");
                const snPathConstraintData* data = m_data->pathConstraints[constraint];
                float last = 0;
                if (type == 2) {
                    snPathConstraintMixTimeline* timeline = snPathConstraintMixTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                        return false;
                    timeline->pathConstraintIndex = constraint;
                    readFrames(n, &timeline->super, last, [&](int f, float time) {
                        const float r = readFloat(), tr = readFloat();
                        snPathConstraintMixTimeline_setFrame(timeline, f, time, r, tr);
                    });
                } else {
                    snPathConstraintPositionTimeline* timeline = type == 0
                        ? snPathConstraintPositionTimeline_create(n)
                        : snPathConstraintSpacingTimeline_create(n);
                    if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
                        return false;
                    timeline->pathConstraintIndex = constraint;
                    // Whether keys are lengths depends on the constraint's mode, not on the
                    // timeline. This must agree with readPaths(), or keys and setup value would be
                    // in different units.
                    const bool scaled = type == 0 ? data->positionMode == SN_POSITION_MODE_FIXED
                                                  : data->spacingMode != SN_SPACING_MODE_PERCENT;
                    readFrames(n, &timeline->super, last, [&](int f, float time) {
                        snPathConstraintPositionTimeline_setFrame(timeline, f, time,
                                                                  readFloat() * (scaled ? m_scale : 1.0f));
                    });
                }
                if (last > list.duration)
                    list.duration = last;
            }
        }
        return ok();
    }

    // Nested by skin, slot and attachment name. The attachment is looked up through m_attachments,
    // so the skins must have been read and indexed before.
    bool readDeformTimelines(TimelineList& list)
    {
        const int skins = count();
        for (int s = 0; s < skins && ok(); ++s) {
            const int skinIndex = index(m_data->skinsCount, "skin index out of range");
            const int slots = count();
            for (int sl = 0; sl < slots && ok(); ++sl) {
                const int slotIndex = index(m_data->slotsCount, "slot index out of range");
                const int timelines = count();
                for (int t = 0; t < timelines && ok(); ++t) {
                    Text name(string());
                    if (!ok())
                        return false;
                    snVertexAttachment* attachment =
                        findVertexAttachment(m_attachments, m_data->skins[skinIndex], slotIndex, name.value);
                    if (attachment == nullptr)
                        return fail("Attachment not found: ", name.value != nullptr ? name.value : "");
                    if (!readDeformTimeline(attachment, slotIndex, list))
                        return false;
                }
            }
        }
        return ok();
    }

    bool readDeformTimeline(snVertexAttachment* attachment, int slotIndex, TimelineList& list)
    {
        const int n = frameCount();
        if (!ok())
            return false;
        const int length = deformFrameLength(attachment);
        // Asked before allocating, because the bytes left do not bound this size: a frame without
        // changes takes only its time, a 0 and perhaps a curve byte, yet it expands to length
        // floats. The same m_keyFrameValues serves all animations of the parse and the draw order
        // timelines too.
        if (!m_keyFrameValues.take(n, length))
            return fail(KeyFrameValues::kError, m_animation);
        snDeformTimeline* timeline = snDeformTimeline_create(n, length);
        if (!added(list, timeline, timeline != nullptr ? &timeline->super.super : nullptr))
            return false;
        timeline->slotIndex = slotIndex;
        timeline->attachment = &attachment->super;
        // One scratch frame reused for all keys and freed on return.
        Text buffer(reinterpret_cast<char*>(allocArray<float>(length + 1)));
        if (buffer.value == nullptr)
            return fail("Out of memory", nullptr);
        auto* frame = reinterpret_cast<float*>(buffer.value);
        float last = 0;
        for (int f = 0; f < n && ok(); ++f) {
            last = readFloat();
            // Clears what the previous key left, since the file lists only one run of changed
            // values and the rest must be zero.
            std::memset(frame, 0, sizeof(float) * static_cast<size_t>(length));
            // Despite its name this is the number of values, and start follows only when it is not
            // 0. With a length of 8, a count of 4 and a start of 2, values 2 to 5 are read and the
            // others stay zero.
            const uint32_t end = varint();
            if (end != 0) {
                const uint32_t start = varint();
                // start is checked first, so length - start cannot wrap below zero, and the sum
                // start + end in the loop cannot overflow.
                if (start > static_cast<uint32_t>(length) || end > static_cast<uint32_t>(length) - start)
                    return invalid("deform values out of range");
                for (uint32_t v = start; v < start + end; ++v)
                    frame[v] = readFloat() * m_scale;
            }
            addSetupVertices(frame, attachment);
            snDeformTimeline_setFrame(timeline, f, last, frame);
            if (f < n - 1)
                curve(&timeline->super, f);
        }
        if (last > list.duration)
            list.duration = last;
        return ok();
    }

    bool readDrawOrderTimeline(TimelineList& list)
    {
        const int n = count();
        if (!ok())
            return false;
        // No frames means no timeline, which is valid here and adds nothing to the list.
        if (n == 0)
            return true;
        const int slotsCount = m_data->slotsCount;
        // A frame may be a few bytes long but always stores one entry per slot, so it is charged
        // for the full slot count before allocation.
        if (!m_keyFrameValues.take(n, slotsCount))
            return fail(KeyFrameValues::kError, m_animation);
        snDrawOrderTimeline* timeline = snDrawOrderTimeline_create(n, slotsCount);
        if (!added(list, timeline, timeline != nullptr ? &timeline->super : nullptr))
            return false;
        // One block split into three runs of slotsCount ints: the moved slots, their offsets and
        // the resulting order.
        Text buffer(reinterpret_cast<char*>(allocArray<int>(slotsCount * 3 + 1)));
        if (buffer.value == nullptr)
            return fail("Out of memory", nullptr);
        int* slots = reinterpret_cast<int*>(buffer.value);
        int* offsets = slots + slotsCount;
        int* order = offsets + slotsCount;
        float last = 0;
        for (int f = 0; f < n && ok(); ++f) {
            last = readFloat();
            const uint32_t offsetCount = varint();
            // Keeps the writes below inside the first two runs of the buffer.
            if (offsetCount > static_cast<uint32_t>(slotsCount))
                return invalid("draw order out of range");
            for (uint32_t k = 0; k < offsetCount; ++k) {
                slots[k] = index(slotsCount, "slot index out of range");
                offsets[k] = static_cast<int>(varint());
            }
            // A bad slot index was stored as -1, so this has to come before buildDrawOrder() uses
            // the array.
            if (!ok())
                return false;
            // The offsets have not been range checked so far; a false result here rejects the
            // frame.
            if (!buildDrawOrder(slotsCount, slots, offsets, static_cast<int>(offsetCount), order))
                return invalid("draw order out of range");
            snDrawOrderTimeline_setFrame(timeline, f, last, order);
        }
        if (last > list.duration)
            list.duration = last;
        return ok();
    }

    bool readEventTimeline(TimelineList& list)
    {
        const int n = count();
        if (!ok())
            return false;
        if (n == 0)
            return true;
        snEventTimeline* timeline = snEventTimeline_create(n);
        if (!added(list, timeline, timeline != nullptr ? &timeline->super : nullptr))
            return false;
        float last = 0;
        for (int f = 0; f < n && ok(); ++f) {
            last = readFloat();
            const int eventIndex = index(m_data->eventsCount, "event index out of range");
            // Tested before eventIndex is used, as it is -1 after a failure.
            if (!ok())
                return false;
            snEventData* data = m_data->events[eventIndex];
            snEvent* event = snEvent_create(data, last);
            if (event == nullptr)
                return fail("Out of memory", nullptr);
            event->intValue = signedVarint();
            event->floatValue = readFloat();
            // A flag tells whether the key has its own string. If not, the default is copied, so
            // each event has a string of its own.
            event->stringValue = boolean() ? string() : copyText(data->stringValue);
            // The timeline receives the event before the loop tests ok() again, so an event whose
            // fields were cut short still has an owner.
            snEventTimeline_setFrame(timeline, f, event);
        }
        if (last > list.duration)
            list.duration = last;
        return ok();
    }

    // Returns null with the error set on failure. The timeline groups follow each other in the
    // stream in exactly this order.
    snAnimation* readAnimation(const char* name)
    {
        TimelineList list;
        // Kept for the messages of the timeline readers. It points into the caller's text and is
        // valid only during this call.
        m_animation = name;
        if (!readSlotTimelines(list) || !readBoneTimelines(list) || !readConstraintTimelines(list)
            || !readPathTimelines(list) || !readDeformTimelines(list) || !readDrawOrderTimeline(list)
            || !readEventTimeline(list))
            return nullptr;
        // Float reads accept any bit pattern, so NaN and infinity are caught here, once all
        // timelines are in and before the animation is built.
        if (!list.keysAreFinite()) {
            fail("Key time or value not finite: ", name);
            return nullptr;
        }
        snAnimation* animation = list.finish(name);
        if (animation == nullptr)
            fail("Out of memory", nullptr);
        return animation;
    }

    // Borrowed; it receives the error text and the linked mesh queue, and supplies the loader.
    snSkeletonBinary* m_self;
    Hack* m_hook;
    float m_scale;
    snBinaryInput m_in{};
    // Owned until read() returns it, and freed by the destructor otherwise.
    snSkeletonData* m_data = nullptr;
    snSkeletonDataNames* m_names = nullptr; // m_data's
    AttachmentIndex m_attachments;          // m_data's skins, once read
    // Shared by all animations, so what take() is asked for covers the whole skeleton.
    KeyFrameValues m_keyFrameValues;
    const char* m_animation = nullptr; // the one being read
    // Owned only between reading the default skin and filing it in m_data->skins.
    snSkin* m_defaultSkin = nullptr;
    // Changes the layout of many records, so it must be known before the first section is read.
    bool m_nonessential = false;
};

} // namespace

// Zeroed memory gives a null path and error and an empty linked mesh list. The scale of 1 keeps
// lengths as stored; set another before reading. Returns null when out of memory.
snSkeletonBinary* snSkeletonBinary_create(snAttachmentLoader* loader)
{
    auto* self = allocZeroed<snSkeletonBinary>();
    if (self == nullptr)
        return nullptr;
    self->scale = 1;
    self->attachmentLoader = loader;
    return self;
}

// Accepts null. The attachment loader is not freed here, so it stays with whoever passed it in.
void snSkeletonBinary_dispose(snSkeletonBinary* self)
{
    if (self == nullptr)
        return;
    // Clears the entries while the array holding them still exists; the array itself is freed
    // next.
    clearLinkedMeshes(self->linkedMeshes, &self->linkedMeshCount);
    _snFree(self->linkedMeshes);
    _snFree(self->path);
    _snFree(self->error);
    _snFree(self);
}

void _snSkeletonBinary_setError(snSkeletonBinary* self, const char* text1, const char* text2)
{
    setReaderError(&self->error, text1, text2);
}

// Loads the file, remembers its path and parses it. Returns null with the error set on failure.
snSkeletonData* snSkeletonBinary_readSkeletonDataFile(snSkeletonBinary* self, const char* path)
{
    int length = 0;
    char* bytes = sinew::readSkeletonFile(path, &length);
    // An empty file is reported in the same way as one that cannot be read.
    if (bytes == nullptr || length <= 0) {
        _snFree(bytes);
        _snSkeletonBinary_setError(self, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    _snFree(self->path);
    // Kept on self because read() passes the path to the hook when it begins.
    self->path = copyText(path);
    snSkeletonData* data =
        snSkeletonBinary_readSkeletonData(self, reinterpret_cast<const unsigned char*>(bytes), length);
    // The input is freed as soon as the parse ends, so nothing in the returned data may point into
    // it; a new field must copy what it needs.
    _snFree(bytes);
    return data;
}

// Parses with the shared hook; the variant below takes one from the caller. The bytes are only
// read and stay the caller's.
snSkeletonData* snSkeletonBinary_readSkeletonData(snSkeletonBinary* self, const unsigned char* bytes, int length)
{
    return snSkeletonBinary_readSkeletonDataWithHook(self, bytes, length, Hack::instance());
}

snSkeletonData* snSkeletonBinary_readSkeletonDataWithHook(snSkeletonBinary* self, const unsigned char* bytes,
                                                          int length, Hack* hook)
{
    _snFree(self->error);
    // Needed for reuse: ok() treats an error already present as a failure, so one left over from
    // an earlier parse would stop this one at once. It also means that an error text is valid only
    // until the next read.
    self->error = nullptr;
    clearLinkedMeshes(self->linkedMeshes, &self->linkedMeshCount);
    snSkeletonData* data = nullptr;
    {
        Reader reader(self, bytes, length, hook);
        // The block ends the Reader's life before the queue is cleared, so after a failure the
        // partial skeleton is already gone.
        data = reader.read();
    }
    // The queued entries refer to meshes that now belong to the caller's data or have been freed,
    // so they must not stay on self.
    clearLinkedMeshes(self->linkedMeshes, &self->linkedMeshCount);
    return data;
}
