/*
 * Turns TMX XML into the layers, tilesets, object groups and property maps of a TMXMapInfo. The
 * SAX parser reports elements and text in document order, and members holding the current parent,
 * first GID and data layer carry the context from one call to the next. Cells are written as
 * "tile" elements arrive, or text is collected and decoded when "data" ends. An external tileset
 * goes through a nested parser reporting to the same object, or is replayed from a record.
 * Exceeding the map's cap on cells or external bytes empties the result and makes the init methods
 * fail.
 */
#include "gx/tilemap/tmx_map_info.h"

#include "gx/files/file_utils.h"
#include "gx/files/pooled_buffer.h"
#include "gx/files/path_check.h"
#include "gx/files/zip_utils.h"
#include "gx/base/base64.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"
#include "gx/base/math/saturating_cast.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace gx {
namespace {

// Kinds of skipped elements, each logged once per parse.
enum : unsigned
{
    // skipped() tests and sets these bits in m_skippedKinds. A new kind needs a bit of its own, or
    // its message would be suppressed once the other kind sharing the bit had been logged.
    kSkipTileBeforeTileset = 1u << 0,
    kSkipImageBeforeTileset = 1u << 1,
    kSkipOffsetBeforeTileset = 1u << 2,
    kSkipDataBeforeLayer = 1u << 3,
    kSkipStrayLayerTile = 1u << 4,
    kSkipExtraLayerTiles = 1u << 5,
    kSkipObjectBeforeGroup = 1u << 6,
    kSkipPointsBeforeObject = 1u << 7,
    kSkipPropertyWithoutOwner = 1u << 8,
    kSkipNestedExternalTileset = 1u << 9,
    kSkipUnknownEncoding = 1u << 10,
};

// Returns a reference to the entry or to the shared null value, without copying. The reference
// must not outlive the attribute map it was taken from.
const Value& attribute(const ValueMap& attributes, const char* name)
{
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second : Value::Null;
}

// Tells an absent attribute from a present one, which startLayer needs for its defaults: no
// "visible" means shown, no "opacity" means 255.
bool hasAttribute(const ValueMap& attributes, const char* name)
{
    return attributes.find(name) != attributes.end();
}

// Numbers from a file: anything not finite reads as 0.
float finiteFloat(const Value& value)
{
    const float number = value.asFloat();
    return std::isfinite(number) ? number : 0.0f;
}

// Infinities and NaN are sorted out before the cast and give 0, not a limit of int.
int toInt(double number)
{
    return std::isfinite(number) ? saturatingCast<int>(number) : 0;
}

// Layer sizes are whole tiles; negative or not finite: none.
float wholeTiles(const Value& value)
{
    const float number = finiteFloat(value);
    // 10.7 gives 10, while 0.5 and -3 both give 0.
    return number > 0.0f ? std::floor(number) : 0.0f;
}

// Each term is brought into int's range first: a long is as wide as a long long here, so their sum could overflow.
int clampedSum(long a, long b)
{
    // Two clamped terms always fit in a long long, so only the result needs a second clamp:
    // 2147483647 + 5 gives 2147483647.
    const long long sum = std::clamp<long long>(a, INT_MIN, INT_MAX) + std::clamp<long long>(b, INT_MIN, INT_MAX);
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// A zero-filled GID array for the layer's cells; null (logged) when there are none or memory runs out.
uint32_t* newTiles(const TMXLayerInfo* layer, uint32_t* outCount)
{
    // The result can be ignored because cellCount leaves 0 in outCount when it refuses a size, so
    // an oversized layer takes the same exit as an empty one.
    TMXLayerInfo::cellCount(layer->m_layerSize, outCount);
    if (*outCount == 0)
        return nullptr;
    // outCount keeps the cell count even when this allocation fails, so callers must test the
    // returned pointer and not the count alone.
    auto* tiles = static_cast<uint32_t*>(MemoryPool::callocate(*outCount, sizeof(uint32_t)));
    if (!tiles)
        log("TMXMapInfo: no memory for the %u tiles of layer \"%s\"", *outCount, layer->m_name.c_str());
    return tiles;
}

// The name used for the map in log lines. Maps created from a string have no file name and get the
// fixed phrase.
std::string describe(const std::string& fileName)
{
    return fileName.empty() ? std::string("TMX text") : "\"" + fileName + "\"";
}

} // namespace

// ---- Section: creation

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    return detail::finishCreate(new (std::nothrow) TMXMapInfo(), &TMXMapInfo::initWithTMXFile, tmxFile);
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return detail::finishCreate(new (std::nothrow) TMXMapInfo(), &TMXMapInfo::initWithXML, tmxString, resourcePath);
}

/**
 * An external tileset's first parse is recorded: the tilesets it made and the properties of the tiles it named. A
 * reference after the first adds copies of those, with its own first GID, instead of parsing the file again, which
 * costs only what the parse made. A file whose elements reach outside it (layers, objects, data, properties or
 * tiles of a tileset before it, or anything read inside a "data" element) is parsed again at every reference.
 */
