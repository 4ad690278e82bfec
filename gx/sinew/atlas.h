#pragma once
// snAtlas: the pages and named regions of a texture atlas text, with page textures loaded through callbacks.
//
// The text is a run of page blocks separated by blank lines. A page block is the image name, an optional
// "size: w,h" line, then format, filter and repeat lines, then region blocks: the name, then rotate, position,
// size, optional split and pad lines, unstripped size, offset and index lines. Lines are known by their place in
// the block, never by the word before the ':'.

struct snAtlas;
struct snAtlasRegion;

enum snAtlasFormat {
    SN_ATLAS_UNKNOWN_FORMAT,
    SN_ATLAS_ALPHA,
    SN_ATLAS_INTENSITY,
    SN_ATLAS_LUMINANCE_ALPHA,
    SN_ATLAS_RGB565,
    SN_ATLAS_RGBA4444,
    SN_ATLAS_RGB888,
    SN_ATLAS_RGBA8888,
};

enum snAtlasFilter {
    SN_ATLAS_UNKNOWN_FILTER,
    SN_ATLAS_NEAREST,
    SN_ATLAS_LINEAR,
    SN_ATLAS_MIPMAP,
    SN_ATLAS_MIPMAP_NEAREST_NEAREST,
    SN_ATLAS_MIPMAP_LINEAR_NEAREST,
    SN_ATLAS_MIPMAP_NEAREST_LINEAR,
    SN_ATLAS_MIPMAP_LINEAR_LINEAR,
};

enum snAtlasWrap {
    SN_ATLAS_MIRRORED_REPEAT, // never produced by the reader
    SN_ATLAS_CLAMP_TO_EDGE,
    SN_ATLAS_REPEAT,
};

struct snAtlasPage {
    snAtlas* atlas;
    char* name; // the image file, relative to the atlas file's folder
    snAtlasFormat format;
    snAtlasFilter minFilter, magFilter;
    snAtlasWrap uWrap, vWrap;
    void* rendererObject; // the texture, set by the load callback
    int width, height;    // from the size line, then whatever the load callback leaves
    snAtlasPage* next;
};

struct snAtlasRegion {
    char* name;
    int x, y;                // the packed rectangle on the page, pixels
    int width, height;       // packed size, unrotated
    float u, v, u2, v2;      // texture coordinates
    int offsetX, offsetY;    // pixels stripped at the left and bottom
    int originalWidth, originalHeight;
    int index;               // frame of a numbered sequence, or -1
    int rotate;              // boolean: stored turned by 90 degrees
    int* splits;             // 4 nine-patch splits, or null
    int* pads;               // 4 nine-patch pads (only with splits), or null
    snAtlasPage* page;
    snAtlasRegion* next;
};

struct snAtlasNames;

struct snAtlas {
    snAtlasPage* pages;     // file order
    snAtlasRegion* regions; // file order
    void* rendererObject;
    snAtlasNames* names;    // the first region of each name, made by snAtlas_create; null: lookups scan
};

/**
 * The host's side of an atlas. loadPageTexture gets the page (format, filters and wraps set) and its image path,
 * must set the page's rendererObject and may set its width and height; disposePageTexture releases what it set.
 * readFile returns a whole file in a block the caller frees with _snFree and stores its size, or returns null.
 * A null entry loads nothing, releases nothing or reads nothing.
 */
struct snAtlasCallbacks {
    void (*loadPageTexture)(snAtlasPage* page, const char* path);
    void (*disposePageTexture)(snAtlasPage* page);
    char* (*readFile)(const char* path, int* length);
};

/** The callbacks every atlas uses from now on. */
void snAtlas_setCallbacks(const snAtlasCallbacks& callbacks);
/** The callbacks in use. */
snAtlasCallbacks snAtlas_getCallbacks();

/** Parses length bytes of atlas text; page images are looked up under directory. Null (with a log line) when the
 *  text is malformed, after every page already loaded has been disposed. */
snAtlas* snAtlas_create(const char* text, int length, const char* directory, void* rendererObject);
/** Reads the file through the read callback and parses it with the file's folder; null when it cannot. */
snAtlas* snAtlas_createFromFile(const char* path, void* rendererObject);
/** The first region named name; on a miss every region name is logged, one a line, and null is returned. */
snAtlasRegion* snAtlas_findRegion(const snAtlas* self, const char* name);
/** Disposes every page (through the dispose callback), every region and the atlas; null is ignored. */
void snAtlas_dispose(snAtlas* self);

/** A zero-filled page of the atlas with a copy of the name. */
snAtlasPage* snAtlasPage_create(snAtlas* atlas, const char* name);
/** Calls the dispose callback with the page, then frees the name and the record. */
void snAtlasPage_dispose(snAtlasPage* self);
