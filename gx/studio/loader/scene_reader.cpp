/*
 * Turns a scene file, JSON or binary, into a tree of nodes with components.
 * createNodeWithSceneFile drops the previous root, lets the extension choose the road, and keeps a
 * reference to the new root for getNodeByTag to search. Both roads take a game object below the
 * root through the same steps: read its components, choose its node, set the properties, attach
 * the components, descend into its children. The render component is kept apart because it may
 * supply the node itself. The formats share readComponent and objectNode, and triggers are parsed
 * once the tree stands.
 */
#include "gx/studio/loader/scene_reader.h"

#include "gx/audio/simple/simple_audio_engine.h"
#include "gx/studio/loader/com_render.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/legacy_scene/trigger_mng.h"
#include "gx/files/file_utils.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/utils.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/component.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace studio {

namespace {

SceneReader* s_sharedReader = nullptr;

using detail::BinaryChildren;
using detail::gxKeyIs;

constexpr int kObjectType = 3;

// Fixed positions among the children of a binary root and of a binary game object.
constexpr int kRootObjects = 11;
constexpr int kRootComponents = 15;
// One more than the highest root position read: with 16 children, positions 0 to 15 exist, so both
// 11 and 15 can be indexed.
constexpr int kRootChildren = 16;
constexpr int kObjectClass = 1;
constexpr int kObjectObjects = 12;
constexpr int kObjectComponents = 13;
// Again the highest position plus one, 13 + 1. An object of 13 children ends at position 12 and
// would have no child where the components belong.
constexpr int kObjectChildren = 14;
constexpr int kEntryClass = 1;

// The component list at the position, when the child there is keyed "components".
const BinaryNode* componentList(const BinaryChildren& children, const BinaryDocument& loader, int position)
{
    const BinaryNode* list = children.at(position);
    // A child under another key counts as no list. readComponents takes null as "no components",
    // so the object itself is still built.
    return list && gxKeyIs(*list, loader, "components") ? list : nullptr;
}

// The root is depth 0, so depths 0 to 255 pass and 256 is the first refused. This bounds the
// recursion of createObject, and with it that of findNodeByTag over the loaded tree.
bool tooDeep(int depth)
{
    if (depth < SceneReader::kMaxDepth)
        return false;
    gx::log("SceneReader: game objects nest deeper than %d levels; the deeper ones are left out",
            SceneReader::kMaxDepth);
    return true;
}

} // namespace

// Held while the game object is built, so nothing the callback does can free them.
struct SceneReader::Components
{
    gx::Vector<gx::Component*> others;
    // Holds at most one entry, since take empties it before adding; objectNode therefore looks at
    // index 0 alone.
    gx::Vector<ComRender*> render;

    void take(gx::Component* component)
    {
        // If a "GXSprite" entry and then a "GXArmature" entry both serialize, the object ends with
        // the second as its render component. The callback is still told of both.
        if (auto* display = dynamic_cast<ComRender*>(component)) {
            // A later render component replaces an earlier one.
            render.clear();
            render.pushBack(display);
        } else {
            others.pushBack(component);
        }
    }
    // Each caller sets the node's properties first, so components join a node that already has its
    // position, tag and name.
    void attachTo(gx::Node* node) const
    {
        // A node keeps its components by name: of two with one name, the first added stays.
        for (gx::Component* component : others)
            node->addComponent(component);
    }
};

std::string mapComponentClassName(const std::string& className)
{
    // Names are compared exactly, case included. An unlisted one falls through to the empty
    // string, which makes createSceneComponent return null without asking the factory.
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

void SceneReader::destroyInstance()
{
    // The helpers and the audio engine are ended even if no reader was made, and deleting a null
    // reader does nothing. Pointers from an earlier getInstance are invalid afterwards.
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    gx::simple_audio::SimpleAudioEngine::end();
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

SceneReader::SceneReader()
{
    registerObjectTypes();
}

SceneReader::~SceneReader()
{
    // Gives up the reader's own reference to the last root; a scene still running elsewhere keeps
    // its nodes through its own references.
    gx::detail::releaseAndClear(m_node);
    gx::ScriptEngineManager::removePlainObject(this, typeid(SceneReader).name());
}

gx::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachType)
{
    // The old root goes before the new file is read, so after a failed load getNodeByTag returns
    // null instead of a node from the earlier scene.
    gx::detail::releaseAndClear(m_node);
    // A director purge since the last load may have emptied the factory.
    registerObjectTypes();
    // The files its components read, and the armatures they build, draw on one budget.
    const detail::SceneLoadBudget budget(fileName);
    const std::string extension = gx::FileUtils::getInstance()->getFileExtension(fileName);
    gx::Node* node = nullptr;
    if (extension == ".json")
        node = readJson(fileName, attachType);
    else if (extension == ".gsb")
        node = readBinary(fileName, attachType);
    else
        gx::log("read file [%s] error!\n", fileName.c_str());
    // Held until the next load: getNodeByTag searches it after its caller may have let it go.
    m_node = node;
    if (m_node)
        m_node->retain();
    return node;
}

gx::Node* SceneReader::readJson(const std::string& fileName, AttachComponentType attachType)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
    rapidjson::Document document;
    // The iterative parser keeps its nesting state on the heap, so deeply nested text cannot
    // exhaust the call stack before the depth limit of createObject applies.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (text.empty() || document.HasParseError()) {
        gx::log("SceneReader: %s is missing or is no JSON scene file", fileName.c_str());
        return nullptr;
    }
    // The null parent marks the root. If its class is not "GXNode" the result is null, yet the
    // triggers are still parsed.
    m_node = createObject(document, nullptr, attachType, 0);
    TriggerMng::getInstance()->parse(document);
    return m_node;
}