struct TMXMapInfo::ExternalTilesets
{
    // A tile by its position among the file's tilesets and its local id. Neither depends on the
    // reference, so the tile's global id can be worked out again for each new first GID.
    struct Tile
    {
        size_t tileset = 0; // among the file's own
        int id = 0;
        Value properties;
    };
    // The record of one file, found by its full path. Once reusable turns false during the first
    // parse, nothing more is recorded and it does not become true again.
    struct File
    {
        size_t bytes = 0;
        bool reusable = true;
        bool endedTileset = false;
        size_t firstTileset = 0;         // the map's tilesets before the file's, at its first parse
        Vector<TMXTilesetInfo*> made;    // the file's tilesets as its parse left them
        std::vector<bool> tookReference; // whether each took the reference's first GID
        std::vector<Tile> tiles;
    };
    std::unordered_map<std::string, File> files;
    // Points into files while a first parse runs and is null otherwise; the element handlers use
    // it to see whether to record. Entries of an unordered_map keep their address when it grows.
    File* recording = nullptr;
};

TMXMapInfo::TMXMapInfo() = default;

// Defaulted here, where ExternalTilesets is a complete type, because destroying m_external needs
// its full definition.
TMXMapInfo::~TMXMapInfo() = default;

// Brings the parse state to its start. An empty argument leaves the stored name or folder
// untouched, so each init method passes only the one it has. The first GID of -1 counts as 0 if a
// tileset ever takes it.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath)
{
    if (!tmxFileName.empty())
        m_TMXFileName = tmxFileName;
    if (!resourcePath.empty())
        m_resources = resourcePath;
    m_objectGroups.reserve(4);
    m_currentString.clear();
    m_storingCharacters = false;
    m_layerAttribs = kTMXLayerAttribNone;
    m_parentElement = kTMXPropertyNone;
    m_currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    internalInit(tmxFile, std::string());
    const bool parsed = parseXMLFile(FileUtils::getInstance()->fullPathForFilename(tmxFile));
    // What the external tilesets' parses made is the map's now: the records of them are no longer needed.
    m_external.reset();
    if (!parsed) {
        log("TMXMapInfo: \"%s\" is missing or empty", tmxFile.c_str());
        return false;
    }
    // A refusal does not stop the parser: the handlers just ignore the remaining elements, and the
    // parse can still report success. The flag therefore has to be checked separately.
    return !m_refused;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    internalInit(std::string(), resourcePath);
    if (tmxString.empty()) {
        log("TMXMapInfo: empty TMX text");
        return false;
    }
    const bool parsed = parseXMLString(tmxString);
    m_external.reset();
    if (!parsed) {
        log("TMXMapInfo: the TMX text holds no map (malformed XML or another document)");
        return false;
    }
    return !m_refused;
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    // The parser calls back into this object while parse runs, so everything that must survive
    // from one element to the next is kept in members.
    parser.setDelegator(this);
    return parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    if (xmlString.empty())
        return false;
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    // The parser answers true for text it rejects (it then reports no element): only a map element makes a map.
    m_sawMap = false;
    return parser.parse(xmlString.c_str(), xmlString.size()) && m_sawMap;
}

void TMXMapInfo::skipped(unsigned kind, const char* what)
{
    if (m_skippedKinds & kind)
        return;
    m_skippedKinds |= kind;
    log("TMXMapInfo: %s skipped in %s", what, describe(m_TMXFileName).c_str());
}

// Ends the map's loading from inside a handler. After this, startElement and endElement return at
// once, and textHandler stops because m_storingCharacters is off. Callers must return without
// touching a layer or tileset they hold, since the lists holding them are emptied here.
void TMXMapInfo::refuse(const char* what, unsigned long long cap)
{
    log("TMXMapInfo: %s asks for more than %llu %s; the map is refused", describe(m_TMXFileName).c_str(), cap, what);
    m_refused = true;
    // Reset before m_layers is cleared, because the pointer holds no reference and the layer may
    // be destroyed with the list.
    m_dataLayer = nullptr;
    m_dataAttribs = 0;
    m_storingCharacters = false;
    m_currentString.clear();
    m_layers.clear();
    m_tilesets.clear();
    m_objectGroups.clear();
    m_properties.clear();
    m_tileProperties.clear();
}

// Sums the cells of layers that have a GID array; layers without one count nothing. The sum is 64
// bits wide because 1024 layers of kMaxCells cells already reach 2^32.
uint64_t TMXMapInfo::getCellsHeld() const
{
    uint64_t cells = 0;
    for (const TMXLayerInfo* layer : m_layers) {
        uint32_t count = 0;
        if (layer->m_tiles && TMXLayerInfo::cellCount(layer->m_layerSize, &count))
            cells += count;
    }
    return cells;
}

