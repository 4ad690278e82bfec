#pragma once
// studio::SceneReader: loads the older studio scene files (JSON or binary studio data) into node trees of game
// objects with their components, and hands the scenes' triggers to the trigger manager.

#include <rapidjson/fwd.h>

#include <functional>
#include <string>

namespace gx {
class Component;
class Node;
class Ref;
} // namespace gx

namespace studio {

class ComRender;
struct ComponentSerialData;
class BinaryDocument;
struct BinaryNode;

/**
 * One shared reader. Each game object of a file becomes a node; its components are made by class name through the
 * object factory and used only when they are components. Trees deeper than kMaxDepth are cut off (logged). A
 * binary root needs 16 children and a game object 14 (their fixed positions): shorter ones are malformed, logged
 * and left out, and no position past a node's last child is read. Main thread only.
 */
class SceneReader
{
public:
    /** How a game object holding a render component gets its node. */
    enum class AttachComponentType
    {
        /** A new plain node, with the render component attached like any other. */
        EMPTY_NODE = 0,
        /** The render component's node becomes the game object's node. */
        RENDER_NODE = 1,
    };

    /** Told of every component entry read: the component (null when none resulted) and the record it read. */
    using ComponentLoadCallback = std::function<void(gx::Ref*, void*)>;

    static constexpr int kMaxDepth = 256;

    /** The shared reader, made on first call. */
    static SceneReader* getInstance();
    /** Deletes the reader, the trigger manager and the simple audio engine; the next getInstance starts anew. */
    static void destroyInstance();
    static const char* sceneReaderVersion() { return "1.0.0.0"; }

    /**
     * The scene's root node (autoreleased), or null. The extension, lowered, picks the road: ".json" or ".gsb"; any
     * other is refused with "read file [name] error!". The file's triggers are parsed after its tree. The reader
     * holds the root until the next load or its end.
     */
    gx::Node* createNodeWithSceneFile(const std::string& fileName,
                                      AttachComponentType attachType = AttachComponentType::EMPTY_NODE);
    /** The first node of the tag in the scene read last, depth first (a node before its descendants). */
    gx::Node* getNodeByTag(int tag);
    /** The stored attach type; loads do not change it. */
    AttachComponentType getAttachComponentType() const { return m_attachComponentType; }
    void setTarget(const ComponentLoadCallback& callback) { m_callback = callback; }

private:
    SceneReader();
    /** Cuts off the scripts' handles on the reader, which is not reference counted. */
    virtual ~SceneReader();
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    gx::Node* readJson(const std::string& fileName, AttachComponentType attachType);
    gx::Node* readBinary(const std::string& fileName, AttachComponentType attachType);
    gx::Node* createObject(const rapidjson::Value& object, gx::Node* parent, AttachComponentType attachType,
                           int depth);
    gx::Node* createObject(const BinaryDocument& loader, const BinaryNode& object, gx::Node* parent,
                           AttachComponentType attachType, int depth);
    /** The components of one game object, read in order: the others, and its render component apart. */
    struct Components;
    void readComponents(const rapidjson::Value& object, Components& out);
    void readComponents(const BinaryDocument& loader, const BinaryNode* list, Components& out);
    /** Makes the class's component from the record and keeps it when it serializes; the callback is told of it
     *  with toldRecord. */
    void readComponent(const char* className, ComponentSerialData& record, void* toldRecord, Components& out);
    /** The game object's node below a parent, chosen by the attach type and added to the parent. */
    static gx::Node* objectNode(gx::Node* parent, Components& found, AttachComponentType attachType);
    void applyNodeProperties(gx::Node* node, const rapidjson::Value& object);
    void applyNodeProperties(gx::Node* node, const BinaryDocument& loader, const BinaryNode& object);
    static gx::Node* findNodeByTag(gx::Node* parent, int tag);

    ComponentLoadCallback m_callback;
    gx::Node* m_node = nullptr;
    AttachComponentType m_attachComponentType = AttachComponentType::EMPTY_NODE;
};

/** The factory type of a component class name in scene files ("GXSprite" is "ComRender"); "" for others. */
std::string mapComponentClassName(const std::string& className);
/** The factory's object of the mapped type when it is a component, else null. */
gx::Component* createSceneComponent(const std::string& className);

} // namespace studio
