// The JSON road of gx::StudioLoader: node trees from ".json" and ".ExportJson" scene files.
#include "gx/studio/loader/studio_loader.h"

#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/timeline/action_timeline_data.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/nested_scene_guard.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/widget_properties_reader.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/studio/loader/widget_reader_protocol.h"
#include "gx/files/file_utils.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/scene/component.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/ui/layout.h"

#include <rapidjson/document.h>

namespace gx {
namespace {

using studio::DictionaryHelper;

// Two places read this list: init() sends each name to loadJsonWidget, and isWidgetClassName()
// uses it to tell built-in widgets from script-defined ones. Adding a name changes both the
// dispatch and the way the widget is created.
const char* const kWidgetClassNames[] = {"LabelAtlas", "LabelBMFont", "Panel",     "Button",     "CheckBox",
                                          "ImageView",  "TextAtlas",   "TextBMFont", "Text",      "LoadingBar",
                                          "TextField",  "Slider",      "Layout",     "ScrollView", "ListView",
                                          "PageView",   "Widget",      "Label"};

// The dictionary getters are tested for null throughout this code, and building a std::string from
// a null pointer is undefined behaviour, so text that may be absent goes through here first.
std::string textOr(const char* text, const char* fallback = "")
{
    return text ? text : fallback;
}

// What a nested JSON scene replaces while it loads, given back once it is done.
class JsonFileState
{
public:
    // Binds to the caller's strings and copies their values at once, so it must be constructed
    // before the nested load starts and must not outlive the strings it refers to.
    JsonFileState(std::string& jsonPath, std::string& version)
        : m_jsonPath(jsonPath), m_version(version), m_savedJsonPath(jsonPath), m_savedVersion(version),
          m_savedFilePath(studio::GUIReader::getInstance()->getFilePath())
    {
    }
    // Runs on each way out of the scope. Meanwhile a nested createNodeFromJson() may have replaced
    // the path here and in GUIReader, and loadNodeWithContent() the version.
    ~JsonFileState()
    {
        m_jsonPath = m_savedJsonPath;
        m_version = m_savedVersion;
        studio::GUIReader::getInstance()->setFilePath(m_savedFilePath);
    }
    // A copy would write the saved values back a second time, possibly over newer ones.
    JsonFileState(const JsonFileState&) = delete;
    JsonFileState& operator=(const JsonFileState&) = delete;

private:
    // These refer to the loader's own members, while the three saved strings below are independent
    // copies that a nested load cannot alter.
    std::string& m_jsonPath;
    std::string& m_version;
    std::string m_savedJsonPath;
    std::string m_savedVersion;
    std::string m_savedFilePath;
};

} // namespace

// Fills the tables that loadJsonNode() and loadJsonComponent() search by stored class name. A name
// without an entry here yields null there, and for a node that drops its whole subtree. Running it
// again just stores the same pointers.
void StudioLoader::init()
{
    m_jsonNodeLoaders["Node"] = &StudioLoader::loadJsonSimpleNode;
    m_jsonNodeLoaders["SubGraph"] = &StudioLoader::loadJsonSubGraph;
    m_jsonNodeLoaders["Sprite"] = &StudioLoader::loadJsonSprite;
    m_jsonNodeLoaders["Particle"] = &StudioLoader::loadJsonParticle;
    m_jsonNodeLoaders["TMXTiledMap"] = &StudioLoader::loadJsonTileMap;
    for (const char* name : kWidgetClassNames)
        m_jsonNodeLoaders[name] = &StudioLoader::loadJsonWidget;
    m_jsonComponentLoaders["ComAudio"] = &StudioLoader::loadJsonComAudio;
}

// The folder has to be in place before loading begins, because sprite sheets and loose sprite
// images are looked up as m_jsonPath plus the stored name. With m_recordJsonPath off the prefix is
// empty and names are used as written. The new path stays set after the return; loadJsonSubGraph()
// puts the old one back for nested files.
Node* StudioLoader::createNodeFromJson(const std::string& filename)
{
    const std::string path = m_recordJsonPath ? studio::GUIReader::directoryOf(filename) : std::string();
    m_jsonPath = path;
    studio::GUIReader::getInstance()->setFilePath(path);
    return loadNodeWithFile(filename);
}

// Reads the file once and uses the text twice, for the node tree and for its animation. The
// nesting check and the budget both come before the read, so a refused file is not read at all.
// Returns null when the file is refused, missing, empty or gives no tree.
Node* StudioLoader::loadNodeWithFile(const std::string& filename)
{
    const LoadScope scope(this);
    // The scope the content's own joins: what the file's entries build is logged under its name.
    const studio::detail::SceneLoadBudget budget(filename);
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filename);
    // A scene that includes itself, or one nested too deep, is refused here as the binary road refuses it.
    studio::detail::NestedSceneGuard guard(fullPath);
    // An empty full path skips this message, so a file that could not be resolved is not reported
    // as a recursive one.
    if (!fullPath.empty() && !guard.entered()) {
        log("StudioLoader: %s is already being loaded or nests scenes deeper than %d levels; it is left out",
            filename.c_str(), studio::detail::NestedSceneGuard::kMaxNesting);
        return nullptr;
    }
    if (!studio::detail::SceneLoadBudget::takeNestedFile(fullPath, filename))
        return nullptr;
    const std::string content = files->getStringFromFile(fullPath);
    if (content.empty()) {
        log("StudioLoader: %s is missing or empty", filename.c_str());
        return nullptr;
    }
    Node* node = loadNodeWithContent(content);
    // The cache gets the name as the caller passed it, not the resolved path. The call does not
    // depend on whether a node was built.
    studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(filename, content);
    return node;
}

