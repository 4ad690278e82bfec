#include "gx/tilemap/tmx_tiled_map.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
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

    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->m_visible)
            continue;
        if (TMXLayer* layer = parseLayer(layerInfo, mapInfo)) {
            addChild(layer, index, index);
            const Size& own = getContentSize();
            const Size& size = layer->getContentSize();
            setContentSize(Size(std::max(own.width, size.width), std::max(own.height, size.height)));
        }
        ++index;
    }
    m_layerCount = index;
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset)
        return nullptr;
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer)
        layer->setupTiles();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    uint32_t count = 0;
    if (!layerInfo->m_tiles || !TMXLayerInfo::cellCount(layerInfo->m_layerSize, &count))
        return nullptr;
    // The last tileset that some cell reaches is the one a scan from the last tileset would stop at.
    bool anyTile = false;
    uint32_t highestId = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t gid = layerInfo->m_tiles[i];
        if (gid != 0) {
            anyTile = true;
            highestId = std::max(highestId, gid & kTMXFlippedMask);
        }
    }
    if (!anyTile)
        return nullptr;
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        if (highestId >= static_cast<uint32_t>((*it)->m_firstGid))
            return *it;
    }
    log("TMXTiledMap: layer \"%s\" has no tileset for its tiles", layerInfo->m_name.c_str());
    return nullptr;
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
