#pragma once
// gx::StudioLoader: turns binary studio scene files (".gsb") into node trees, one reader per entry kind.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace studio::schema {
struct SceneObject;
}

namespace studio::timeline {
class ActionTimeline;
}

namespace gx {

class Component;
class Data;
class Node;
class Ref;

namespace ui {
class Widget;
}

/**
 * Loads scene files. Each entry's reader is found in the object factory by its class name + "Reader"; loading
 * reports failure only by returning no node (for the file, or for an entry and its subtree). Main thread only.
 * Every buffer is verified before anything in it is read.
 */
class StudioLoader
{
public:
    /** Nodes one load may build, those of the files it nests included: a 2048-point screen in 16-point cells.
     *  A binary file whose entries (counted at every reference) do not fit is refused before anything is built. */
    static constexpr std::size_t kMaxNodesPerLoad = 16384;
    /** Bytes of nested scene files one load may read over all its references (a file named twice counts twice). */
    static constexpr std::size_t kMaxNestedBytesPerLoad = std::size_t{16} << 20;
    /** Bytes one load's entries may build, each entry's taken before it builds: a text's bitmap in points (see
     *  kMaxWeighedContentScale), 96 a letter it shapes or a glyph or tile quad, 4 a tile map cell, a particle
     *  system's particles, and kBuildBytesPerNode for each node they make. Quads and bitmaps are kept once more in
     *  GL, and a node holds more than its share: about 64 MB in all at content scale 1, text bitmaps taking the
     *  scale's square times their weight. The entry that does not fit and every entry after it are left out (a
     *  plain node, or the widget without its text), logged once the load ends. */
    static constexpr std::size_t kMaxBuildBytesPerLoad = std::size_t{16} << 20;
    /** A text's bitmap weighs its pixels divided by the square of the content scale, so a screen weighs the same
     *  on every device; the scale counts between 1 and this, the largest a device has, so a scale set higher makes
     *  no more of a file. */
    static constexpr float kMaxWeighedContentScale = 3.0f;
    /** What each node an entry makes counts toward kMaxBuildBytesPerLoad (the map and its layers, a particle system,
     *  a text's sprite or letter batch), as kMaxNodesPerLoad allows a node. */
    static constexpr std::size_t kBuildBytesPerNode = 4096;

    /** Called with each node of a tree but the root, after its subtree is complete and it was attached. */
    using NodeLoadCallback = std::function<void(Ref*)>;

    /** The shared loader, made on first use. */
    static StudioLoader* getInstance();
    /** Deletes the shared loader, if any, and the timeline cache with it. */
    static void destroyInstance();

    /** A loader of its own; it registers the reader names with the object factory. */
    StudioLoader();
    virtual ~StudioLoader();

    /** Fills the loader tables of the JSON road; until then JSON files give no node. */
    virtual void init();

    /** ".gsb" loads through the binary road, ".json" and ".ExportJson" through the JSON road; any other extension
     *  (compared exactly) gives null, and so does a file that is being loaded already (a per-node callback loading
     *  it again). */
    Node* createNode(const std::string& filename);
    /** The same with a per-node callback; only ".gsb" is accepted. */
    Node* createNode(const std::string& filename, const NodeLoadCallback& callback);
    /** The binary road whatever the extension. */
    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    /** createNode, then the root takes the visible size and is laid out. */
    Node* createNodeWithVisibleSize(const std::string& filename);
    /** Converts a project XML file in memory (switching the converter into simulator mode for good) and loads the
     *  result: nested project nodes load their project files the same way. Null, with a log line, when the file
     *  cannot be converted. */
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    /** A scene buffer already in memory; null when it is empty or not a valid scene file. */
    Node* createNodeFromBuffer(const Data& data, const NodeLoadCallback& callback);
    Node* createNodeFromBuffer(const unsigned char* bytes, size_t size, const NodeLoadCallback& callback);
    /**
     * The tree walk from one entry of a verified buffer; null for a null entry. A "ProjectNode" entry loads its
     * nested scene file (a file already being loaded, as in a scene that includes itself, counts as missing) and
     * runs the file's timeline paused on frame 0; a "SimpleAudio" entry gives a node with an audio component.
     */
    Node* createNodeFromTree(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback);
    Node* createNodeFromTree(const studio::schema::SceneObject* tree);

    /** A new copy of the file's timeline action from the timeline cache: "gsb" from the binary file, "json" or
     *  "ExportJson" from the JSON action file; null for any other extension (compared exactly) or a bad file. */
    static studio::timeline::ActionTimeline* createTimeline(const std::string& filename);
    /** The same from a scene file already in memory, cached under the file name on first use; the JSON forms read
     *  the bytes as text. */
    static studio::timeline::ActionTimeline* createTimeline(const Data& data, const std::string& filename);