// Works in a fixed order: parse, version, sprite sheets, tree. The sheets must be in the frame
// cache before the tree is built, since loadJsonSprite() looks for a cached frame first.
// m_jsonPath must already hold the scene's folder. Returns null on a parse error or without a
// "nodeTree".
Node* StudioLoader::loadNodeWithContent(const std::string& content)
{
    const LoadScope scope(this);
    // Files this one nests read from the budget of the load.
    const studio::detail::SceneLoadBudget budget;
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap instead of recursing, so deeply nested text
    // cannot exhaust the call stack here. The depth of the node tree itself is limited later, in
    // loadJsonNode().
    document.Parse<rapidjson::kParseIterativeFlag>(content.c_str(), content.size());
    if (document.HasParseError()) {
        log("StudioLoader: a JSON scene does not parse (offset %zu)", document.GetErrorOffset());
        return nullptr;
    }
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Must be set before the tree is built, as attachJsonChild() reads it. A scene without the key
    // gets an empty version, which takes the same path there as files before "3.x".
    m_studioVersion = textOr(json->getStringValue(document, "gxVersion"));

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    const int sheets = json->getArrayCount(document, "textures");
    for (int i = 0; i < sheets; ++i) {
        const char* sheet = json->getStringValueFromArray(document, "textures", i);
        // Skipping keeps the index shared by both arrays: if entry 1 of "textures" is empty, the
        // sheet at 2 still pairs with the image at 2.
        if (!sheet || !*sheet)
            continue;
        // A sheet without its image named finds the image its own metadata names.
        if (const char* image = json->getStringValueFromArray(document, "texturesPng", i))
            frames->addSpriteFramesWithFile(m_jsonPath + sheet, m_jsonPath + image);
        else
            frames->addSpriteFramesWithFile(m_jsonPath + sheet);
    }

    if (!json->checkObjectExist(document, "nodeTree")) {
        log("StudioLoader: a JSON scene has no \"nodeTree\"");
        return nullptr;
    }
    // The values passed down the tree live in the local document and die with it on return, so a
    // loader must copy whatever it wants to keep.
    return loadJsonNode(json->getSubDictionary(document, "nodeTree"), 0);
}

