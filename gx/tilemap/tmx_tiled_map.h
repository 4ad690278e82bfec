#pragma once
// gx::TMXTiledMap: the node that shows a TMX map, one TMXLayer child per visible tile layer.

#include "gx/base/math/geometry.h"
#include "gx/base/value.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"
#include "gx/tilemap/tmx_object_group.h"

#include <cstdint>
#include <string>

namespace gx {

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

namespace detail {
struct TmxQuadBudget;
} // namespace detail

/**
 * Built once from a map description: every visible layer takes the index of its place among the visible layers
 * (tag and local z-order), also when it is not made (no tiles, no tileset for its GIDs, or an image that does not
 * load), so later layers keep their indices. The content size covers every layer made.
 */
class TMXTiledMap : public Node
{
public:
    /** Null when the file is missing or empty. */
    static TMXTiledMap* create(const std::string& tmxFile);
    /** Null when the text is empty; image and tileset paths are taken from resourcePath. */
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);
    /** The map create(tmxFile) makes, from the file's description already read; the description is left as it was
     *  (each map copies its object groups), so one description builds any number of maps. Null without one. */
    static TMXTiledMap* createWithMapInfo(TMXMapInfo* mapInfo, const std::string& tmxFile);
    /** What a map of the description holds of its own: 4 bytes a cell of each visible layer (the copy a layer
     *  keeps) and 96 a tile quad, at most TMXMapInfo::kMaxMapQuadBytes of quads. */
    static size_t buildBytes(const TMXMapInfo* mapInfo);

    /** An empty map; scripts construct one before initWithTMXFile / initWithXML. */
    TMXTiledMap();
    ~TMXTiledMap() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    /** The first layer child of that name, or null. */
    TMXLayer* getLayer(const std::string& layerName) const;
    /** The first object group of that name, or null. */
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    /** A copy of the map property, or a null value. */
    Value getProperty(const std::string& propertyName) const;
    /** A copy of that tile's property map, or a null value. */
    Value getPropertiesForGID(int gid) const;

    /** In tiles. */
    const Size& getMapSize() const { return m_mapSize; }
    void setMapSize(const Size& mapSize) { m_mapSize = mapSize; }
    /** In pixels. */
    const Size& getTileSize() const { return m_tileSize; }
    void setTileSize(const Size& tileSize) { m_tileSize = tileSize; }
    int getMapOrientation() const { return m_mapOrientation; }
    void setMapOrientation(int orientation) { m_mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return m_objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return m_objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { m_objectGroups = groups; }
    const ValueMap& getProperties() const { return m_properties; }
    void setProperties(const ValueMap& properties) { m_properties = properties; }
    /** The visible layers counted at build time (made or not). */
    int getLayerNum() const { return m_layerCount; }
    /** The TMX file name, or the TMX text of a map made from text. */
    const std::string& getResourceFile() const { return m_tmxFile; }

    /** The last tileset whose first GID some drawn cell reaches; null (logged) when none does. Both maps choose so,
     *  sorting the tilesets once a map. */
    static TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    /** "<TMXTiledMap | Tag = %d, Layers = %d" with the number of children. */
    std::string getDescription() const override;

protected:
    void buildWithMapInfo(TMXMapInfo* mapInfo);
    /** The layer drawn with tileset, its tiles set up within the budget when given; null when there is no tileset
     *  or the layer cannot be made. */
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo, TMXTilesetInfo* tileset,
                         detail::TmxQuadBudget* budget = nullptr);

    Size m_mapSize;
    Size m_tileSize;
    int m_mapOrientation = 0;
    Vector<TMXObjectGroup*> m_objectGroups;
    ValueMap m_properties;
    ValueMapIntKey m_tileProperties;
    std::string m_tmxFile;
    int m_layerCount = 0;

private:
    TMXTiledMap(const TMXTiledMap&) = delete;
    TMXTiledMap& operator=(const TMXTiledMap&) = delete;
};

} // namespace gx
