#pragma once
// gx::experimental::TMXTiledMap: a TMX map shown with one buffer-drawn TMXLayer child per visible tile layer.

#include "gx/base/math/geometry.h"
#include "gx/base/value.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"
#include "gx/tilemap/tmx_object_group.h"

#include <string>

namespace gx {

class TMXMapInfo;

namespace experimental {

class TMXLayer;

/**
 * Built once from a map description as the classic map is: every visible layer takes the index of its place among
 * the visible layers (tag and local z-order), also when it is not made (no tiles, no tileset for its GIDs, or an
 * image that does not load). The content size covers every layer made. Its layers share one budget of
 * TMXMapInfo::kMaxMapQuadBytes of quads, taken in the order they are first drawn.
 */
class TMXTiledMap : public Node
{
public:
    /** Null when the file is missing or empty. */
    static TMXTiledMap* create(const std::string& tmxFile);
    /** Null when no description can be made; image and tileset paths are taken from resourcePath. */
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    ~TMXTiledMap() override;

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

    /** "<FastTMXTiledMap | Tag = %d, Layers = %d" with the number of children. */
    std::string getDescription() const override;

protected:
    TMXTiledMap();

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    void buildWithMapInfo(TMXMapInfo* mapInfo);

    Size m_mapSize;
    Size m_tileSize;
    int m_mapOrientation = 0;
    Vector<TMXObjectGroup*> m_objectGroups;
    ValueMap m_properties;
    ValueMapIntKey m_tileProperties;

private:
    TMXTiledMap(const TMXTiledMap&) = delete;
    TMXTiledMap& operator=(const TMXTiledMap&) = delete;
};

} // namespace experimental
} // namespace gx