// Adds the tilesets of one external file, by replaying its record or by parsing it. The caller
// must have set m_currentFirstGID, m_recordFirstGID and m_parsingExternalTileset, which the
// handlers consult during the parse. False means the file could not be read or parsed, or memory
// ran out; a refusal returns true because it has already been logged.
bool TMXMapInfo::parseExternalTileset(const std::string& fullPath)
{
    if (!m_external)
        m_external = std::make_unique<ExternalTilesets>();
    const auto known = m_external->files.find(fullPath);
    if (known != m_external->files.end() && known->second.reusable) {
        const ExternalTilesets::File& file = known->second;
        // Each reference counts the file again, as a parse of it would.
        m_externalTilesetBytes += file.bytes;
        if (m_externalTilesetBytes > kMaxExternalTilesetBytes) {
            refuse("bytes of external tilesets", kMaxExternalTilesetBytes);
            return true;
        }
        // Where the copies begin in the map's list; recorded tiles add their own tileset position
        // to it.
        const size_t first = m_tilesets.size();
        for (size_t i = 0; i < file.made.size(); ++i) {
            // Each reference gets its own object, because the first GID differs between
            // references. The fields are copied one by one, so a field that the element handlers
            // start to fill must be added here too, or replayed tilesets would lack it.
            auto* tileset = new (std::nothrow) TMXTilesetInfo();
            if (!tileset)
                return false;
            const TMXTilesetInfo& made = *file.made.at(i);
            tileset->m_name = made.m_name;
            tileset->m_firstGid = made.m_firstGid;
            // The same handover as in startTileset: the first tileset to take the reference's GID
            // uses it up, and a later taker gets 0.
            if (file.tookReference[i]) {
                tileset->m_firstGid = std::max(0, m_currentFirstGID);
                m_currentFirstGID = 0;
            }
            tileset->m_tileSize = made.m_tileSize;
            tileset->m_spacing = made.m_spacing;
            tileset->m_margin = made.m_margin;
            tileset->m_tileOffset = made.m_tileOffset;
            tileset->m_sourceImage = made.m_sourceImage;
            tileset->m_imageSize = made.m_imageSize;
            tileset->m_originSourceImage = made.m_originSourceImage;
            m_tilesets.pushBack(tileset);
            // Gives up the reference from creation; m_tilesets holds its own.
            tileset->release();
        }
        for (const ExternalTilesets::Tile& tile : file.tiles) {
            // Rebuilds the key startTile would have used. m_parentGID and m_parentElement are
            // members that a later "property" element reads, so they are left as a real parse of
            // these tiles would leave them.
            m_parentGID = clampedSum(m_tilesets.at(static_cast<ssize_t>(first + tile.tileset))->m_firstGid, tile.id);
            m_tileProperties[m_parentGID] = tile.properties;
            m_parentElement = kTMXPropertyTile;
        }
        // Repeats what endElement does when a tileset inside the file ends.
        if (file.endedTileset)
            m_recordFirstGID = true;
        return true;
    }

    const allocator::PooledBuffer buffer = FileUtils::getInstance()->getBufferFromFile(fullPath);
    if (buffer.empty())
        return false;
    // Each reference counts the file, parsed or not: the map's total counts every one.
    m_externalTilesetBytes += static_cast<size_t>(buffer.size());
    if (m_externalTilesetBytes > kMaxExternalTilesetBytes) {
        // Logged as a refusal, not as a file that cannot be read.
        refuse("bytes of external tilesets", kMaxExternalTilesetBytes);
        return true;
    }
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    // The first parse is recorded; a file that reaches outside itself is parsed again at every reference.
    ExternalTilesets::File* file = nullptr;
    if (known == m_external->files.end()) {
        // Recorded only when the path is new. A file already known to be unusable finds its entry
        // above, so it is parsed without a second record.
        file = &m_external->files[fullPath];
        file->bytes = static_cast<size_t>(buffer.size());
        // Lets the file's own tilesets be counted by subtraction, both while its elements arrive
        // and after the parse.
        file->firstTileset = m_tilesets.size();
        // Text read inside a "data" element around the reference would go to that element.
        file->reusable = !m_storingCharacters;
        m_external->recording = file;
    }
    const bool parsed = parser.parse(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(buffer.size()));
    m_external->recording = nullptr;
    if (file) {
        // A parse that failed or was refused is not one to repeat without parsing.
        const size_t made = m_tilesets.size() >= file->firstTileset ? m_tilesets.size() - file->firstTileset : 0;
        // The last test compares tilesets added with "tileset" elements noted, which also rules
        // out a parse where a tileset could not be allocated. A refusal empties m_tilesets, so the
        // subtraction above is guarded against going below zero.
        file->reusable = file->reusable && parsed && !m_refused && made == file->tookReference.size();
        if (file->reusable) {
            for (size_t i = 0; i < made; ++i)
                file->made.pushBack(m_tilesets.at(file->firstTileset + i));
            // A tile's properties are normally collected when the next tile starts. The last tile
            // has no successor, so its properties are fetched here.
            if (!file->tiles.empty())
                file->tiles.back().properties = tilePropertiesOfParent();
        }
    }
    return parsed;
}

// A copy of the properties stored for the current tile, or a null value. It has to be called
// before m_parentGID moves on to another tile.
Value TMXMapInfo::tilePropertiesOfParent() const
{
    const auto found = m_tileProperties.find(m_parentGID);
    return found != m_tileProperties.end() ? found->second : Value();
}

