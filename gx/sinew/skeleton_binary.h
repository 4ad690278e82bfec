#pragma once
// snSkeletonBinary: builds skeleton data from the editor's binary export (plain, or scrambled by our converter).
//
// The cursor is bounded: damaged data fails with "Invalid skeleton binary: " and what was wrong (truncated data,
// a varint longer than 5 bytes, a count larger than the bytes left, an index, kind or type out of range, a timeline
// without frames), besides the "not found" texts the JSON reader shares. Failure returns null and keeps the error.

#include <cstddef>

class Hack;
struct snAttachmentLoader;
struct snLinkedMesh;
struct snSkeletonData;

struct snSkeletonBinary {
    float scale;
    snAttachmentLoader* attachmentLoader; // not owned
    char* error;
    char* path; // the file being read, handed to the hook
    int linkedMeshCount;
    int linkedMeshCapacity;
    snLinkedMesh* linkedMeshes;
};

snSkeletonBinary* snSkeletonBinary_create(snAttachmentLoader* loader);
/** Frees the path copy, the pending linked meshes, the error text and the reader (not the loader). */
void snSkeletonBinary_dispose(snSkeletonBinary* self);
/** Reads the file through sinew::readSkeletonFile; "Unable to read skeleton file: " and the path when it cannot. */
snSkeletonData* snSkeletonBinary_readSkeletonDataFile(snSkeletonBinary* self, const char* path);
/** New data with reference count 1 read through the run-time hook, or null with the error set. */
snSkeletonData* snSkeletonBinary_readSkeletonData(snSkeletonBinary* self, const unsigned char* bytes, int length);
/** The same through the given hook (our converter tool passes its own). */
snSkeletonData* snSkeletonBinary_readSkeletonDataWithHook(snSkeletonBinary* self, const unsigned char* bytes,
                                                          int length, Hack* hook);
/** Replaces the error with text1 followed by as much of text2 as keeps it within 255 bytes. */
void _snSkeletonBinary_setError(snSkeletonBinary* self, const char* text1, const char* text2);
