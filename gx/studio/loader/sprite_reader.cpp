/*
 * Builds sprites from verified option tables and writes such tables from project XML. Creating a
 * sprite and updating one share apply(), which sets the common node options first and then the
 * image, blending, colour and flips. Frames are looked up by name in the sprite frame cache alone,
 * so their sheets must be loaded before; StudioLoader does this from the scene's texture list
 * ahead of its walk.
 */
#include "gx/studio/loader/sprite_reader.h"

#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/files/file_utils.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"

#include <tinyxml2.h>

namespace studio {
namespace {

void apply(gx::Sprite* sprite, const schema::SpriteProps* options)
{
    const schema::NodeCommonOptions* base = options->baseOptions();
    detail::applyNodeCommonOptions(sprite, base);

    // A missing image leaves the sprite without one; paths go only to read-only lookups.
    if (const schema::ResourceRef* file = options->fileData()) {
        const std::string path = detail::text(file->path());
        // Type 0 names an image file and type 1 a frame of a loaded sheet; any other type leaves
        // the image alone.
        if (file->resourceType() == 0) {
            if (!path.empty() && gx::FileUtils::getInstance()->isFileExist(path))
                sprite->setTexture(path);
        } else if (file->resourceType() == 1) {
            if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(path))
                sprite->setSpriteFrame(frame);
        }
    }

    // Without a stored blend the sprite keeps the one it has.
    if (const schema::BlendFuncValue* blend = options->blendFunc())
        sprite->setBlendFunc(gx::BlendFunc(static_cast<uint32_t>(blend->src()), static_cast<uint32_t>(blend->dst())));

    if (!base)
        return;
    // Here 255 means "nothing to set": with a common alpha of 128, a colour alpha of 255 leaves
    // 128 in place, while 64 replaces it.
    if (const schema::ColorValue* color = base->color()) {
        // The colour's alpha wins over the common alpha.
        if (color->a() != 255)
            sprite->setOpacity(color->a());
        // White is skipped in the same way; one channel below 255 is enough to set the whole
        // colour.
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            sprite->setColor(gx::Color3B(color->r(), color->g(), color->b()));
    }
    // A stored false keeps whatever flip the sprite has.
    if (base->flipX())
        sprite->setFlippedX(true);
    if (base->flipY())
        sprite->setFlippedY(true);
}

} // namespace

gx::ObjectFactory::TInfo SpriteReader::__Type("SpriteReader", &SpriteReader::createInstance);

SpriteReader* SpriteReader::getInstance()
{
    static SpriteReader* s_instance = new SpriteReader();
    return s_instance;
}

gx::Ref* SpriteReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    const detail::ResourceElements elements = detail::findResourceElements(objectData);
    const detail::ResourceValues file = detail::readTypedResourceValues(elements.fileData);
    // Only a frame needs a sheet, so the plist is handed to the serializer for type 1 alone.
    if (file.resourceType == 1)
        FlatBuffersSerialize::getInstance()->appendTexture(builder, file.plistFile);
    // Passed by address below, so it has to live until CreateSpriteProps has copied it into the
    // buffer.
    const schema::BlendFuncValue blend = detail::readBlendFunc(elements.blendFunc);
    auto fileData = detail::writeResourceRef(*builder, file);
    return flatbuffers::Offset<flatbuffers::Table>(schema::CreateSpriteProps(*builder, base, fileData, &blend).o);
}

// A node that is no sprite, or a table that fails verification, leaves the node untouched.
void SpriteReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* sprite = dynamic_cast<gx::Sprite*>(node);
    const auto* options = detail::verifiedOptions<schema::SpriteProps>(nodeOptions);
    if (sprite && options)
        apply(sprite, options);
}

// Verifies before creating, so a bad table makes no sprite; the null makes StudioLoader leave out
// the entry with its children. A missing image alone still gives a sprite.
gx::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::SpriteProps>(nodeOptions);
    if (!options)
        return nullptr;
    gx::Sprite* sprite = gx::Sprite::create();
    if (sprite)
        apply(sprite, options);
    return sprite;
}

} // namespace studio