// Adds one element of an external file to its record, or marks the file as one to parse every
// time. Outside a first parse, and once the file is marked, it does nothing.
void TMXMapInfo::noteExternalElement(const std::string& element, const ValueMap& attributes)
{
    ExternalTilesets::File* file = m_external ? m_external->recording : nullptr;
    if (!file || !file->reusable)
        return;
    // Cannot go below zero: tilesets are only appended during a parse, except by a refusal, after
    // which startElement no longer gets here.
    const size_t own = m_tilesets.size() - file->firstTileset;
    if (element == "tileset") {
        // startTileset makes it next: from the reference's first GID until a tileset of the file has ended.
        file->tookReference.push_back(!m_recordFirstGID);
    } else if (element == "tile") {
        // Inside a layer a tile is a layer cell; before a tileset of the file it belongs to another.
        if (m_parentElement == kTMXPropertyLayer || own == 0) {
            file->reusable = false;
            return;
        }
        // The tile before is complete: a later tile of the same id would start its properties again.
        if (!file->tiles.empty())
            file->tiles.back().properties = tilePropertiesOfParent();
        // The newest tileset of the file is the one startTile takes the first GID from. The
        // properties are still unknown and stay null until the next tile or the end of the parse.
        file->tiles.push_back({own - 1, attribute(attributes, "id").asInt(), Value()});
    } else if (element == "image" || element == "tileoffset") {
        // Both elements change the last tileset in m_tilesets, which belongs to the surrounding
        // map as long as the file has made none.
        if (own == 0)
            file->reusable = false;
    } else if (element == "property") {
        // Only a property of a tile of the file lands in what is recorded.
        if (m_parentElement != kTMXPropertyTile || file->tiles.empty())
            file->reusable = false;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "data" ||
               element == "object" || element == "polygon" || element == "polyline") {
        // What these elements produce goes to layers, object groups or the map itself, none of
        // which the record holds, so a replay would lose it.
        file->reusable = false;
    }
}

// Builds a path from the folder of the map file, or else from the resource folder, or else leaves
// the source as it is. For the map "maps/town/a.tmx" the source "tiles.png" becomes
// "maps/town/tiles.png". An empty result means the source was refused.
std::string TMXMapInfo::resolveSource(const std::string& source, const char* what) const
{
    if (!staysInsideFolder(source)) {
        log("TMXMapInfo: %s source \"%s\" refused: it leaves the map's folder", what, source.c_str());
        return std::string();
    }
    const size_t slash = m_TMXFileName.rfind('/');
    if (slash != std::string::npos)
        return m_TMXFileName.substr(0, slash + 1) + source;
    if (!m_resources.empty())
        return m_resources + "/" + source;
    return source;
}