// Builds one entry and, by recursion, everything below it: the loader for its "classname" makes
// the node from "options", then components are added, then children. A null result removes the
// entry with its subtree, while its siblings still load.
Node* StudioLoader::loadJsonNode(const rapidjson::Value& object, unsigned level)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // A nested file's tree counts toward the depth of the tree that holds it, as on the binary road.
    const unsigned depth = level + m_jsonOuterDepth;
    // A depth equal to the limit is still built. The check comes before any work on the entry and
    // so also bounds this function's recursion.
    if (depth > studio::detail::kMaxSceneDepth) {
        log("StudioLoader: a JSON scene nests deeper than %u levels; the deeper nodes are left out",
            static_cast<unsigned>(studio::detail::kMaxSceneDepth));
        return nullptr;
    }
    const char* className = json->getStringValue(object, "classname");
    // A missing class name is turned into the end iterator, so one test below covers both a
    // missing and an unknown name.
    const auto loader = className ? m_jsonNodeLoaders.find(className) : m_jsonNodeLoaders.end();
    if (loader == m_jsonNodeLoaders.end())
        return nullptr;
    const rapidjson::Value& options = json->getSubDictionary(object, "options");
    // Loaders receive just the options, so the depth reaches loadJsonSubGraph() through this
    // member. It has to be written right before the call, because each entry loaded overwrites it.
    m_jsonEntryDepth = depth;
    Node* node = (this->*(loader->second))(options);
    if (!node)
        return nullptr;

    // Components are listed inside "options", whereas children are listed on the entry itself.
    // Components of unknown type come back null and are skipped.
    const int components = json->getArrayCount(options, "components");
    for (int i = 0; i < components; ++i) {
        if (Component* component = loadJsonComponent(json->getSubDictionary(options, "components", i)))
            node->addComponent(component);
    }

    // Lives until the function returns, so it spans the building of all the children; the
    // components above are added outside it.
    const studio::detail::EnteringBox entering(node);
    const int children = json->getArrayCount(object, "children");
    for (int i = 0; i < children; ++i) {
        // Passes level + 1, not depth + 1, since the callee adds m_jsonOuterDepth itself. With an
        // outer depth of 3 and level 1, this node is at 4 and its child at 2 + 3 = 5; passing
        // depth + 1 would give 8.
        if (Node* child = loadJsonNode(json->getSubDictionary(object, "children", i), level + 1))
            attachJsonChild(node, child);
    }
    return node;
}

// The version consulted is that of the file holding the parent entry: for a nested scene,
// JsonFileState has already restored it by the time the nested root is attached.
void StudioLoader::attachJsonChild(Node* parent, Node* child) const
{
    // Files before "3.x" store a widget child relative to its widget parent's anchor point (list and page views
    // place their items themselves).
    auto* widget = dynamic_cast<ui::Widget*>(child);
    auto* parentWidget = dynamic_cast<ui::Widget*>(parent);
    // The shift needs a widget on both sides, so a plain node under a widget keeps its stored
    // position, and so does a widget under a Layout.
    if (m_studioVersion != "3.x" && widget && parentWidget && !dynamic_cast<ui::Layout*>(parent))
        studio::WidgetPropertiesReader0300::shiftByParentAnchor(parentWidget, widget);
    attachChild(parent, child);
}

