/*
 * Builds a map node from a TMX description that comes from a file, from text or from the caller;
 * each way ends in buildWithMapInfo. That method takes over the map-wide data, then has parseLayer
 * make a child for each visible layer, with one tileset choice and one quad budget shared by the
 * whole loop. The content size must be zero before the build, because it only grows as layers are
 * added. The lookups then work on the children and on the members filled there.
 */
#include "gx/tilemap/tmx_tiled_map.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "gx/renderer/vertex_types.h"
#include "gx/tilemap/internal/tmx_layer_common.h"
#include "gx/tilemap/internal/tmx_lookups.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tileset_info.h"

#include <algorithm>

namespace gx {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    return detail::finishCreate(new (std::nothrow) TMXTiledMap(), &TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return detail::finishCreate(new (std::nothrow) TMXTiledMap(), &TMXTiledMap::initWithXML, tmxString,
                                resourcePath);
}

TMXTiledMap* TMXTiledMap::createWithMapInfo(TMXMapInfo* mapInfo, const std::string& tmxFile)
{
    if (!mapInfo)
        return nullptr;
    auto* map = new (std::nothrow) TMXTiledMap();
    if (!map)
        return nullptr;
    map->m_tmxFile = tmxFile;
    map->setContentSize(Size::ZERO);
    // After this call m_objectGroups holds the description's own group objects, so they are
    // replaced below before the map is returned.
    map->buildWithMapInfo(mapInfo);
    // The groups are the map's to change: the description keeps its own.
    Vector<TMXObjectGroup*> groups;
    for (TMXObjectGroup* shared : map->m_objectGroups) {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (!group)
            continue;
        group->setGroupName(shared->getGroupName());
        group->setPositionOffset(shared->getPositionOffset());
        group->setProperties(shared->getProperties());
        group->setObjects(shared->getObjects());
        groups.pushBack(group);
        // The vector keeps its own reference, so the one from new is given up here; keeping it
        // would leak the group.
        group->release();
    }
    map->m_objectGroups = groups;
    map->autorelease();
    return map;
}

size_t TMXTiledMap::buildBytes(const TMXMapInfo* mapInfo)
{
    if (!mapInfo)
        return 0;
    uint64_t cells = 0;
    uint64_t tiles = 0;
    for (const TMXLayerInfo* layer : mapInfo->getLayers()) {
        uint32_t count = 0;
        // A layer that is hidden, has no tile data or has a size cellCount rejects adds nothing.
        if (!layer->m_visible || !layer->m_tiles || !TMXLayerInfo::cellCount(layer->m_layerSize, &count))
            continue;
        cells += count;
        // The mask drops the flip bits, so a cell with only those set counts as empty.
        tiles += static_cast<uint64_t>(std::count_if(layer->m_tiles, layer->m_tiles + count,
                                                     [](uint32_t gid) { return (gid & kTMXFlippedMask) != 0; }));
    }
    // Only the quad part is capped. With 100 cells, 40 of them filled, and 96-byte quads, the
    // result is 400 + 3840 = 4240 bytes, provided the cap is not lower.
    const uint64_t quads = std::min<uint64_t>(tiles * sizeof(V3F_C4B_T2F_Quad), TMXMapInfo::kMaxMapQuadBytes);
    return static_cast<size_t>(cells * sizeof(uint32_t) + quads);
}

TMXTiledMap::TMXTiledMap() = default;

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    if (tmxFile.empty())
        return false;
    m_tmxFile = tmxFile;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    m_tmxFile = tmxString;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo)
{
    m_mapSize = mapInfo->getMapSize();
    m_tileSize = mapInfo->getTileSize();
    m_mapOrientation = mapInfo->getOrientation();
    m_objectGroups = mapInfo->getObjectGroups();
    m_properties = mapInfo->getProperties();
    m_tileProperties = mapInfo->getTileProperties();

    const detail::TmxTilesetChoice tilesets(mapInfo->getTilesets());
    // Passed by address to each layer of the loop, so the limit applies to the map and not to a
    // single layer.
    detail::TmxQuadBudget budget = detail::tmxQuadBudget(mapInfo->getTMXFileName());
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->m_visible)
            continue;
        if (TMXLayer* layer = parseLayer(layerInfo, mapInfo, tilesets.forLayer(*layerInfo), &budget)) {
            addChild(layer, index, index);
            const Size& own = getContentSize();
            const Size& size = layer->getContentSize();
            setContentSize(Size(std::max(own.width, size.width), std::max(own.height, size.height)));
        }
        // Counted even when parseLayer returns null: of three visible layers with the second not
        // made, the children get 0 and 2, and m_layerCount becomes 3.
        ++index;
    }
    m_layerCount = index;
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo, TMXTilesetInfo* tileset,
                                   detail::TmxQuadBudget* budget)
{
    if (!tileset)
        return nullptr;
    auto* layer = new (std::nothrow) TMXLayer();
    if (!layer)
        return nullptr;
    // Known from the start, so the layer reserves room for no more quads than the budget lets it build.
    layer->m_buildBudget = budget;
    const bool made = layer->initWithTilesetInfo(tileset, layerInfo, mapInfo);
    if (made)
        layer->setupTiles();
    // The budget is a local of buildWithMapInfo and the layer outlives it, so the pointer must not
    // stay in the layer.
    layer->m_buildBudget = nullptr;
    if (!made) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // Makes a new choice for each call, while buildWithMapInfo keeps one for its whole loop.
    return detail::TmxTilesetChoice(mapInfo->getTilesets()).forLayer(*layerInfo);
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    return detail::tmxLayerNamed<TMXLayer>(m_children, layerName);
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    return detail::tmxObjectGroupNamed(m_objectGroups, groupName);
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    return detail::tmxValueAt(m_properties, propertyName);
}

Value TMXTiledMap::getPropertiesForGID(int gid) const
{
    return detail::tmxValueAt(m_tileProperties, gid);
}

std::string TMXTiledMap::getDescription() const
{
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", getTag(),
                               static_cast<int>(m_children.size()));
}

} // namespace gx
