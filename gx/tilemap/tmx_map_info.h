#pragma once
// gx::TMXMapInfo: reads a TMX map (file or text) into layer, tileset and object group descriptions.

#include "gx/base/math/geometry.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"
#include "gx/base/vector.h"
#include "gx/tilemap/sax_parser.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_object_group.h"
#include "gx/tilemap/tmx_tileset_info.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gx {

/** Map orientations. */
enum
{
    kTMXOrientationOrtho = 0,
    kTMXOrientationHex = 1,
    kTMXOrientationIso = 2,
    kTMXOrientationStaggered = 3,
};

/** Stagger axis and index of hexagonal and staggered maps. */
enum
{
    kTMXStaggerAxisX = 0,
    kTMXStaggerAxisY = 1,
    kTMXStaggerIndexOdd = 0,
    kTMXStaggerIndexEven = 1,
};

/** Layer attribute bits: how "data" elements were encoded (OR-ed over the map's layers). */
enum
{
    kTMXLayerAttribNone = 1 << 0,
    kTMXLayerAttribBase64 = 1 << 1,
    kTMXLayerAttribGzip = 1 << 2,
    kTMXLayerAttribZlib = 1 << 3,
    kTMXLayerAttribCSV = 1 << 4,
};

/** Which element a "property" belongs to. */
enum
{
    kTMXPropertyNone = 0,
    kTMXPropertyMap = 1,
    kTMXPropertyLayer = 2,
    kTMXPropertyObjectGroup = 3,
    kTMXPropertyObject = 4,
    kTMXPropertyTile = 5,
};

/**
 * One parse of a TMX document, element by element. Layers come out with GID arrays of exactly width × height
 * entries (or none); each layer's data is decoded by its own "data" attributes (XML tiles, CSV, Base64, Base64
 * with gzip or zlib); object "y" counts upwards from the map's bottom edge.
 *
 * Outside input is checked: elements whose parent does not exist yet are skipped; short data is padded with zeros
 * and long data cut, except compressed data, whose inflation stops at width × height × 4 bytes (more gives no GIDs);
 * layers over TMXLayerInfo::kMaxCells cells get no GIDs; "source" paths must stay inside the map's folder (no
 * absolute paths, no ".." above it); an external tileset cannot name another one. Bad input is logged (skipped
 * elements once per kind and parse). A map whose "data" elements ask for more than kMaxMapCells cells in all, or
 * whose external tileset references read more than kMaxExternalTilesetBytes in all, is refused (no map info).
 */
class TMXMapInfo : public Ref, public SAXDelegator
{
public:
    /** Cells the "data" elements of one map may ask for over all its layers (each element its layer's cells). */
    static constexpr uint64_t kMaxMapCells = 4ull * TMXLayerInfo::kMaxCells;
    /** Bytes of external tileset files one map may read over all its references (a file named twice counts twice). */
    static constexpr size_t kMaxExternalTilesetBytes = size_t{16} << 20;
    /** Bytes of quads the layers of one map may build in all: about what its cells may hold (a quad of 96 bytes is
     *  kept twice, here and in GL, with its indices), and over a hundred screens of tiles. Tiles past it are logged
     *  once for the map and not drawn. */
    static constexpr size_t kMaxMapQuadBytes = size_t{32} << 20;

    /** The file's map; null when the file is missing or empty. */
    static TMXMapInfo* create(const std::string& tmxFile);
    /** The text's map; image and tileset paths are taken from resourcePath. Null for empty text. */
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    /** Parses the file (a name the file utilities resolve) into this map; false when it has no bytes. */
    bool parseXMLFile(const std::string& xmlFilename);
    /** Parses the text into this map; false when it is empty or holds no map element (malformed text). */
    bool parseXMLString(const std::string& xmlString);

    // ---- Map

    int getOrientation() const { return m_orientation; }
    void setOrientation(int orientation) { m_orientation = orientation; }
    int getStaggerAxis() const { return m_staggerAxis; }
    void setStaggerAxis(int staggerAxis) { m_staggerAxis = staggerAxis; }
    int getStaggerIndex() const { return m_staggerIndex; }
    void setStaggerIndex(int staggerIndex) { m_staggerIndex = staggerIndex; }
    int getHexSideLength() const { return m_hexSideLength; }
    void setHexSideLength(int hexSideLength) { m_hexSideLength = hexSideLength; }
    /** In tiles. */
    const Size& getMapSize() const { return m_mapSize; }
    void setMapSize(const Size& mapSize) { m_mapSize = mapSize; }
    /** In pixels. */
    const Size& getTileSize() const { return m_tileSize; }
    void setTileSize(const Size& tileSize) { m_tileSize = tileSize; }

