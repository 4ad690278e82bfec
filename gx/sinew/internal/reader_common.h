#pragma once
// What the JSON and binary skeleton readers share: error texts, the growing timeline list, pending linked meshes,
// draw-order frames and deform frames.

#include "gx/sinew/sinew_fwd.h"

#include <cstddef>
#include <cstdint>

struct snSkinEntry;
struct snVertexAttachment;

/** A linked mesh waiting for its parent: both names are owned copies. */
struct snLinkedMesh {
    char* parent;
    char* skin; // null: the default skin
    int slotIndex;
    snMeshAttachment* mesh;
};

namespace sinew::detail {

/** Replaces *error with text1 followed by as much of text2 (may be null) as keeps the whole within 255 bytes. */
void setReaderError(char** error, const char* text1, const char* text2);
/** As setReaderError, with text2 given as length bytes (not terminated). */
void setReaderErrorBytes(char** error, const char* text1, const char* text2, size_t length);

/** Timelines of one animation being read; they go to the animation at the end, or are disposed on failure. */
struct TimelineList {
    int count = 0;
    int capacity = 0;
    snTimeline** items = nullptr;
    float duration = 0;

    TimelineList() = default;
    TimelineList(const TimelineList&) = delete;
    TimelineList& operator=(const TimelineList&) = delete;
    ~TimelineList();

    /** Takes ownership of timeline (null is refused); lastTime is the time of its last frame. */
    bool add(snTimeline* timeline, float lastTime);
    /** Whether every key time and value (curves included) is finite: the frame searches cannot order a NaN. */
    bool keysAreFinite() const;
    /** An animation holding every timeline (the list is emptied), or null. */
    snAnimation* finish(const char* name);
};

/**
 * What the key frames of one file may store in all. A draw-order frame keeps an order of every slot and a deform frame
 * every value of its attachment, so a few bytes of file could ask for gigabytes: kMax values (256 MB) at most.
 */
class KeyFrameValues
{
public:
    static constexpr long long kMax = 1ll << 26;
    /** The error text that goes before the animation's name. */
    static constexpr const char* kError = "Key frames store more than 67108864 values: ";

    /** Counts frames × valuesPerFrame; false once the file's total is past kMax. */
    bool take(int frames, int valuesPerFrame)
    {
        m_taken += static_cast<long long>(frames) * valuesPerFrame;
        return m_taken <= kMax;
    }

private:
    long long m_taken = 0;
};

/**
 * Every skin's attachments by (skin, slot index, name), built once the skins are read: what the skin's own lookup
 * finds (the newest entry of a pair), in one probe however many attachments share its slots.
 */
class AttachmentIndex
{
public:
    AttachmentIndex() = default;
    AttachmentIndex(const AttachmentIndex&) = delete;
    AttachmentIndex& operator=(const AttachmentIndex&) = delete;
    ~AttachmentIndex();

    /** Indexes the data's skins; false when out of memory. */
    bool build(const snSkeletonData* data);
    /** The attachment filed in skin under (slotIndex, name), or null (also for a null name). */
    snAttachment* find(const snSkin* skin, int slotIndex, const char* name) const;

private:
    struct Filed {
        const snSkin* skin;
        const snSkinEntry* entry;
    };
    static uint32_t hash(const snSkin* skin, int slotIndex, const char* name);

    Filed* m_slots = nullptr;
    uint32_t m_mask = 0;
};

/** Appends to the pending linked meshes (capacity doubled, at least 8); false when out of memory. */
bool addLinkedMesh(snLinkedMesh** meshes, int* count, int* capacity, snMeshAttachment* mesh, const char* skin,
                   int slotIndex, const char* parent);
/** Frees the names of the pending meshes and empties the list (the array stays). */
void clearLinkedMeshes(snLinkedMesh* meshes, int* count);
/**
 * What the linked meshes of one file copy in all. Each shares its parent's vertices but keeps its own texture
 * coordinates and drawn vertices (32 bytes a vertex), so one mesh named by many linked meshes could ask for
 * gigabytes: kMaxLinkedMeshValues (2^22 coordinates, 64 MiB, about as many vertices as a screen has pixels) at most.
 */
constexpr long long kMaxLinkedMeshValues = 1ll << 22;
/** The error text that goes before the name of the linked mesh past the cap. */
constexpr const char* kLinkedMeshValuesError = "Linked meshes copy more than 4194304 values: ";

/**
 * Links every pending mesh to its parent, computes its uvs and configures it. On a missing skin or parent, or past
 * kMaxLinkedMeshValues, sets the error ("Skin not found: ", "Parent mesh not found: ", kLinkedMeshValuesError) and
 * returns false.
 */
bool resolveLinkedMeshes(snSkeletonData* data, snAttachmentLoader* loader, const AttachmentIndex& attachments,
                         snLinkedMesh* meshes, int count, char** error);

/** The vertex attachment filed in skin under (slotIndex, name), or null when missing or of another kind. */
snVertexAttachment* findVertexAttachment(const AttachmentIndex& attachments, const snSkin* skin, int slotIndex,
                                         const char* name);
/** Values in one deform frame of attachment: offsets for a weighted one, positions otherwise. */
int deformFrameLength(const snVertexAttachment* attachment);
/** Adds the setup positions to a frame of an unweighted attachment; a weighted frame stays as it is. */
void addSetupVertices(float* frame, const snVertexAttachment* attachment);

/**
 * Builds one draw order of slotsCount slots from offsets (slot index, offset pairs, slots in increasing order).
 * False when a slot is out of order or repeated, or an offset lands outside the list or on a taken place.
 */
bool buildDrawOrder(int slotsCount, const int* slots, const int* offsets, int offsetsCount, int* order);

} // namespace sinew::detail