// ---- Section: element starts

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    if (!name || m_refused)
        return;
    // The parser hands over names and values alternately, ended by a null name; a null list means
    // no attributes.
    ValueMap attributes;
    for (const char** pair = atts; pair && pair[0]; pair += 2) {
        // The first of a repeated name counts.
        attributes.emplace(pair[0], Value(pair[1] ? pair[1] : ""));
        // A name without a value ends the list, because stepping on by two would pass the
        // terminating null.
        if (!pair[1])
            break;
    }

    const std::string element = name;
    // Has to run before the element is handled: it judges by the current parent and the tilesets
    // made so far, which the branches below change.
    if (m_parsingExternalTileset)
        noteExternalElement(element, attributes);
    if (element == "map") {
        m_sawMap = true;
        const std::string orientation = attribute(attributes, "orientation").asString();
        // A missing or unknown orientation, stagger axis or stagger index leaves the member at the
        // value it already had.
        if (orientation == "orthogonal")
            m_orientation = kTMXOrientationOrtho;
        else if (orientation == "isometric")
            m_orientation = kTMXOrientationIso;
        else if (orientation == "hexagonal")
            m_orientation = kTMXOrientationHex;
        else if (orientation == "staggered")
            m_orientation = kTMXOrientationStaggered;
        const std::string axis = attribute(attributes, "staggeraxis").asString();
        if (axis == "x")
            m_staggerAxis = kTMXStaggerAxisX;
        else if (axis == "y")
            m_staggerAxis = kTMXStaggerAxisY;
        const std::string index = attribute(attributes, "staggerindex").asString();
        if (index == "odd")
            m_staggerIndex = kTMXStaggerIndexOdd;
        else if (index == "even")
            m_staggerIndex = kTMXStaggerIndexEven;
        m_hexSideLength = toInt(finiteFloat(attribute(attributes, "hexsidelength")));
        m_mapSize = Size(finiteFloat(attribute(attributes, "width")), finiteFloat(attribute(attributes, "height")));
        m_tileSize =
            Size(finiteFloat(attribute(attributes, "tilewidth")), finiteFloat(attribute(attributes, "tileheight")));
        m_parentElement = kTMXPropertyMap;
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        startTile(attributes);
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (!group)
            return;
        group->setGroupName(attribute(attributes, "name").asString());
        // The file gives the offset in tiles: x = 2 with 32 pixel wide tiles becomes 64. The tile
        // size comes from the "map" element, which must have been read by then.
        group->setPositionOffset(Vec2(finiteFloat(attribute(attributes, "x")) * m_tileSize.width,
                                      finiteFloat(attribute(attributes, "y")) * m_tileSize.height));
        m_objectGroups.pushBack(group);
        group->release();
        m_parentElement = kTMXPropertyObjectGroup;
    } else if (element == "tileoffset") {
        if (m_tilesets.empty()) {
            skipped(kSkipOffsetBeforeTileset, "\"tileoffset\" before any \"tileset\"");
            return;
        }
        const double x = attribute(attributes, "x").asDouble();
        const double y = attribute(attributes, "y").asDouble();
        m_tilesets.back()->m_tileOffset =
            Vec2(std::isfinite(x) ? static_cast<float>(x) : 0.0f, std::isfinite(y) ? static_cast<float>(y) : 0.0f);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPoints(attributes, "points");
    } else if (element == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

// Handles both an inline tileset and a reference to a file. For a reference the whole file is read
// within this call, and its own "tileset" element comes back here and takes the inline path.
void TMXMapInfo::startTileset(const ValueMap& attributes)
{
    const std::string source = attribute(attributes, "source").asString();
    if (!source.empty() && m_parsingExternalTileset) {
        // A tileset file naming itself or another one would nest without end: it counts as inline here.
        skipped(kSkipNestedExternalTileset, "an external tileset named inside an external tileset");
    } else if (!source.empty()) {
        m_externalTilesetFilename = source;
        const std::string path = resolveSource(source, "tileset");
        if (path.empty())
            return;
        m_externalTilesetFullPath = FileUtils::getInstance()->fullPathForFilename(path);
        // A tileset file does not know its first GID, so the reference's is held here for the next
        // tileset created. Clearing m_recordFirstGID makes that tileset use it instead of its own
        // attribute.
        m_currentFirstGID = std::max(0, attribute(attributes, "firstgid").asInt());
        m_recordFirstGID = false;
        m_parsingExternalTileset = true;
        if (m_externalTilesetFullPath.empty() || !parseExternalTileset(m_externalTilesetFullPath))
            log("TMXMapInfo: external tileset \"%s\" cannot be read", path.c_str());
        m_parsingExternalTileset = false;
        return;
    }

    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (!tileset)
        return;
    tileset->m_name = attribute(attributes, "name").asString();
    if (m_recordFirstGID) {
        tileset->m_firstGid = std::max(0, attribute(attributes, "firstgid").asInt());
    } else {
        tileset->m_firstGid = std::max(0, m_currentFirstGID);
        // Used up: another tileset created before any has ended gets 0 and not the same first GID
        // again.
        m_currentFirstGID = 0;
    }
    tileset->m_spacing = attribute(attributes, "spacing").asInt();
    tileset->m_margin = attribute(attributes, "margin").asInt();
    tileset->m_tileSize =
        Size(finiteFloat(attribute(attributes, "tilewidth")), finiteFloat(attribute(attributes, "tileheight")));
    m_tilesets.pushBack(tileset);
    tileset->release();
}

// One element name, two meanings: under a layer a "tile" is the GID of one cell, elsewhere it
// opens the properties of a tileset's tile. m_parentElement decides.
void TMXMapInfo::startTile(const ValueMap& attributes)
{
    if (m_parentElement == kTMXPropertyLayer) {
        // A tile as an XML element: only inside an unencoded "data" of the layer being read.
        TMXLayerInfo* layer = m_layers.empty() ? nullptr : m_layers.back();
        // The open data must be unencoded and belong to the newest layer, and its array must
        // exist: newTiles gives null for a layer without cells or when memory runs out.
        if (!(m_dataAttribs & kTMXLayerAttribNone) || !layer || layer != m_dataLayer || !layer->m_tiles) {
            skipped(kSkipStrayLayerTile, "a layer \"tile\" outside unencoded \"data\"");
            return;
        }
        uint32_t count = 0;
        TMXLayerInfo::cellCount(layer->m_layerSize, &count);
        if (m_xmlTileIndex < 0 || static_cast<uint32_t>(m_xmlTileIndex) >= count) {
            skipped(kSkipExtraLayerTiles, "a \"tile\" beyond the layer's cells");
            return;
        }
        // Cells fill row by row in document order. startData sets the index to 0 and supplies a
        // zeroed array, so cells with no element stay empty.
        layer->m_tiles[m_xmlTileIndex++] = attribute(attributes, "gid").asUnsignedInt();
        return;
    }
    if (m_tilesets.empty()) {
        skipped(kSkipTileBeforeTileset, "\"tile\" before any \"tileset\"");
        return;
    }
    // Properties are keyed by the map-wide id: a first GID of 101 and the local id 5 give 106.
    m_parentGID = clampedSum(m_tilesets.back()->m_firstGid, attribute(attributes, "id").asInt());
    // A fresh map replaces an earlier one, so a repeated id starts over, and a tile without
    // properties still has an entry.
    m_tileProperties[m_parentGID] = Value(ValueMap());
    m_parentElement = kTMXPropertyTile;
}

// Creates the layer without GIDs; those come with its "data" element. It is appended at once
// because the properties and data that follow address the last layer in the list.
void TMXMapInfo::startLayer(const ValueMap& attributes)
{
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (!layer)
        return;
    layer->m_name = attribute(attributes, "name").asString();
    layer->m_layerSize = Size(wholeTiles(attribute(attributes, "width")), wholeTiles(attribute(attributes, "height")));
    layer->m_visible = hasAttribute(attributes, "visible") ? attribute(attributes, "visible").asBool() : true;
    // The file uses 0 to 1 and the layer one byte: 0.2 becomes 51 and 1 becomes 255.
    if (hasAttribute(attributes, "opacity"))
        layer->m_opacity =
            static_cast<unsigned char>(toInt(finiteFloat(attribute(attributes, "opacity")) * 255.0f) & 0xFF);
    else
        layer->m_opacity = 255;
    layer->m_offset = Vec2(finiteFloat(attribute(attributes, "x")), finiteFloat(attribute(attributes, "y")));
    uint32_t count = 0;
    // Only logged: the layer still joins the list with its name and properties, and startData
    // later turns away its data by the same check.
    if (!TMXLayerInfo::cellCount(layer->m_layerSize, &count))
        log("TMXMapInfo: layer \"%s\" of %.0f x %.0f tiles exceeds %u cells; it gets no tiles", layer->m_name.c_str(),
            layer->m_layerSize.width, layer->m_layerSize.height, TMXLayerInfo::kMaxCells);
    m_layers.pushBack(layer);
    layer->release();
    m_parentElement = kTMXPropertyLayer;
}

void TMXMapInfo::startImage(const ValueMap& attributes)
{
    if (m_tilesets.empty()) {
        skipped(kSkipImageBeforeTileset, "\"image\" before any \"tileset\"");
        return;
    }
    TMXTilesetInfo* tileset = m_tilesets.back();
    const std::string source = attribute(attributes, "source").asString();
    // Keeps the text as written in the file, next to the resolved path, which is empty when the
    // source is missing or refused.
    tileset->m_originSourceImage = source;
    tileset->m_sourceImage = source.empty() ? std::string() : resolveSource(source, "image");
}

// Chooses how the layer's cells will be read and leaves the choice in m_dataAttribs and
// m_dataLayer for startTile and endElement. Both are cleared first, so that after an early return
// neither of them finds a layer to fill.
void TMXMapInfo::startData(const ValueMap& attributes)
{
    m_dataAttribs = 0;
    m_dataLayer = nullptr;
    if (m_layers.empty()) {
        skipped(kSkipDataBeforeLayer, "\"data\" before any \"layer\"");
        return;
    }
    TMXLayerInfo* layer = m_layers.back();
    uint32_t count = 0;
    if (!TMXLayerInfo::cellCount(layer->m_layerSize, &count))
        return;
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    int bits = 0;
    if (encoding.empty()) {
        bits = kTMXLayerAttribNone;
    } else if (encoding == "base64") {
        bits = kTMXLayerAttribBase64;
        if (compression == "gzip")
            bits |= kTMXLayerAttribGzip;
        else if (compression == "zlib")
            bits |= kTMXLayerAttribZlib;
    } else if (encoding == "csv") {
        bits = kTMXLayerAttribCSV;
    } else {
        skipped(kSkipUnknownEncoding, "\"data\" of an unknown encoding");
        return;
    }
    // Every "data" element asks for its layer's cells anew (a layer may have several): the map's total counts each.
    m_cellsAskedFor += count;
    // Checked before this element's GID array is allocated, so data that exceeds the cap costs no
    // memory for its cells.
    if (m_cellsAskedFor > kMaxMapCells) {
        refuse("cells over all its layers", kMaxMapCells);
        return;
    }
    if (bits == kTMXLayerAttribNone) {
        // Unencoded tiles are written one by one as they arrive, so their array is needed now.
        // Encoded data gets its array in storeTiles, once the text is complete.
        layer->adoptTiles(newTiles(layer, &count));
        m_xmlTileIndex = 0;
    }
    if (bits & (kTMXLayerAttribBase64 | kTMXLayerAttribCSV)) {
        m_storingCharacters = true;
        m_currentString.clear();
    }
    // m_layerAttribs gathers the encodings of all data elements, while m_dataAttribs describes
    // only the open one and is what the decoding goes by.
    m_layerAttribs |= bits;
    m_dataAttribs = bits;
    m_dataLayer = layer;
}

void TMXMapInfo::startObject(const ValueMap& attributes)
{
    if (m_objectGroups.empty()) {
        skipped(kSkipObjectBeforeGroup, "\"object\" before any \"objectgroup\"");
        return;
    }
    TMXObjectGroup* group = m_objectGroups.back();
    ValueMap object;
    // Every key is present in the object afterwards, with a null value where the attribute is
    // missing. Width and height are replaced by scaled numbers below.
    for (const char* key : {"name", "type", "width", "height", "gid", "id"})
        object[key] = attribute(attributes, key);

    const int x = attribute(attributes, "x").asInt();
    const int y = attribute(attributes, "y").asInt();
    const int height = attribute(attributes, "height").asInt();
    // The factor divides every coordinate below, so zero, negative and non-finite values are
    // replaced by 1.
    float scale = Director::getInstance()->getContentScaleFactor();
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    const Vec2& offset = group->getPositionOffset();
    object["x"] = Value((offset.x + static_cast<float>(x)) / scale);
    // Upwards from the map's bottom edge to the object's bottom edge.
    const float mapHeight = m_mapSize.height * m_tileSize.height;
    // The file measures y downwards to the object's top edge. In a map 320 high with no offset and
    // scale 1, an object at y = 64 with height 32 gets 320 - 64 - 32 = 224.
    object["y"] = Value((mapHeight - static_cast<float>(y) - offset.y - static_cast<float>(height)) / scale);
    object["width"] = Value(static_cast<float>(attribute(attributes, "width").asInt()) / scale);
    object["height"] = Value(static_cast<float>(height) / scale);
    object["rotation"] = Value(attribute(attributes, "rotation").asDouble());
    // The object must be the group's last entry from here on, because properties and points that
    // follow are added to that entry.
    group->getObjects().push_back(Value(std::move(object)));
    m_parentElement = kTMXPropertyObject;
}

void TMXMapInfo::startProperty(const ValueMap& attributes)
{
    const std::string name = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    // The last parent element opened decides who owns the property. Maps, layers and object groups
    // keep the first value of a repeated name, since emplace does not overwrite; objects and tiles
    // take the last. With no parent the property is dropped.
    switch (m_parentElement) {
    case kTMXPropertyMap:
        m_properties.emplace(name, value);
        break;
    case kTMXPropertyLayer:
        if (!m_layers.empty())
            m_layers.back()->getProperties().emplace(name, value);
        break;
    case kTMXPropertyObjectGroup:
        if (!m_objectGroups.empty())
            m_objectGroups.back()->getProperties().emplace(name, value);
        break;
    case kTMXPropertyObject: {
        ValueVector* objects = m_objectGroups.empty() ? nullptr : &m_objectGroups.back()->getObjects();
        if (!objects || objects->empty() || objects->back().getType() != Value::Type::MAP) {
            skipped(kSkipPropertyWithoutOwner, "a \"property\" without its object");
            break;
        }
        // Custom properties share one map with the object's own attributes, so a property named
        // "x" replaces the position.
        objects->back().asValueMap()[name] = value;
        break;
    }
    case kTMXPropertyTile: {
        Value& tile = m_tileProperties[m_parentGID];
        // The lookup above creates a null entry when the tile has none, and a null value has to
        // become a map before it can take a name.
        if (tile.getType() != Value::Type::MAP)
            tile = Value(ValueMap());
        tile.asValueMap()[name] = value;
        break;
    }
    default:
        break;
    }
}

// Splits "x,y x,y" text into points and stores them in the last object under the given key. With
// the offset (5, 10), "0,0 32,16" gives (5, 10) and (37, 26). Unlike the object's own position,
// the points are neither scaled nor measured from the map's bottom edge.
void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key)
{
    ValueVector* objects = m_objectGroups.empty() ? nullptr : &m_objectGroups.back()->getObjects();
    if (!objects || objects->empty() || objects->back().getType() != Value::Type::MAP) {
        skipped(kSkipPointsBeforeObject, "\"polygon\" or \"polyline\" before any \"object\"");
        return;
    }
    const std::string text = attribute(attributes, "points").asString();
    if (text.empty())
        return;
    const Vec2& offset = m_objectGroups.back()->getPositionOffset();
    const int offsetX = toInt(offset.x);
    const int offsetY = toInt(offset.y);
    ValueVector points;
    points.reserve(10);
    size_t start = 0;
    // The bound includes the text's size, so a trailing space yields one more, empty piece. Such a
    // piece, like one between two spaces, becomes a point with neither x nor y.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        ValueMap point;
        const size_t comma = piece.find(',');
        // Without a comma the whole piece is x and the point has no y; ",5" gives only y. Text
        // after a second comma is ignored, and strtol stops at the first character that is not a
        // digit, so "12.75" counts as 12.
        const std::string first = piece.substr(0, comma);
        if (!first.empty())
            point["x"] = Value(clampedSum(std::strtol(first.c_str(), nullptr, 10), offsetX));
        if (comma != std::string::npos) {
            const size_t secondEnd = piece.find(',', comma + 1);
            const std::string second = piece.substr(comma + 1, secondEnd == std::string::npos ? std::string::npos
                                                                                               : secondEnd - comma - 1);
            if (!second.empty())
                point["y"] = Value(clampedSum(std::strtol(second.c_str(), nullptr, 10), offsetY));
        }
        points.push_back(Value(std::move(point)));
        start = end + 1;
    }
    objects->back().asValueMap()[key] = Value(points);
}