    const Vector<TMXLayerInfo*>& getLayers() const { return m_layers; }
    /** The cells of every layer's GID array: what the map info holds for tiles, at most kMaxMapCells. */
    uint64_t getCellsHeld() const;
    Vector<TMXLayerInfo*>& getLayers() { return m_layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { m_layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return m_tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return m_tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { m_tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return m_objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return m_objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { m_objectGroups = groups; }

    const ValueMap& getProperties() const { return m_properties; }
    ValueMap& getProperties() { return m_properties; }
    void setProperties(const ValueMap& properties) { m_properties = properties; }
    /** GID to that tile's property map. */
    const ValueMapIntKey& getTileProperties() const { return m_tileProperties; }
    ValueMapIntKey& getTileProperties() { return m_tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { m_tileProperties = tileProperties; }

    // ---- Parse state

    int getParentElement() const { return m_parentElement; }
    void setParentElement(int element) { m_parentElement = element; }
    int getParentGID() const { return m_parentGID; }
    void setParentGID(int gid) { m_parentGID = gid; }
    int getLayerAttribs() const { return m_layerAttribs; }
    void setLayerAttribs(int attribs) { m_layerAttribs = attribs; }
    bool isStoringCharacters() const { return m_storingCharacters; }
    void setStoringCharacters(bool storingCharacters) { m_storingCharacters = storingCharacters; }
    const std::string& getCurrentString() const { return m_currentString; }
    void setCurrentString(const std::string& currentString) { m_currentString = currentString; }
    /** The file name as the caller gave it; empty for a map read from text. */
    const std::string& getTMXFileName() const { return m_TMXFileName; }
    void setTMXFileName(const std::string& fileName) { m_TMXFileName = fileName; }
    /** The "source" of the last external tileset, as written. */
    const std::string& getExternalTilesetFileName() const { return m_externalTilesetFilename; }

    // ---- SAXDelegator

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, size_t len) override;

protected:
    /** Stores the non-empty names and resets the parse state; a map info is initialised once. */
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

private:
    TMXMapInfo(const TMXMapInfo&) = delete;
    TMXMapInfo& operator=(const TMXMapInfo&) = delete;

    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endBase64Data(TMXLayerInfo* layer, int bits);
    void endCsvData(TMXLayerInfo* layer);
    /** The layer's GIDs := the words (little-endian bytes, or given), padded with zeros or cut to its size. */
    void storeTiles(TMXLayerInfo* layer, const unsigned char* bytes, size_t wordCount);
    void storeTiles(TMXLayerInfo* layer, const uint32_t* gids, size_t gidCount);
    /** Where a relative "source" names a file: the TMX file's folder or the resource path; empty when the
     *  source is absolute or climbs out of it (logged under what). */
    std::string resolveSource(const std::string& source, const char* what) const;
    /** Logs a skipped element once per kind and parse. */
    void skipped(unsigned kind, const char* what);
    /** Logs why the map is refused (naming the cap) and lets go of all it read; the rest of the parse is ignored. */
    void refuse(const char* what, unsigned long long cap);
    /** Parses an external tileset file when the map's external total stays within its cap; false otherwise. A file
     *  named again is added again from what its first parse added, without parsing it, where that is the same. */
    bool parseExternalTileset(const std::string& fullPath);
    /** While an external tileset's first parse runs: notes what the element does, or that it reaches outside the
     *  file (the file is then parsed again at every reference). */
    void noteExternalElement(const std::string& element, const ValueMap& attributes);
    /** The properties of the tile being read (m_parentGID). */
    Value tilePropertiesOfParent() const;

    int m_orientation = kTMXOrientationOrtho;
    int m_staggerAxis = kTMXStaggerAxisY;
    int m_staggerIndex = kTMXStaggerIndexEven;
    int m_hexSideLength = 0;
    Size m_mapSize;
    Size m_tileSize;
    Vector<TMXLayerInfo*> m_layers;
    Vector<TMXTilesetInfo*> m_tilesets;
    Vector<TMXObjectGroup*> m_objectGroups;
    int m_parentElement = kTMXPropertyNone;
    int m_parentGID = 0;
    int m_layerAttribs = kTMXLayerAttribNone;
    bool m_storingCharacters = false;
    ValueMap m_properties;
    int m_xmlTileIndex = 0;
    std::string m_TMXFileName;
    std::string m_resources;
    std::string m_currentString;
    ValueMapIntKey m_tileProperties;
    int m_currentFirstGID = -1;
    bool m_recordFirstGID = true;
    std::string m_externalTilesetFilename;
    std::string m_externalTilesetFullPath;

    // The "data" element being read: its own encoding bits (0 when none is open) and the layer it fills.
    int m_dataAttribs = 0;
    TMXLayerInfo* m_dataLayer = nullptr;
    // Inside the parse of an external tileset file: it may not start another.
    bool m_parsingExternalTileset = false;
    bool m_sawMap = false;
    unsigned m_skippedKinds = 0;
    // What the map asked for so far, against its caps; past one the map is refused.
    uint64_t m_cellsAskedFor = 0;
    size_t m_externalTilesetBytes = 0;
    bool m_refused = false;
    // What each external tileset file's first parse added, by full path, and the one being parsed.
    struct ExternalTilesets;
    std::unique_ptr<ExternalTilesets> m_external;
};

} // namespace gx
