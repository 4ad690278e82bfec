import re
base='/work/wt/i123/gx/editor-support/studio/'
# ---------------- scene_reader.h
p=base+'scene_reader.h'
s=open(p).read()
s=s.replace('''class GxLoader;
struct stExpGxNode;
''','''class ComRender;
class GxLoader;
struct stExpGxNode;
''',1)
old='''    void applyNodeProperties(gx::Node* node, const rapidjson::Value& object);'''
new='''    /** The components of one game object, read in order: the others, and its render component apart. */
    struct Components;
    void readComponents(const rapidjson::Value& object, Components& out);
    void readComponents(const GxLoader& loader, const stExpGxNode* list, Components& out);
    /** The game object's node below a parent, chosen by the attach type and added to the parent. */
    static gx::Node* objectNode(gx::Node* parent, Components& found, AttachComponentType attachType);
    void applyNodeProperties(gx::Node* node, const rapidjson::Value& object);'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)

# ---------------- scene_reader.cpp
p=base+'scene_reader.cpp'
s=open(p).read()
s=s.replace('''#include "gx/editor-support/studio/dictionary_helper.h"
''','''#include "gx/editor-support/studio/com_attribute.h"
#include "gx/editor-support/studio/com_audio.h"
#include "gx/editor-support/studio/com_controller.h"
#include "gx/editor-support/studio/com_render.h"
#include "gx/editor-support/studio/component_serial_data.h"
#include "gx/editor-support/studio/dictionary_helper.h"
''')
s=s.replace('''#include "gx/scene/node.h"
''','''#include "gx/runtime/base/vector.h"
#include "gx/scene/node.h"
''')
s=s.replace('''constexpr int kRootObjects = 11;
constexpr int kRootChildren = 16;
constexpr int kObjectClass = 1;
constexpr int kObjectObjects = 12;
constexpr int kObjectChildren = 14;
''','''constexpr int kRootObjects = 11;
constexpr int kRootComponents = 15;
constexpr int kRootChildren = 16;
constexpr int kObjectClass = 1;
constexpr int kObjectObjects = 12;
constexpr int kObjectComponents = 13;
constexpr int kObjectChildren = 14;
constexpr int kEntryClass = 1;

// The component list at the position, when the child there is keyed "components".
const stExpGxNode* componentList(const GxChildren& children, const GxLoader& loader, int position)
{
    const stExpGxNode* list = children.at(position);
    return list && gxKeyIs(*list, loader, "components") ? list : nullptr;
}
''')
s=s.replace('''} // namespace

std::string mapComponentClassName''','''} // namespace

// Held while the game object is built, so nothing the callback does can free them.
struct SceneReader::Components
{
    gx::Vector<gx::Component*> others;
    gx::Vector<ComRender*> render;

    void take(gx::Component* component)
    {
        if (auto* display = dynamic_cast<ComRender*>(component)) {
            // A later render component replaces an earlier one.
            render.clear();
            render.pushBack(display);
        } else {
            others.pushBack(component);
        }
    }
    void attachTo(gx::Node* node) const
    {
        // A node keeps its components by name: of two with one name, the first added stays.
        for (gx::Component* component : others)
            node->addComponent(component);
    }
};

std::string mapComponentClassName''')
s=s.replace('''SceneReader::SceneReader()
{
    registerObjectTypes();
}''','''SceneReader::SceneReader()
{
    gx::ObjectFactory* factory = gx::ObjectFactory::getInstance();
    factory->registerType(ComAttribute::__Type);
    factory->registerType(ComRender::__Type);
    factory->registerType(ComAudio::__Type);
    factory->registerType(ComController::__Type);
    registerObjectTypes();
}''')
# binary root components
old='''    m_node = gx::Node::create();
    applyNodeProperties(m_node, loader, *root);
    for'''
new='''    m_node = gx::Node::create();
    Components found;
    readComponents(loader, componentList(children, loader, kRootComponents), found);
    // The root's render component is never attached.
    applyNodeProperties(m_node, loader, *root);
    found.attachTo(m_node);
    for'''
assert old in s
s=s.replace(old,new)
# JSON createObject
old='''    gx::Node* node = gx::Node::create();
    if (parent)
        parent->addChild(node);
    applyNodeProperties(node, object);
'''
new='''    Components found;
    readComponents(object, found);
    // The root's render component is never attached.
    gx::Node* node = parent ? objectNode(parent, found, attachType) : gx::Node::create();
    if (!node)
        return nullptr;
    applyNodeProperties(node, object);
    found.attachTo(node);
'''
assert old in s
s=s.replace(old,new)
old='''    gx::Node* node = gx::Node::create();
    parent->addChild(node);
    applyNodeProperties(node, loader, object);