gx::Node* SceneReader::readBinary(const std::string& fileName, AttachComponentType attachType)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const gx::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    BinaryDocument loader;
    if (data.isNull() || data.getSize() <= 0 ||
        !loader.readGxBinBuff(data.getBytes(), static_cast<size_t>(data.getSize()))) {
        gx::log("SceneReader: %s is missing or is no binary scene file", fileName.c_str());
        return nullptr;
    }
    const BinaryNode* root = loader.getRootNode();
    const BinaryChildren children(*root, loader);
    // Has to precede the indexing of positions 11 and 15 below, which has no check of its own.
    if (root->getType(&loader) != kObjectType || children.size() < kRootChildren) {
        gx::log("SceneReader: %s: the root is no object of %d children", fileName.c_str(), kRootChildren);
        return nullptr;
    }

    // The root is built here and not by createObject because its lists sit at other positions: 11
    // and 15, against 12 and 13 in a game object.
    m_node = gx::Node::create();
    Components found;
    readComponents(loader, componentList(children, loader, kRootComponents), found);
    // The root's render component is never attached.
    applyNodeProperties(m_node, loader, *root);
    found.attachTo(m_node);
    // Starts at depth 1 since the root is level 0, which makes the depth limit the same as on the
    // JSON road. An object that is left out does not stop its siblings.
    for (const BinaryNode& object : BinaryChildren(children[kRootObjects], loader))
        createObject(loader, object, m_node, attachType, 1);
    TriggerMng::getInstance()->parse(&loader, root);
    return m_node;
}

gx::Node* SceneReader::createObject(const rapidjson::Value& object, gx::Node* parent,
                                    AttachComponentType attachType, int depth)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* className = json->getStringValue(object, "classname");
    // The null test guards strcmp, and the depth test comes last so that the log reports only real
    // game objects. A refused object takes its whole subtree with it.
    if (!className || std::strcmp(className, "GXNode") != 0 || tooDeep(depth))
        return nullptr;

    Components found;
    // Must run before the node is chosen: objectNode needs to know whether a render component was
    // found.
    readComponents(object, found);
    // The root's render component is never attached.
    gx::Node* node = parent ? objectNode(parent, found, attachType) : gx::Node::create();
    if (!node)
        return nullptr;
    applyNodeProperties(node, object);
    found.attachTo(node);

    const int objects = json->getArrayCount(object, "gameobjects");
    for (int i = 0; i < objects; ++i) {
        const rapidjson::Value& child = json->getSubDictionary(object, "gameobjects", i);
        // A null entry ends the list: with entries 0 and 1 good and 2 null, entry 3 is not looked
        // at. The component list below follows the same rule.
        if (child.IsNull())
            break;
        createObject(child, node, attachType, depth + 1);
    }

    // Without a "CanvasSize" the node keeps the size it has, which for an adopted render node is
    // its own.
    const rapidjson::Value& canvas = json->getSubDictionary(object, "CanvasSize");
    if (!canvas.IsNull())
        node->setContentSize(gx::Size(static_cast<float>(json->getIntValue(canvas, "_width")),
                                      static_cast<float>(json->getIntValue(canvas, "_height"))));
    return node;
}

gx::Node* SceneReader::createObject(const BinaryDocument& loader, const BinaryNode& object, gx::Node* parent,
                                    AttachComponentType attachType, int depth)
{
    const BinaryChildren children(object, loader);
    // Guards the indexing of positions 1, 12 and 13 below.
    if (children.size() < kObjectChildren) {
        gx::log("SceneReader: a game object holds %d children, %d needed; it is left out", children.size(),
                kObjectChildren);
        return nullptr;
    }
    // The class is compared first, so objects of other classes are skipped without a depth
    // message.
    if (std::strcmp(children[kObjectClass].getValueText(&loader), "GXNode") != 0 || tooDeep(depth))
        return nullptr;

    Components found;
    readComponents(loader, componentList(children, loader, kObjectComponents), found);
    gx::Node* node = objectNode(parent, found, attachType);
    if (!node)
        return nullptr;
    applyNodeProperties(node, loader, object);
    found.attachTo(node);
    // The children come after this node has its components, so parents are complete before any
    // descendant is built.
    for (const BinaryNode& child : BinaryChildren(children[kObjectObjects], loader))
        createObject(loader, child, node, attachType, depth + 1);
    return node;
}

