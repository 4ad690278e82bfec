/*
 * Connects the sinew runtime to the engine's textures and files. The attachment loader leaves
 * creation to an inner atlas loader, then replaces the atlas region in each region or mesh
 * attachment's rendererObject with vertices ready for drawing, which it deletes again on disposal.
 * Separate callbacks load and release the atlas page textures and read files;
 * installEngineCallbacks registers them with the atlas code.
 */
#include "gx/sinew/gx_attachment_loader.h"

#include "gx/sinew/atlas.h"
#include "gx/sinew/attachment_vertices.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/region_attachment.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <GLES2/gl2.h>
#include <climits>

namespace {

// Gives null for a missing region or page, and also for a page whose image failed to load, since
// loadAtlasPageTexture leaves its rendererObject null.
gx::Texture2D* pageTexture(void* atlasRegion)
{
    if (atlasRegion == nullptr)
        return nullptr;
    const snAtlasPage* page = static_cast<const snAtlasRegion*>(atlasRegion)->page;
    return page != nullptr ? static_cast<gx::Texture2D*>(page->rendererObject) : nullptr;
}

// The uvs are u, v pairs, so vertex 2 reads uvs[4] and uvs[5]; the array must hold 2 * count
// floats.
void fillTexCoords(sinew::AttachmentVertices* vertices, const float* uvs, int count)
{
    for (int i = 0; i < count; ++i) {
        vertices->triangles->verts[i].texCoords.u = uvs[2 * i];
        vertices->triangles->verts[i].texCoords.v = uvs[2 * i + 1];
    }
}

snAttachment* createAttachment(snAttachmentLoader* loader, snSkin* skin, snAttachmentType type, const char* name,
                               const char* path)
{
    auto* self = reinterpret_cast<GxAttachmentLoader*>(loader);
    return snAttachmentLoader_createAttachment(&self->atlasAttachmentLoader->super, skin, type, name, path);
}

void configureAttachment(snAttachmentLoader* loader, snAttachment* attachment)
{
    // The inner loader created the attachment, but this loader's disposeAttachment is the one that
    // knows how to delete the vertices made below.
    attachment->attachmentLoader = loader;
    if (attachment->type == SN_ATTACHMENT_REGION) {
        auto* region = reinterpret_cast<snRegionAttachment*>(attachment);
        // At this point rendererObject is still the atlas region, so the texture has to be looked
        // up before the field is overwritten. An attachment must come through here only once, or
        // its vertices would be taken for a region.
        auto* vertices = new sinew::AttachmentVertices(pageTexture(region->rendererObject), 4,
                                                       sinew::kQuadTriangles, 6);
        fillTexCoords(vertices, region->uvs, 4);
        region->rendererObject = vertices;
    } else if (attachment->type == SN_ATTACHMENT_MESH || attachment->type == SN_ATTACHMENT_LINKED_MESH) {
        auto* mesh = reinterpret_cast<snMeshAttachment*>(attachment);
        // The length counts floats, two per vertex: 8 means 4 vertices.
        const int count = mesh->super.worldVerticesLength / 2;
        auto* vertices = new sinew::AttachmentVertices(pageTexture(mesh->rendererObject), count, mesh->triangles,
                                                       mesh->trianglesCount);
        if (mesh->uvs != nullptr)
            fillTexCoords(vertices, mesh->uvs, count);
        mesh->rendererObject = vertices;
    }
}

// Handles the same types that configureAttachment gives vertices to, so the two must change
// together. The cast is needed because rendererObject is untyped and delete must run the
// destructor.
void disposeAttachment(snAttachmentLoader*, snAttachment* attachment)
{
    if (attachment->type == SN_ATTACHMENT_REGION)
        delete static_cast<sinew::AttachmentVertices*>(
            reinterpret_cast<snRegionAttachment*>(attachment)->rendererObject);
    else if (attachment->type == SN_ATTACHMENT_MESH || attachment->type == SN_ATTACHMENT_LINKED_MESH)
        delete static_cast<sinew::AttachmentVertices*>(reinterpret_cast<snMeshAttachment*>(attachment)->rendererObject);
}

void dispose(snAttachmentLoader* loader)
{
    auto* self = reinterpret_cast<GxAttachmentLoader*>(loader);
    // The inner loader belongs to this one and goes first, while the record holding its pointer is
    // still intact.
    snAttachmentLoader_dispose(&self->atlasAttachmentLoader->super);
    _snAttachmentLoader_deinit(loader);
}

} // namespace

