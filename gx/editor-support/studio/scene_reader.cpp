/*
 * Loads a scene file, JSON or binary, into a tree of nodes and then hands the same document to the
 * trigger manager. createNodeWithSceneFile picks the format by extension; each format has its own
 * createObject, which recurses through nested game objects, and its own applyNodeProperties, which
 * fills in one node. The root of the latest load is kept in m_node, where getNodeByTag starts its
 * search. Class names are mapped to component types separately, through the object factory.
 */
#include "gx/editor-support/studio/scene_reader.h"

#include "gx/audio/simple_audio_engine.h"
#include "gx/editor-support/studio/dictionary_helper.h"
#include "gx/editor-support/studio/gx_loader.h"
#include "gx/editor-support/studio/internal/gx_children.h"
#include "gx/editor-support/studio/studio_object_types.h"
#include "gx/editor-support/studio/trigger_mng.h"
#include "gx/files/file_utils.h"
#include "gx/runtime/base/data.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/object_factory.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/utils.h"
#include "gx/scene/component.h"
#include "gx/scene/node.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace studio {

namespace {

SceneReader* s_sharedReader = nullptr;

using detail::GxChildren;
using detail::gxKeyIs;

constexpr int kObjectType = 3;

// Fixed positions among the children of a binary root and of a binary game object.
constexpr int kRootObjects = 11;
constexpr int kRootChildren = 16;
constexpr int kObjectClass = 1;
constexpr int kObjectObjects = 12;
// Like kRootChildren, this is a minimum child count and not a position. Checking it first keeps
// positions 1 and 12 in range.
constexpr int kObjectChildren = 14;

// Bounds the recursion of both createObject overloads. The root counts as depth 0 and its direct
// game objects as depth 1, so the deepest level built is kMaxDepth - 1.
bool tooDeep(int depth)
{
    if (depth < SceneReader::kMaxDepth)
        return false;
    gx::log("SceneReader: game objects nest deeper than %d levels; the deeper ones are left out",
            SceneReader::kMaxDepth);
    return true;
}

} // namespace

// Several scene class names share one component type: both "GXComAudio" and "GXBackgroundAudio"
// become "ComAudio". The comparison is exact, and an empty result means there is no component for
// the name.
std::string mapComponentClassName(const std::string& className)
{
    if (className == "GXSprite" || className == "GXTMXTiledMap" || className == "GXParticleSystemQuad" ||
        className == "GXArmature" || className == "GUIComponent")
        return "ComRender";
    if (className == "GXComAudio" || className == "GXBackgroundAudio")
        return "ComAudio";
    if (className == "GXComController")
        return "ComController";
    if (className == "GXComAttribute")
        return "ComAttribute";
    if (className == "GXScene")
        return "Scene";
    return std::string();
}

// Returns null for an unmapped name without asking the factory, and also when the factory's object
// is not a component.
gx::Component* createSceneComponent(const std::string& className)
{
    const std::string type = mapComponentClassName(className);
    if (type.empty())
        return nullptr;
    // Whatever else the factory returns is not ours to release.
    return dynamic_cast<gx::Component*>(gx::ObjectFactory::getInstance()->createObject(type));
}

SceneReader* SceneReader::getInstance()
{
    if (!s_sharedReader)
        s_sharedReader = new SceneReader();
    return s_sharedReader;
}

// Takes down more than the reader: the dictionary helper, the trigger manager and the audio engine
// end here too, even if no reader was ever made. A later getInstance builds a new reader.
void SceneReader::destroyInstance()
{
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    GxSound::SimpleAudioEngine::end();
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

SceneReader::SceneReader()
{
    registerObjectTypes();
}

SceneReader::~SceneReader()
{
    // Has the script engine manager drop this object, under its type name, before its memory goes
    // away.
    gx::ScriptEngineManager::removePlainObject(this, typeid(SceneReader).name());
}

gx::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachType)
{
    // Cleared first, so after a failed load getNodeByTag returns null and does not search the
    // previous scene.
    m_node = nullptr;
    // A director purge since the last load may have emptied the factory.
    registerObjectTypes();
    const std::string extension = gx::FileUtils::getInstance()->getFileExtension(fileName);
    if (extension == ".json")
        return readJson(fileName, attachType);
    if (extension == ".gsb")
        return readBinary(fileName, attachType);
    gx::log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
}

