#pragma once
// snSkeletonJson: builds skeleton data from the editor's JSON export, through an attachment loader.
//
// On any failure the reader returns null, releases everything it built and keeps an error text. Besides the
// "not found" texts of each section, malformed content fails with:
//   "Invalid skeleton JSON: " and the text from the parse failure on (nesting deeper than kJsonMaxDepth too),
//   "Missing or invalid key: " and the key (a required key absent or of another JSON type),
//   "Invalid vertices: ", "Invalid triangles: " and the attachment name,
//   "Invalid draw order: " and the animation name (a slot out of order, an offset outside the list),
//   "Invalid deform frame: " and the attachment name (offset plus values longer than the frame),
//   "Timeline without frames: " and the timeline's key,
//   "IK constraint not found: ", "Transform constraint not found: " and the timeline's name.

#include <cstddef>

struct snAttachmentLoader;
struct snLinkedMesh;
struct snSkeletonData;

struct snSkeletonJson {
    float scale; // every length of the file is multiplied by it
    snAttachmentLoader* attachmentLoader; // not owned
    char* error;                          // the reason of the last failure, or null
    int linkedMeshCount;
    int linkedMeshCapacity;
    snLinkedMesh* linkedMeshes;
};

/** A reader with scale 1 over loader. */
snSkeletonJson* snSkeletonJson_createWithLoader(snAttachmentLoader* loader);
/** Frees the pending linked meshes, the error text and the reader (not the loader); null is ignored. */
void snSkeletonJson_dispose(snSkeletonJson* self);
/** Reads the file through sinew::readSkeletonFile; "Unable to read skeleton file: " and the path when it cannot. */
snSkeletonData* snSkeletonJson_readSkeletonDataFile(snSkeletonJson* self, const char* path);
/** Reads a NUL-terminated text. */
snSkeletonData* snSkeletonJson_readSkeletonData(snSkeletonJson* self, const char* json);
/** Reads exactly length bytes of text. New data with reference count 1, or null with the error set. */
snSkeletonData* snSkeletonJson_readSkeletonDataWithLength(snSkeletonJson* self, const char* json, size_t length);