'''
new='''    Components found;
    readComponents(loader, componentList(children, loader, kObjectComponents), found);
    gx::Node* node = objectNode(parent, found, attachType);
    if (!node)
        return nullptr;
    applyNodeProperties(node, loader, object);
    found.attachTo(node);
'''
assert old in s
s=s.replace(old,new)
old='''void SceneReader::applyNodeProperties(gx::Node* node, const rapidjson::Value& object)
{'''
new='''void SceneReader::readComponents(const rapidjson::Value& object, Components& out)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int count = json->getArrayCount(object, "components");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& entry = json->getSubDictionary(object, "components", i);
        if (entry.IsNull())
            break;
        const char* className = json->getStringValue(entry, "classname");
        gx::Component* component = className ? createSceneComponent(className) : nullptr;
        ComponentSerialData record;
        record.jsonValue = &entry;
        if (component && !component->serialize(&record))
            component = nullptr;
        if (component)
            out.take(component);
        if (m_callback)
            m_callback(component, nullptr);
    }
}

void SceneReader::readComponents(const GxLoader& loader, const stExpGxNode* list, Components& out)
{
    if (!list)
        return;
    for (const stExpGxNode& entry : GxChildren(*list, loader)) {
        const GxChildren parts(entry, loader);
        if (parts.size() == 0)
            continue;
        const stExpGxNode* classEntry = parts.at(kEntryClass);
        const char* className = classEntry && gxKeyIs(*classEntry, loader, "classname")
                                    ? classEntry->getValueText(&loader)
                                    : "";
        gx::Component* component = *className ? createSceneComponent(className) : nullptr;
        ComponentSerialData record;
        record.binaryNode = parts.begin();
        record.binaryLoader = &loader;
        record.binaryChildCount = parts.size();
        if (component && !component->serialize(&record))
            component = nullptr;
        if (component)
            out.take(component);
        if (m_callback)
            m_callback(component, &record);
    }
}

gx::Node* SceneReader::objectNode(gx::Node* parent, Components& found, AttachComponentType attachType)
{
    ComRender* render = found.render.empty() ? nullptr : found.render.at(0);
    gx::Node* node = nullptr;
    if (render && attachType != AttachComponentType::EMPTY_NODE && render->getNode()) {
        // The display node becomes the game object; the component is dropped.
        node = render->getNode();
        node->retain();
        render->setNode(nullptr);
        node->autorelease();
    } else {
        node = gx::Node::create();
        if (render)
            found.others.pushBack(render);
    }
    if (node)
        parent->addChild(node);
    return node;
}

void SceneReader::applyNodeProperties(gx::Node* node, const rapidjson::Value& object)
{'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)

# ---------------- studio_loader_json.cpp: ComAudio
p=base+'studio_loader_json.cpp'
s=open(p).read()
s=s.replace('''#include "gx/editor-support/studio/action_timeline_data.h"
''','''#include "gx/editor-support/studio/action_timeline_data.h"
#include "gx/editor-support/studio/com_audio.h"
''')
s=s.replace('''    for (const char* name : kWidgetClassNames)
        m_jsonNodeLoaders[name] = &StudioLoader::loadJsonWidget;
}''','''    for (const char* name : kWidgetClassNames)
        m_jsonNodeLoaders[name] = &StudioLoader::loadJsonWidget;
    m_jsonComponentLoaders["ComAudio"] = &StudioLoader::loadJsonComAudio;
}''')
old='''Node* StudioLoader::loadJsonSimpleNode(const rapidjson::Value& options)'''
new='''Component* StudioLoader::loadJsonComAudio(const rapidjson::Value& object)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    studio::ComAudio* audio = studio::ComAudio::create();
    if (!audio)
        return nullptr;
    audio->setName(textOr(json->getStringValue(object, "componentName")));
    audio->setEnabled(json->getBooleanValue(object, "componentEnabled"));
    audio->setFile(textOr(json->getStringValue(object, "comAudioFilePath")).c_str());
    audio->setLoop(json->getBooleanValue(object, "comAudioloop"));
    return audio;
}

Node* StudioLoader::loadJsonSimpleNode(const rapidjson::Value& options)'''
s=s.replace(old,new)
open(p,'w').write(s)
p=base+'studio_loader.h'
s=open(p).read()
s=s.replace('''    Component* loadJsonComponent(const rapidjson::Value& object);
''','''    Component* loadJsonComponent(const rapidjson::Value& object);
    Component* loadJsonComAudio(const rapidjson::Value& object);
''')
open(p,'w').write(s)
print("wired")