// Most keys are read with a default and applied only when they differ from it, so an absent key
// leaves what the node already has, such as a sprite's size from its image. On a nested root this
// also means an entry scale of 1 keeps the root's own scale. Tag and user object are written
// regardless.
void StudioLoader::applyJsonNodeProperties(Node* node, const rapidjson::Value& options) const
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const float x = json->getFloatValue(options, "x");
    const float y = json->getFloatValue(options, "y");
    // The pair is set together if either part is non-zero: x absent and y 5 gives (0, 5).
    if (x != 0 || y != 0)
        node->setPosition(x, y);
    const float scaleX = json->getFloatValue(options, "scaleX", 1);
    if (scaleX != 1)
        node->setScaleX(scaleX);
    const float scaleY = json->getFloatValue(options, "scaleY", 1);
    if (scaleY != 1)
        node->setScaleY(scaleY);
    const float rotation = json->getFloatValue(options, "rotation");
    if (rotation != 0)
        node->setRotation(rotation);
    applySkews(node, options);
    const float anchorX = json->getFloatValue(options, "anchorPointX", 0.5f);
    const float anchorY = json->getFloatValue(options, "anchorPointY", 0.5f);
    if (anchorX != 0.5f || anchorY != 0.5f)
        node->setAnchorPoint(Vec2(anchorX, anchorY));
    const float width = json->getFloatValue(options, "width");
    const float height = json->getFloatValue(options, "height");
    // loadJsonSubGraph() uses the same test to decide whether an entry gives a size, so the two
    // must change together.
    if (width != 0 || height != 0)
        node->setContentSize(Size(width, height));
    const int zOrder = json->getIntValue(options, "ZOrder");
    if (zOrder != 0)
        node->setLocalZOrder(zOrder);
    // An absent "visible" reads false, as the studio wrote every visible node's flag.
    if (!json->getBooleanValue(options, "visible"))
        node->setVisible(false);
    const int opacity = json->getIntValue(options, "opacity", 255);
    if (opacity != 255)
        node->setOpacity(static_cast<uint8_t>(opacity));
    const int red = json->getIntValue(options, "colorR", 255);
    const int green = json->getIntValue(options, "colorG", 255);
    const int blue = json->getIntValue(options, "colorB", 255);
    // One differing channel sets all three: a stored red of 128 alone gives (128, 255, 255).
    if (red != 255 || green != 255 || blue != 255)
        node->setColor(Color3B(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
    // On a "SubGraph" entry these two replace the tag and action tag that the nested root took
    // from its own options.
    node->setTag(json->getIntValue(options, "tag"));
    node->setUserObject(studio::timeline::ActionTimelineData::create(json->getIntValue(options, "actionTag")));
}

// Kept apart from applyJsonNodeProperties() because loadJsonWidget() needs it too, without the
// other node keys. Zero values are skipped and leave the node as it is.
void StudioLoader::applySkews(Node* node, const rapidjson::Value& options)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const float rotationSkewX = json->getFloatValue(options, "rotationSkewX");
    if (rotationSkewX != 0)
        node->setRotationSkewX(rotationSkewX);
    const float rotationSkewY = json->getFloatValue(options, "rotationSkewY");
    if (rotationSkewY != 0)
        node->setRotationSkewY(rotationSkewY);
    const float skewX = json->getFloatValue(options, "skewX");
    if (skewX != 0)
        node->setSkewX(skewX);
    const float skewY = json->getFloatValue(options, "skewY");
    if (skewY != 0)
        node->setSkewY(skewY);
}

// Same lookup as for nodes, but the loader gets the whole component object, as its keys are not
// wrapped in "options".
Component* StudioLoader::loadJsonComponent(const rapidjson::Value& object)
{
    const char* type = DictionaryHelper::getInstance()->getStringValue(object, "componentType");
    const auto loader = type ? m_jsonComponentLoaders.find(type) : m_jsonComponentLoaders.end();
    if (loader == m_jsonComponentLoaders.end())
        return nullptr;
    return (this->*(loader->second))(object);
}

Component* StudioLoader::loadJsonComAudio(const rapidjson::Value& object)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    studio::ComAudio* audio = studio::ComAudio::create();
    if (!audio)
        return nullptr;
    audio->setName(textOr(json->getStringValue(object, "componentName")));
    audio->setEnabled(json->getBooleanValue(object, "componentEnabled"));
    // The temporary string, and so the pointer passed on, is valid just until this statement ends.
    audio->setFile(textOr(json->getStringValue(object, "comAudioFilePath")).c_str());
    audio->setLoop(json->getBooleanValue(object, "comAudioloop"));
    return audio;
}