    /** Binds a widget event to the handler's callback of that name ("Click", "Touch" or "Event"); false when the
     *  name is empty, the handler offers none, or the type is unknown. */
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    // ---- The JSON road. Reads log bad input and give no node for the file or the element.
    /** Takes the file's folder as the JSON path (and the UI reader's file path) when recording, then loads it. */
    Node* createNodeFromJson(const std::string& filename);
    /** Loads the file's tree, then caches its timeline under the file name. */
    Node* loadNodeWithFile(const std::string& filename);
    /** The tree of a JSON scene text: its sheets are loaded, then "nodeTree" is built. */
    Node* loadNodeWithContent(const std::string& content);
    /** True for the widget class names the JSON road builds through the older widget property reader. */
    bool isWidgetClassName(const std::string& name) const;
    /** True when the object factory makes a widget under the name. */
    bool isCustomWidgetClassName(const std::string& name) const;
    /** "gxVersion" of the JSON file read last. */
    const std::string& getStudioVersion() const { return m_studioVersion; }

    void setRecordJsonPath(bool record) { m_recordJsonPath = record; }
    bool isRecordJsonPath() const { return m_recordJsonPath; }
    void setJsonPath(const std::string& jsonPath) { m_jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return m_jsonPath; }
    /** The reader build identifier; no file's version is compared with it. */
    const std::string& getBuildId() const { return m_buildId; }

private:
    // Scripts run inside a load (per-node functions, script-defined widget readers) and may destroy the shared
    // loader there: it is then deleted when its outermost load returns.
    struct LoadScope
    {
        explicit LoadScope(StudioLoader* loader) : loader(loader) { ++loader->m_loadsRunning; }
        ~LoadScope()
        {
            if (--loader->m_loadsRunning == 0 && loader->m_deleteWhenIdle)
                delete loader;
        }
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
        StudioLoader* loader;
    };

    Node* loadFile(const std::string& filename, const NodeLoadCallback& callback);
    // simulator: the tree came from a project file; nested project nodes name project files, audio components
    // keep their stored names, custom class names are ignored.
    // name: the file, for log lines.
    Node* loadBuffer(const unsigned char* bytes, size_t size, const std::string& name,
                     const NodeLoadCallback& callback, unsigned depth, bool simulator = false);
    Node* loadProject(const std::string& filename, unsigned depth,
                      studio::timeline::ActionTimeline** timeline = nullptr);
    Node* walk(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback, unsigned depth,
               bool simulator = false);
    Node* nestedScene(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback, unsigned depth,
                      bool simulator);
    Node* audioNode(const studio::schema::SceneObject* tree, bool simulator);

    // Loads running on this loader; destroyInstance during one (from a script the load runs) defers the delete.
    unsigned m_loadsRunning = 0;
    bool m_deleteWhenIdle = false;
    bool m_recordJsonPath = true;
    std::string m_jsonPath;
    // Depth of the entry being loaded, and of the entry whose nested file is being read.
    unsigned m_jsonEntryDepth = 0;
    unsigned m_jsonOuterDepth = 0;
    std::string m_buildId = "2.1.0.0";

    /** Page views take layouts as pages, list views take widgets as items, other parents any child. */
    static void attachChild(Node* parent, Node* child);

    // The JSON road (studio_loader_json.cpp).
    using JsonNodeLoader = Node* (StudioLoader::*)(const rapidjson::Value& options);
    using JsonComponentLoader = Component* (StudioLoader::*)(const rapidjson::Value& options);

    Node* loadJsonNode(const rapidjson::Value& object, unsigned level);
    void attachJsonChild(Node* parent, Node* child) const;
    static void applySkews(Node* node, const rapidjson::Value& options);
    void applyJsonNodeProperties(Node* node, const rapidjson::Value& options) const;
    Component* loadJsonComponent(const rapidjson::Value& object);
    Component* loadJsonComAudio(const rapidjson::Value& object);
    Node* loadJsonSimpleNode(const rapidjson::Value& options);
    Node* loadJsonSubGraph(const rapidjson::Value& options);
    Node* loadJsonSprite(const rapidjson::Value& options);
    Node* loadJsonParticle(const rapidjson::Value& options);
    Node* loadJsonTileMap(const rapidjson::Value& options);
    Node* loadJsonWidget(const rapidjson::Value& options);

    std::unordered_map<std::string, JsonNodeLoader> m_jsonNodeLoaders;
    std::unordered_map<std::string, JsonComponentLoader> m_jsonComponentLoaders;
    std::string m_studioVersion;
};

} // namespace gx

namespace studio::detail {
/** Benchmarks only: load without verifying buffers, to measure what verification costs. */
void setSceneVerificationForBenchmark(bool enabled);
} // namespace studio::detail