gx::Node* SceneReader::readJson(const std::string& fileName, AttachComponentType attachType)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
    rapidjson::Document document;
    // The iterative parser does not recurse, so deeply nested text cannot exhaust the call stack
    // here; tooDeep bounds the recursion that follows.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (text.empty() || document.HasParseError()) {
        gx::log("SceneReader: %s is missing or is no JSON scene file", fileName.c_str());
        return nullptr;
    }
    // Null when the root's class is not "GXNode". The triggers are parsed all the same, and the
    // caller receives the null.
    m_node = createObject(document, nullptr, attachType, 0);
    TriggerMng::getInstance()->parse(document);
    return m_node;
}

gx::Node* SceneReader::readBinary(const std::string& fileName, AttachComponentType attachType)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const gx::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    GxLoader loader;
    // The size is tested before the cast, because a negative value would turn into a huge size_t.
    if (data.isNull() || data.getSize() <= 0 ||
        !loader.readGxBinBuff(data.getBytes(), static_cast<size_t>(data.getSize()))) {
        gx::log("SceneReader: %s is missing or is no binary scene file", fileName.c_str());
        return nullptr;
    }
    const stExpGxNode* root = loader.getRootNode();
    const GxChildren children(*root, loader);
    // The game objects are taken by position (11) below, so a root with fewer than 16 children is
    // refused before anything is built.
    if (root->getType(&loader) != kObjectType || children.size() < kRootChildren) {
        gx::log("SceneReader: %s: the root is no object of %d children", fileName.c_str(), kRootChildren);
        return nullptr;
    }

    // Unlike the JSON root, this one is built here without a class name check; its game objects
    // start at depth 1, which matches the depth count of the JSON path.
    m_node = gx::Node::create();
    applyNodeProperties(m_node, loader, *root);
    for (const stExpGxNode& object : GxChildren(children[kRootObjects], loader))
        createObject(loader, object, m_node, attachType, 1);
    TriggerMng::getInstance()->parse(&loader, root);
    return m_node;
}

// Builds one node and, through recursion, everything under its "gameobjects". An object of another
// class gives null and takes its whole subtree with it, while its siblings are still built.
gx::Node* SceneReader::createObject(const rapidjson::Value& object, gx::Node* parent,
                                    AttachComponentType attachType, int depth)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* className = json->getStringValue(object, "classname");
    // The depth test stands last, so its message is logged only for objects that would otherwise
    // have been built.
    if (!className || std::strcmp(className, "GXNode") != 0 || tooDeep(depth))
        return nullptr;

    gx::Node* node = gx::Node::create();
    // Only the root arrives without a parent. Nested nodes are attached here, which is why the
    // loop below can ignore the returned pointer.
    if (parent)
        parent->addChild(node);
    applyNodeProperties(node, object);

    const int objects = json->getArrayCount(object, "gameobjects");
    for (int i = 0; i < objects; ++i) {
        // A null entry ends the loop, so entries after it are not built.
        const rapidjson::Value& child = json->getSubDictionary(object, "gameobjects", i);
        if (child.IsNull())
            break;
        createObject(child, node, attachType, depth + 1);
    }

    // Without a "CanvasSize" entry the node keeps the content size it already has.
    const rapidjson::Value& canvas = json->getSubDictionary(object, "CanvasSize");
    if (!canvas.IsNull())
        node->setContentSize(gx::Size(static_cast<float>(json->getIntValue(canvas, "_width")),
                                      static_cast<float>(json->getIntValue(canvas, "_height"))));
    return node;
}