void SceneReader::readComponents(const rapidjson::Value& object, Components& out)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int count = json->getArrayCount(object, "components");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& entry = json->getSubDictionary(object, "components", i);
        if (entry.IsNull())
            break;
        // The record lives for one pass of the loop and points into the parsed document, so a
        // component must take what it needs during serialize.
        ComponentSerialData record;
        record.jsonValue = &entry;
        // On this road the callback gets null in place of a record; the binary road passes the
        // record itself.
        readComponent(json->getStringValue(entry, "classname"), record, nullptr, out);
    }
}

void SceneReader::readComponents(const BinaryDocument& loader, const BinaryNode* list, Components& out)
{
    if (!list)
        return;
    for (const BinaryNode& entry : BinaryChildren(*list, loader)) {
        const BinaryChildren parts(entry, loader);
        // An entry without children has no first child for the record to point at. It is skipped
        // without telling the callback.
        if (parts.size() == 0)
            continue;
        const BinaryNode* classEntry = parts.at(kEntryClass);
        // An entry with a single child has nothing at position 1, hence the null test. The empty
        // name makes no component, but the callback still hears of the entry.
        const char* className = classEntry && gxKeyIs(*classEntry, loader, "classname")
                                    ? classEntry->getValueText(&loader)
                                    : "";
        ComponentSerialData record;
        // The record starts at the entry's first child and carries the count, which marks where
        // its siblings end.
        record.binaryNode = parts.begin();
        record.binaryLoader = &loader;
        record.binaryChildCount = parts.size();
        readComponent(className, record, &record, out);
    }
}

void SceneReader::readComponent(const char* className, ComponentSerialData& record, void* toldRecord,
                                Components& out)
{
    // A null or empty class name is caught here, so both formats can pass on whatever they found.
    gx::Component* component = className && *className ? createSceneComponent(className) : nullptr;
    // A component that refuses its data is treated like one that could not be made: it is not
    // kept, and the callback is given null.
    if (component && !component->serialize(&record))
        component = nullptr;
    if (component)
        out.take(component);
    // Runs after the component is stored in out but before it is attached, so the callback sees it
    // without its game object's node.
    if (m_callback)
        m_callback(component, toldRecord);
}

gx::Node* SceneReader::objectNode(gx::Node* parent, Components& found, AttachComponentType attachType)
{
    ComRender* render = found.render.empty() ? nullptr : found.render.at(0);
    gx::Node* node = nullptr;
    // All three conditions are needed to adopt the display node. In RENDER_NODE mode, a render
    // component that has no node falls to the other branch and is attached to a plain node.
    if (render && attachType != AttachComponentType::EMPTY_NODE && render->getNode()) {
        // The display node becomes the game object; the component is dropped.
        node = render->getNode();
        // Keeps the node alive while setNode(nullptr) parts it from the component. The autorelease
        // then balances this retain, leaving the parent's reference from addChild as the lasting
        // one.
        node->retain();
        render->setNode(nullptr);
        node->autorelease();
    } else {
        node = gx::Node::create();
        // Goes to the end of the list, so another component with the same name, added earlier,
        // wins over it.
        if (render)
            found.others.pushBack(render);
    }
    if (node)
        parent->addChild(node);
    return node;
}

// Sets each property even when its key is missing, so defaults such as scale 1, tag -1 and visible
// replace what an adopted render node had.
void SceneReader::applyNodeProperties(gx::Node* node, const rapidjson::Value& object)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    node->setPosition(json->getFloatValue(object, "x"), json->getFloatValue(object, "y"));
    node->setVisible(json->getIntValue(object, "visible", 1) != 0);
    node->setTag(json->getIntValue(object, "objecttag", -1));
    node->setLocalZOrder(json->getIntValue(object, "zorder"));
    node->setScaleX(json->getFloatValue(object, "scalex", 1.0f));
    node->setScaleY(json->getFloatValue(object, "scaley", 1.0f));
    node->setRotation(json->getFloatValue(object, "rotation"));
    const char* name = json->getStringValue(object, "name");
    node->setName(name ? name : "");
}

// Only keys that are present change the node, so an adopted render node keeps its own values for
// the rest. Children with other keys, such as the component list, are passed over, and the last of
// two equal keys wins.
void SceneReader::applyNodeProperties(gx::Node* node, const BinaryDocument& loader, const BinaryNode& object)
{
    for (const BinaryNode& child : BinaryChildren(object, loader)) {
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
        else if (std::strcmp(key, "scaley") == 0) // the plain conversion of the whole text, unlike "scalex"
            node->setScaleY(static_cast<float>(std::atof(text)));
        else if (std::strcmp(key, "rotation") == 0)
            node->setRotation(static_cast<float>(gx::utils::atof(text)));
        else if (std::strcmp(key, "name") == 0)
            node->setName(text);
    }
}

gx::Node* SceneReader::getNodeByTag(int tag)
{
    if (!m_node)
        return nullptr;
    if (m_node->getTag() == tag)
        return m_node;
    return findNodeByTag(m_node, tag);
}

// Goes down a child's whole subtree before its next sibling. If A holds C with tag 5 and A's
// sibling B also has tag 5, the search for 5 returns C. The parent itself is not tested, which is
// why getNodeByTag checks the root first.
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
