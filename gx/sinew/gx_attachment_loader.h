#pragma once
// The engine's side of the sinew runtime: the attachment loader every engine road uses, which gives region and
// mesh attachments their sinew::AttachmentVertices, and the callbacks that load atlas page textures through the
// texture cache and read skeleton files through FileUtils.

#include "gx/sinew/atlas_attachment_loader.h"

struct snAtlasPage;

struct GxAttachmentLoader {
    snAttachmentLoader super;
    snAtlasAttachmentLoader* atlasAttachmentLoader; // owned
};

/** A loader over atlas: the atlas loader creates the attachments, this one adds their engine vertices. */
snAttachmentLoader* GxAttachmentLoader_create(snAtlas* atlas);

namespace sinew {

/**
 * Loads the page's image through the director's texture cache, retains it and sets its filters and wraps from the
 * page. An image that cannot be loaded leaves the page without a texture (logged), and its regions draw nothing.
 */
void loadAtlasPageTexture(snAtlasPage* page, const char* path);
/** Releases the page's texture once; a page without one is left alone. */
void disposeAtlasPageTexture(snAtlasPage* page);
/** The whole file, found through the search paths, in a block for _snFree, with its size; null when missing or empty. */
char* readSkeletonFile(const char* path, int* length);
/** Installs the three functions above as the atlas callbacks. */
void installEngineCallbacks();

/** The GL filter of an atlas filter number (anything unknown is GL_LINEAR). */
unsigned filterOf(int atlasFilter);
/** The GL wrap of an atlas wrap number: clamp to edge for 1, repeat otherwise. */
unsigned wrapOf(int atlasWrap);

} // namespace sinew