// ---- Section: element ends and text

void TMXMapInfo::endElement(void* /*ctx*/, const char* name)
{
    if (!name || m_refused)
        return;
    const std::string element = name;
    if (element == "data") {
        // Kept in locals because the member is cleared before decoding starts, which closes the
        // data for any "tile" that follows.
        const int bits = m_dataAttribs;
        TMXLayerInfo* layer = m_dataLayer;
        m_dataAttribs = 0;
        // A layer that began inside the data has its own: this data no longer has a place.
        const bool stillLast = layer && !m_layers.empty() && m_layers.back() == layer;
        if (bits & kTMXLayerAttribBase64) {
            if (stillLast)
                endBase64Data(layer, bits);
        } else if (bits & kTMXLayerAttribCSV) {
            if (stillLast)
                endCsvData(layer);
        } else if (bits & kTMXLayerAttribNone) {
            m_xmlTileIndex = 0;
        }
        m_storingCharacters = false;
        m_dataLayer = nullptr;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // A property arriving after this, before another parent opens, has no owner and is
        // ignored.
        m_parentElement = kTMXPropertyNone;
    } else if (element == "tileset") {
        // The reference's first GID applies only up to here; the next inline tileset reads its own
        // attribute again.
        m_recordFirstGID = true;
        if (m_external && m_external->recording)
            m_external->recording->endedTileset = true;
    }
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* ch, size_t len)
{
    // A parser may deliver one text in several pieces, so they are joined here and decoded only
    // when the element ends.
    if (m_storingCharacters && ch)
        m_currentString.append(ch, len);
}