Node* StudioLoader::loadJsonSimpleNode(const rapidjson::Value& options)
{
    Node* node = Node::create();
    if (node)
        applyJsonNodeProperties(node, options);
    return node;
}

// Loads another scene in place of the entry, then lays the entry's own keys over the nested root.
// The inner block ends before that, so path and version are the outer file's again.
Node* StudioLoader::loadJsonSubGraph(const rapidjson::Value& options)
{
    const std::string fileName = textOr(DictionaryHelper::getInstance()->getStringValue(options, "fileName"));
    Node* node = nullptr;
    if (!fileName.empty()) {
        // The rest of this file keeps its own folder and version.
        JsonFileState state(m_jsonPath, m_studioVersion);
        // The nested root takes the entry's size, when it gives one, once built: its tree is weighed in it.
        DictionaryHelper* json = DictionaryHelper::getInstance();
        const bool sized = json->getFloatValue(options, "width") != 0 || json->getFloatValue(options, "height") != 0;
        // The lambda holds options by reference, which is fine because the box ends with this
        // block. Should it run on the node that is finished below, the keys are simply set to the
        // same values again.
        const studio::detail::NestedRootBox rootBox(
            sized ? studio::detail::NestedRootBox::EntryOptions(
                        [this, &options](Node* entry) { applyJsonNodeProperties(entry, options); })
                  : studio::detail::NestedRootBox::EntryOptions());
        // For an entry at depth 3, the nested root (level 0) also counts as 3 and its children as
        // 4. The old value is put back so that the entry's later siblings are not counted deeper.
        const unsigned outer = m_jsonOuterDepth;
        m_jsonOuterDepth = m_jsonEntryDepth; // the nested root takes the entry's place
        node = createNode(fileName);
        m_jsonOuterDepth = outer;
    }
    // No file name, or a missing, refused or broken file, gives a plain node that still carries the entry's keys.
    if (!node)
        node = Node::create();
    if (node)
        applyJsonNodeProperties(node, options);
    return node;
}

// A cached frame wins over a loose file: "hero.png" is first sought as a frame under that exact
// name, then as m_jsonPath + "hero.png".
Node* StudioLoader::loadJsonSprite(const rapidjson::Value& options)
{
    Sprite* sprite = nullptr;
    if (const char* fileName = DictionaryHelper::getInstance()->getStringValue(options, "fileName")) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(m_jsonPath + fileName);
    }
    // Without a usable image an empty sprite stands in, so the entry keeps its properties and its
    // children keep a parent.
    if (!sprite)
        sprite = Sprite::create();
    if (!sprite)
        return nullptr;
    applyJsonNodeProperties(sprite, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    if (json->getBooleanValue(options, "flipX"))
        sprite->setFlippedX(true);
    if (json->getBooleanValue(options, "flipY"))
        sprite->setFlippedY(true);
    return sprite;
}

Node* StudioLoader::loadJsonParticle(const rapidjson::Value& options)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* plist = json->getStringValue(options, "plistFile");
    if (!plist || !*plist)
        return nullptr;
    // Entries naming one file share its one reading in the load; the particles asked for count with the file's.
    const int total = json->getIntValue(options, "particleNum");
    Node* node = nullptr;
    studio::detail::buildParticles(plist, total, node);
    // The cast gives null both when nothing was built and when the node is of another kind; either
    // way the entry is dropped.
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (!particles) {
        studio::detail::SceneLoadBudget::noteBuiltPlain();
        return nullptr;
    }
    // The entry's count is set after the build and so overrides the one the particle system was
    // built with.
    particles->setTotalParticles(total);
    applyJsonNodeProperties(particles, options);
    return particles;
}