// Binary counterpart of the JSON overload. The parent must not be null, since the node is attached
// without a test; readBinary passes the scene root for the first level.
gx::Node* SceneReader::createObject(const GxLoader& loader, const stExpGxNode& object, gx::Node* parent,
                                    AttachComponentType attachType, int depth)
{
    const GxChildren children(object, loader);
    // Class and nested objects are found by position, so an object that is too short is skipped
    // before either is touched. The caller's loop goes on with the next one.
    if (children.size() < kObjectChildren) {
        gx::log("SceneReader: a game object holds %d children, %d needed; it is left out", children.size(),
                kObjectChildren);
        return nullptr;
    }
    if (std::strcmp(children[kObjectClass].getValueText(&loader), "GXNode") != 0 || tooDeep(depth))
        return nullptr;

    gx::Node* node = gx::Node::create();
    parent->addChild(node);
    applyNodeProperties(node, loader, object);
    for (const stExpGxNode& child : GxChildren(children[kObjectObjects], loader))
        createObject(loader, child, node, attachType, depth + 1);
    return node;
}

void SceneReader::applyNodeProperties(gx::Node* node, const rapidjson::Value& object)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    node->setPosition(json->getFloatValue(object, "x"), json->getFloatValue(object, "y"));
    // The third argument stands in for a missing key: a node is visible, has tag -1 and scale 1
    // unless the file says otherwise.
    node->setVisible(json->getIntValue(object, "visible", 1) != 0);
    node->setTag(json->getIntValue(object, "objecttag", -1));
    node->setLocalZOrder(json->getIntValue(object, "zorder"));
    node->setScaleX(json->getFloatValue(object, "scalex", 1.0f));
    node->setScaleY(json->getFloatValue(object, "scaley", 1.0f));
    node->setRotation(json->getFloatValue(object, "rotation"));
    const char* name = json->getStringValue(object, "name");
    // A missing name becomes an empty one, so no null pointer reaches setName.
    node->setName(name ? name : "");
}

// Walks the children in file order and matches them by key, not by position. A key that is absent
// leaves the node's own value alone, an unknown key is ignored, and of two equal keys the later
// one wins.
void SceneReader::applyNodeProperties(gx::Node* node, const GxLoader& loader, const stExpGxNode& object)
{
    for (const stExpGxNode& child : GxChildren(object, loader)) {
        const char* key = child.getName(&loader);
        const char* text = child.getValueText(&loader);
        if (std::strcmp(key, "x") == 0)
            node->setPositionX(static_cast<float>(gx::utils::atof(text)));
        else if (std::strcmp(key, "y") == 0)
            node->setPositionY(static_cast<float>(gx::utils::atof(text)));
        else if (std::strcmp(key, "visible") == 0)
            node->setVisible(std::atoi(text) != 0);
        else if (std::strcmp(key, "objecttag") == 0)
            node->setTag(std::atoi(text));
        else if (std::strcmp(key, "zorder") == 0)
            node->setLocalZOrder(std::atoi(text));
        else if (std::strcmp(key, "scalex") == 0)
            node->setScaleX(static_cast<float>(gx::utils::atof(text)));
        else if (std::strcmp(key, "scaley") == 0)
            node->setScaleY(static_cast<float>(std::atof(text)));
        else if (std::strcmp(key, "rotation") == 0)
            node->setRotation(static_cast<float>(gx::utils::atof(text)));
        else if (std::strcmp(key, "name") == 0)
            node->setName(text);
    }
}

// Tests the root itself before its descendants. JSON nodes without an "objecttag" carry -1, so
// asking for -1 finds the first such node.
gx::Node* SceneReader::getNodeByTag(int tag)
{
    if (!m_node)
        return nullptr;
    if (m_node->getTag() == tag)
        return m_node;
    return findNodeByTag(m_node, tag);
}

// Depth-first: a child's whole subtree is searched before its next sibling. If the first child
// holds a grandchild with tag 5 and the second child has tag 5 itself, the grandchild is returned.
gx::Node* SceneReader::findNodeByTag(gx::Node* parent, int tag)
{
    for (gx::Node* child : parent->getChildren()) {
        if (child->getTag() == tag)
            return child;
        if (gx::Node* found = findNodeByTag(child, tag))
            return found;
    }
    return nullptr;
}

} // namespace studio