// Decodes the collected text, inflates it if it was compressed, and passes the bytes to
// storeTiles, which copies them; both buffers are freed here. On failure the layer keeps the GID
// array it had, which is null if no earlier data filled it.
void TMXMapInfo::endBase64Data(TMXLayerInfo* layer, int bits)
{
    m_storingCharacters = false;
    // The decoder takes the length as a 32-bit number, so a longer text would be cut by the cast
    // below.
    if (m_currentString.size() > 0xFFFFFFFFu) {
        log("TMXMapInfo: the Base64 data of layer \"%s\" is too long", layer->m_name.c_str());
        return;
    }
    unsigned char* decoded = nullptr;
    const int32_t decodedLength = base64DecodeAlloc(reinterpret_cast<const unsigned char*>(m_currentString.data()),
                                                    static_cast<uint32_t>(m_currentString.size()), &decoded);
    if (!decoded) {
        // The collected text stays, as a record of what failed.
        log("TMXMapInfo: the Base64 data of layer \"%s\" does not decode", layer->m_name.c_str());
        return;
    }
    if (bits & (kTMXLayerAttribGzip | kTMXLayerAttribZlib)) {
        uint32_t count = 0;
        TMXLayerInfo::cellCount(layer->m_layerSize, &count);
        // More than the layer's own bytes is no tile data: the inflater stops there.
        const int64_t limit = static_cast<int64_t>(count) * 4;
        // A layer of 100 × 100 cells allows 40000 bytes, used both as the size hint and as the
        // limit. A layer without cells has a limit of 0, skips the inflater and ends in the log
        // line below.
        unsigned char* inflated = nullptr;
        const int64_t inflatedLength =
            limit > 0 ? ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, limit, limit) : 0;
        MemoryPool::free(decoded);
        if (!inflated) {
            log("TMXMapInfo: the compressed data of layer \"%s\" does not inflate within its %lld bytes",
                layer->m_name.c_str(), static_cast<long long>(limit));
            return;
        }
        // The division drops an incomplete last GID: 10 bytes count as 2.
        storeTiles(layer, inflated, static_cast<size_t>(inflatedLength) / 4);
        MemoryPool::free(inflated);
    } else {
        storeTiles(layer, decoded, static_cast<size_t>(decodedLength) / 4);
        MemoryPool::free(decoded);
    }
    m_currentString.clear();
}