// "tmxFile" takes precedence; the inline "tmxString" is considered when no file is named, and
// needs "resourcePath" as well. With neither form complete the result is null.
Node* StudioLoader::loadJsonTileMap(const rapidjson::Value& options)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const std::string file = textOr(json->getStringValue(options, "tmxFile"));
    if (!file.empty()) {
        // Entries naming one map share its one reading in the load.
        Node* node = nullptr;
        if (studio::detail::buildMap(studio::detail::loadedMap(file), file, node) != studio::detail::FileEntry::Built)
            studio::detail::SceneLoadBudget::noteBuiltPlain();
        return node;
    }
    const std::string xml = textOr(json->getStringValue(options, "tmxString"));
    const std::string resources = textOr(json->getStringValue(options, "resourcePath"));
    if (!xml.empty() && !resources.empty())
        return TMXTiledMap::createWithXML(xml, resources);
    return nullptr;
}

// The class name here comes from "options", while loadJsonNode() dispatched on the entry's own
// "classname". The two may differ, which is how a script-defined class arrives here under a
// built-in widget name.
Node* StudioLoader::loadJsonWidget(const rapidjson::Value& options)
{
    using studio::WidgetPropertiesReader;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* className = json->getStringValue(options, "classname");
    if (!className)
        return nullptr;

    // Declared before the lambdas, since both capture it by reference and are used within
    // buildWithinBudget().
    studio::WidgetPropertiesReader0300 guiReader;
    const bool known = isWidgetClassName(className);
    // Creates the widget and fills it through the reader for its class. A widget without a
    // matching reader is still returned, with its properties unset.
    const auto make = [&]() -> ui::Widget* {
        ui::Widget* widget = nullptr;
        if (known) {
            widget = WidgetPropertiesReader::createGUI(className);
            studio::WidgetReaderProtocol* reader = WidgetPropertiesReader::createWidgetReaderProtocol(
                WidgetPropertiesReader::getWidgetReaderClassName(std::string(className)));
            if (widget && reader)
                guiReader.setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
        } else {
            // A script-defined class: whatever else the factory makes under the name is not used.
            widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(className));
            // For a script-defined class the reader is chosen from the created widget, not from
            // the stored name as above.
            studio::WidgetReaderProtocol* reader = WidgetPropertiesReader::createWidgetReaderProtocol(
                WidgetPropertiesReader::getWidgetReaderClassName(widget));
            if (widget && reader) {
                guiReader.setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
                guiReader.applyCustomProperty("StudioLoader", className, widget, options);
            }
        }
        return widget;
    };
    const std::string readerName = known ? WidgetPropertiesReader::getWidgetReaderClassName(std::string(className))
                                         : std::string();
    ui::Widget* widget = WidgetPropertiesReader::buildWithinBudget(readerName, make, [&](ui::Widget* standIn) {
        guiReader.setPropsForAllWidgetFromJsonDictionary(studio::WidgetReader::getInstance(), standIn, options);
    });
    if (!widget)
        return nullptr;

    // applyJsonNodeProperties() is not used for widgets, so the skews and the action tag have to
    // be set here.
    applySkews(widget, options);
    widget->setUserObject(studio::timeline::ActionTimelineData::create(json->getIntValue(options, "actionTag")));
    return widget;
}

// Compares whole names, case included.
bool StudioLoader::isWidgetClassName(const std::string& name) const
{
    for (const char* widgetName : kWidgetClassNames) {
        if (name == widgetName)
            return true;
    }
    return false;
}

// Answers by actually creating an object, so each call has the cost of a construction. A built-in
// widget name also gives true if the factory makes a widget for it.
bool StudioLoader::isCustomWidgetClassName(const std::string& name) const
{
    // The probe object is autoreleased (or shared) and simply not kept.
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(name)) != nullptr;
}

} // namespace gx
