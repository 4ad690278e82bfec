#pragma once
// gx::StudioLoader: turns binary studio scene files (".gsb") into node trees, one reader per entry kind.

#include <cstddef>
#include <functional>
#include <string>

namespace studio::schema {
struct SceneObject;
}

namespace studio::timeline {
class ActionTimeline;
}

namespace gx {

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
    /** Called with each node of a tree but the root, after its subtree is complete and it was attached. */
    using NodeLoadCallback = std::function<void(Ref*)>;

    /** The shared loader, made on first use. */
    static StudioLoader* getInstance();
    /** Deletes the shared loader, if any, and the timeline cache with it. */
    static void destroyInstance();

    /** A loader of its own; it registers the reader names with the object factory. */
    StudioLoader();
    virtual ~StudioLoader();

    /** Prepares the loader; nothing to do for binary files. */
    virtual void init();

    /** ".gsb" loads through the binary road; any other extension (compared exactly) gives null, and so does a
     *  file that is being loaded already (a per-node callback loading it again). */
    Node* createNode(const std::string& filename);
    /** The same with a per-node callback; only ".gsb" is accepted. */
    Node* createNode(const std::string& filename, const NodeLoadCallback& callback);
    /** The binary road whatever the extension. */
    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    /** createNode, then the root takes the visible size and is laid out. */
    Node* createNodeWithVisibleSize(const std::string& filename);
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

    void setRecordJsonPath(bool record) { m_recordJsonPath = record; }
    bool isRecordJsonPath() const { return m_recordJsonPath; }
    void setJsonPath(const std::string& jsonPath) { m_jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return m_jsonPath; }
    /** The reader build identifier; no file's version is compared with it. */
    const std::string& getBuildId() const { return m_buildId; }

private:
    Node* loadFile(const std::string& filename, const NodeLoadCallback& callback);
    Node* loadBuffer(const unsigned char* bytes, size_t size, const NodeLoadCallback& callback, unsigned depth);
    Node* walk(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback, unsigned depth);
    Node* nestedScene(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback, unsigned depth);
    Node* audioNode(const studio::schema::SceneObject* tree);

    bool m_recordJsonPath = true;
    std::string m_jsonPath;
    std::string m_buildId = "2.1.0.0";
};

} // namespace gx

namespace studio::detail {
/** Benchmarks only: load without verifying buffers, to measure what verification costs. */
void setSceneVerificationForBenchmark(bool enabled);
} // namespace studio::detail