// Reads the text line by line and each line comma by comma, keeping at most as many GIDs as the
// layer has cells.
void TMXMapInfo::endCsvData(TMXLayerInfo* layer)
{
    m_storingCharacters = false;
    uint32_t count = 0;
    TMXLayerInfo::cellCount(layer->m_layerSize, &count);
    std::vector<uint32_t> gids;
    gids.reserve(count);
    size_t tokens = 0;
    const char* text = m_currentString.c_str();
    const char* const end = text + m_currentString.size();
    const char* line = text;
    while (line < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!lineEnd)
            lineEnd = end;
        const char* token = line;
        // A line such as "1,2,3," yields three tokens, as the rest after its last comma is blank.
        // A carriage return before the newline is blank as well.
        while (token < lineEnd) {
            const char* comma = static_cast<const char*>(std::memchr(token, ',', static_cast<size_t>(lineEnd - token)));
            const char* tokenEnd = comma ? comma : lineEnd;
            // The last piece of a line counts only when it holds more than blanks (a trailing comma, indentation).
            const bool blank =
                std::all_of(token, tokenEnd, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
            // A token followed by a comma counts even when it is empty and then reads as 0, so
            // "1,,2" gives 1, 0, 2 and the later cells keep their places.
            if (comma || !blank) {
                // Tokens are counted beyond the layer's size as well, so that the log line can
                // give the real number. They are read as unsigned because flip bits use the top of
                // the word: 2147483649 is tile 1 flipped horizontally.
                if (tokens++ < count)
                    gids.push_back(
                        static_cast<uint32_t>(std::strtoul(std::string(token, tokenEnd).c_str(), nullptr, 10)));
            }
            if (!comma)
                break;
            token = comma + 1;
        }
        // When the last line has no newline this steps past the end, and the loop stops.
        line = lineEnd + 1;
    }
    if (tokens != count)
        log("TMXMapInfo: layer \"%s\" has %zu CSV tiles for %u cells", layer->m_name.c_str(), tokens, count);
    storeTiles(layer, gids.data(), gids.size());
    m_currentString.clear();
}

// Fills a new array from little-endian bytes and hands it to the layer. bytes must hold at least
// wordCount × 4 bytes and stays with the caller.
void TMXMapInfo::storeTiles(TMXLayerInfo* layer, const unsigned char* bytes, size_t wordCount)
{
    uint32_t count = 0;
    uint32_t* tiles = newTiles(layer, &count);
    if (wordCount != count)
        log("TMXMapInfo: layer \"%s\" has %zu tiles for %u cells", layer->m_name.c_str(), wordCount, count);
    if (tiles) {
        // Short data leaves zeros (no tile) behind it; the excess is dropped.
        const size_t n = std::min<size_t>(wordCount, count);
        for (size_t i = 0; i < n; ++i) {
            // Putting each GID together byte by byte works for any alignment and host byte order.
            // The bytes 05 00 00 80 give 0x80000005, tile 5 flipped horizontally.
            const unsigned char* word = bytes + i * 4;
            tiles[i] = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                       static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
        }
    }
    // Reached with null too, when the layer has no cells or memory ran out; the layer then gives
    // up its earlier array and has none.
    layer->adoptTiles(tiles);
}

// The counterpart for GIDs already parsed into numbers, which can be copied as they are. Cells
// beyond gidCount stay 0.
void TMXMapInfo::storeTiles(TMXLayerInfo* layer, const uint32_t* gids, size_t gidCount)
{
    uint32_t count = 0;
    uint32_t* tiles = newTiles(layer, &count);
    // The count is tested because an empty vector may hand over a null pointer, which memcpy must
    // not get.
    if (tiles && gidCount)
        std::memcpy(tiles, gids, std::min<size_t>(gidCount, count) * sizeof(uint32_t));
    layer->adoptTiles(tiles);
}

} // namespace gx