snAttachmentLoader* GxAttachmentLoader_create(snAtlas* atlas)
{
    auto* self = sinew::detail::allocZeroed<GxAttachmentLoader>();
    if (self == nullptr)
        return nullptr;
    // These callbacks receive the address of super and cast it back to the whole loader, so super
    // must stay its first member.
    _snAttachmentLoader_init(&self->super, dispose, createAttachment, configureAttachment, disposeAttachment);
    self->atlasAttachmentLoader = snAtlasAttachmentLoader_create(atlas);
    return &self->super;
}

namespace sinew {

// SN_ATLAS_MIPMAP and the linear-linear kind both mean trilinear filtering. An unknown value falls
// back to GL_LINEAR, which needs no mipmaps.
unsigned filterOf(int atlasFilter)
{
    switch (atlasFilter) {
    case SN_ATLAS_NEAREST: return GL_NEAREST;
    case SN_ATLAS_LINEAR: return GL_LINEAR;
    case SN_ATLAS_MIPMAP: return GL_LINEAR_MIPMAP_LINEAR;
    case SN_ATLAS_MIPMAP_NEAREST_NEAREST: return GL_NEAREST_MIPMAP_NEAREST;
    case SN_ATLAS_MIPMAP_LINEAR_NEAREST: return GL_LINEAR_MIPMAP_NEAREST;
    case SN_ATLAS_MIPMAP_NEAREST_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
    case SN_ATLAS_MIPMAP_LINEAR_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
    default: return GL_LINEAR;
    }
}

// Any value other than clamp to edge repeats.
unsigned wrapOf(int atlasWrap)
{
    return atlasWrap == SN_ATLAS_CLAMP_TO_EDGE ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

void loadAtlasPageTexture(snAtlasPage* page, const char* path)
{
    gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage(path);
    // On failure the page keeps its width and height, and the null texture is passed on through
    // pageTexture.
    if (texture == nullptr) {
        gx::log("sinew: atlas page image %s could not be loaded; its regions draw nothing", path);
        page->rendererObject = nullptr;
        return;
    }
    // The page holds its own reference, so the texture outlives its removal from the cache;
    // disposeAtlasPageTexture gives the reference back.
    texture->retain();
    texture->setTexParameters(gx::Texture2D::TexParams{filterOf(page->minFilter), filterOf(page->magFilter),
                                                       wrapOf(page->uWrap), wrapOf(page->vWrap)});
    page->rendererObject = texture;
    // The image's real pixel size replaces the size the page had before.
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void disposeAtlasPageTexture(snAtlasPage* page)
{
    auto* texture = static_cast<gx::Texture2D*>(page->rendererObject);
    // Clearing the field before the release leaves no dangling pointer and makes a second call do
    // nothing.
    page->rendererObject = nullptr;
    if (texture != nullptr)
        texture->release();
}

char* readSkeletonFile(const char* path, int* length)
{
    if (path == nullptr)
        return nullptr;
    gx::allocator::PooledBuffer buffer = gx::FileUtils::getInstance()->getBufferFromFile(path);
    // The length is reported as an int, so a larger file is refused instead of truncated; an empty
    // file counts as a failure too. In either case length is not written.
    if (buffer.size() == 0 || buffer.size() > static_cast<uint64_t>(INT_MAX))
        return nullptr;
    const int size = static_cast<int>(buffer.size());
    // Releasing detaches the bytes from the buffer, so they survive its destructor and pass to the
    // caller. The size is taken first, while the buffer still holds them.
    char* bytes = reinterpret_cast<char*>(buffer.release());
    if (bytes != nullptr)
        *length = size;
    return bytes;
}

void installEngineCallbacks()
{
    snAtlas_setCallbacks(snAtlasCallbacks{&loadAtlasPageTexture, &disposeAtlasPageTexture, &readSkeletonFile});
}

} // namespace sinew
