#include "gx/studio/loader/game_map_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/files/file_utils.h"
#include "gx/base/boxed_string.h"
#include "gx/scene/label.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/tilemap/tmx_tileset_info.h"

namespace studio {
namespace {

// True when some tile of the layer belongs to a tileset: a gid (flip bits masked off) at least the first gid
// of one of them. Only the tiles the layer really holds are looked at.
bool layerHasValidGid(const gx::TMXLayerInfo* layer, const gx::Vector<gx::TMXTilesetInfo*>& tilesets)
{
    if (!layer->m_tiles || tilesets.empty())
        return false;
    uint32_t cells = 0;
    if (!gx::TMXLayerInfo::cellCount(layer->m_layerSize, &cells))
        return false;
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t gid = layer->m_tiles[i];
        if (gid == 0)
            continue;
        const uint32_t id = gid & gx::kTMXFlippedMask;
        for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
            const gx::TMXTilesetInfo* tileset = *it;
            if (tileset && tileset->m_firstGid >= 0 && id >= static_cast<uint32_t>(tileset->m_firstGid))
                return true;
        }
    }
    return false;
}

// The name of the first visible layer that fails the check; false when every layer passes.
bool findBadLayer(gx::TMXMapInfo* info, std::string* outLayerName)
{
    const auto& layers = info->getLayers();
    if (layers.empty()) {
        outLayerName->clear();
        return true;
    }
    for (const gx::TMXLayerInfo* layer : layers) {
        if (!layer || !layer->m_visible)
            continue;
        if (!layerHasValidGid(layer, info->getTilesets())) {
            *outLayerName = layer->m_name;
            return true;
        }
    }
    return false;
}

void apply(gx::Node* node, const schema::GameMapProps* options)
{
    detail::applyNodeCommonOptions(node, options->baseOptions());
}

gx::Node* errorNode(const schema::GameMapProps* options, const std::string& layerName)
{
    gx::Node* node = gx::Node::create();
    if (!node)
        return nullptr;
    apply(node, options);
    // The message names a layer of the map file: its label is built only when the load's budget takes it.
    gx::Label* label = gx::Label::create();
    const std::string message =
        label ? detail::textWithinBudget(
                    label, gx::__String::createWithFormat("Some error of gid are in TMX Layer '%s'", layerName.c_str())
                               ->getCString())
              : std::string();
    if (!message.empty()) {
        label->setString(message);
        node->setScale(1.0f);
        node->addChild(label);
    }
    return node;
}

} // namespace

gx::ObjectFactory::TInfo GameMapReader::__Type("GameMapReader", &GameMapReader::createInstance);

GameMapReader* GameMapReader::getInstance()
{
    static GameMapReader* s_instance = new GameMapReader();
    return s_instance;
}

gx::Ref* GameMapReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    const detail::ResourceElements elements = detail::findResourceElements(objectData);
    auto fileData = detail::writeResourceRef(*builder, detail::readResourceValues(elements.fileData));
    return flatbuffers::Offset<flatbuffers::Table>(schema::CreateGameMapProps(*builder, base, fileData).o);
}

void GameMapReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::GameMapProps>(nodeOptions);
    if (node && options)
        apply(node, options);
}

gx::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::GameMapProps>(nodeOptions);
    if (!options)
        return nullptr;
    const schema::ResourceRef* file = options->fileData();
    const std::string path = file ? detail::text(file->path()) : std::string();
    // Past the load's budget the entry is left out without its file being looked at.
    if (file && file->resourceType() == 0 && !path.empty() && !detail::SceneLoadBudget::buildSpent() &&
        gx::FileUtils::getInstance()->isFileExist(path)) {
        // Entries naming one map share its one reading in the load, and what they ask of it.
        detail::LoadedMap& loaded = detail::loadedMap(path);
        if (!loaded.leftOut) {
            // A map file that does not parse has no layers to check, and shows the error with an empty layer name.
            if (loaded.info && loaded.gidCheck < 0)
                loaded.gidCheck = findBadLayer(loaded.info, &loaded.badLayer) ? 1 : 0;
            if (!loaded.info || loaded.gidCheck == 1)
                return errorNode(options, loaded.info ? loaded.badLayer : std::string());
            gx::Node* node = nullptr;
            const detail::FileEntry built = detail::buildMap(loaded, path, node);
            if (built == detail::FileEntry::Failed)
                return nullptr;
            if (built == detail::FileEntry::Built) {
                // The map keeps its own size whatever the scene stored.
                const gx::Size size = node->getContentSize();
                apply(node, options);
                node->setContentSize(size);
                return node;
            }
        }
    }
    // A stand-in keeps the stored name, transform and action tag, as for a missing file or one left out.
    detail::SceneLoadBudget::noteBuiltPlain();
    gx::Node* node = gx::Node::create();
    if (node)
        apply(node, options);
    return node;
}

} // namespace studio
