#pragma once
// snAtlasAttachmentLoader: the attachment loader that finds region and mesh images in a texture atlas.

#include "gx/sinew/attachment_loader.h"

struct snAtlas;

struct snAtlasAttachmentLoader {
    snAttachmentLoader super;
    snAtlas* atlas; // not owned
};

/**
 * A loader over atlas. Regions and meshes (linked ones too) take the atlas region named by their path, or fail with
 * "Region not found: " and the path; the other kinds need no image.
 */
snAtlasAttachmentLoader* snAtlasAttachmentLoader_create(snAtlas* atlas);
