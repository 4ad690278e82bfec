/*
 * Builds a map node from a TMX description that is read either from a file or from text. Both ways
 * end in one build step, which copies the map's data into members and adds a child for each
 * visible layer that can be made. During that step the layers are pointed at a single quad budget,
 * so the memory limit holds for the map as a whole. Later lookups read the children and the copied
 * members, since the description itself is not stored.
 */
#include "gx/tilemap/fast_tmx_tiled_map.h"

#include "gx/base/create_ref.h"
#include "gx/base/string_utils.h"
#include "gx/tilemap/fast_tmx_layer.h"
#include "gx/tilemap/internal/tmx_layer_common.h"
#include "gx/tilemap/internal/tmx_lookups.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tiled_map.h"

#include <algorithm>

namespace gx::experimental {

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
    // The build only enlarges the size layer by layer, so it has to start from zero.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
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

    // Made once before the loop because it sorts the tilesets. It refers to the description's own
    // list, so mapInfo has to stay alive until the loop ends.
    const detail::TmxTilesetChoice tilesets(mapInfo->getTilesets());
    // The first layer's quad budget is the map's: every other layer shares it.
    std::shared_ptr<detail::TmxQuadBudget> quadBudget;
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->m_visible)
            continue;
        TMXTilesetInfo* tileset = tilesets.forLayer(*layerInfo);
        if (TMXLayer* layer = tileset ? TMXLayer::create(tileset, layerInfo, mapInfo) : nullptr) {
            // A new layer comes with a budget of its own. The swap is done before the first draw,
            // when quads are taken, so nothing has been charged to the budget it drops.
            if (quadBudget)
                layer->m_quadBudget = quadBudget;
            else
                quadBudget = layer->m_quadBudget;
            layer->setupTiles();
            addChild(layer, index, index);
            const Size& own = getContentSize();
            const Size& size = layer->getContentSize();
            // Each axis grows by itself: layers of 320x64 and 160x128 give 320x128.
            setContentSize(Size(std::max(own.width, size.width), std::max(own.height, size.height)));
        }
        // Counted also when no layer was made: for visible, hidden, failing and visible layers in
        // that order, the two children get 0 and 2.
        ++index;
    }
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
    return StringUtils::format("<FastTMXTiledMap | Tag = %d, Layers = %d", getTag(),
                               static_cast<int>(m_children.size()));
}

} // namespace gx::experimental
