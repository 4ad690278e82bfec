/*
 * Builds the display node a component entry describes and attaches it to the component's owner.
 * serialize reads the entry, resolves its paths and chooses by resource type: 0 builds from a file
 * according to the class name, 1 takes a frame from a sprite sheet. The result is retained through
 * setNode and becomes a child of the owner at the next onAdd or onEnter. Maps, particles,
 * armatures and widget trees draw on the budget of the running scene load, so an entry can yield
 * no node although its file exists.
 */
#include "gx/studio/loader/com_render.h"

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/legacy_scene/internal/component_entry.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/files/file_utils.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/base/create_ref.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/ui/widget.h"

#include <rapidjson/document.h>

#include <cstring>
#include <new>

namespace studio {
namespace {

bool contains(const std::string& text, const char* marker)
{
    return text.find(marker) != std::string::npos;
}

// The armature name of a JSON armature file: "name" of the first element of "armature_data"; empty when absent.
std::string jsonArmatureName(const std::string& filePath, bool& outParsed)
{
    const std::string content = gx::FileUtils::getInstance()->getStringFromFile(filePath);
    rapidjson::Document document;
    // The iterative parser does not recurse, so deeply nested JSON does not use up the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(content.c_str(), content.size());
    // outParsed tells malformed JSON from valid JSON without a name; both return an empty string,
    // but makeArmature logs only the first. An empty file counts as malformed.
    outParsed = !document.HasParseError();
    if (!outParsed || !document.IsObject())
        return {};
    const auto member = document.FindMember("armature_data");
    if (member == document.MemberEnd() || !member->value.IsArray() || member->value.Empty())
        return {};
    const rapidjson::Value& first = member->value[0];
    if (!first.IsObject())
        return {};
    const auto name = first.FindMember("name");
    return name != first.MemberEnd() && name->value.IsString() ? name->value.GetString() : std::string();
}

// The armature name of a binary armature file: the first "armature_data" child with elements gives it.
std::string binaryArmatureName(const std::string& filePath)
{
    const gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(filePath);
    if (data.isNull() || data.getSize() <= 0)
        return {};
    BinaryDocument loader;
    if (!loader.readGxBinBuff(data.getBytes(), static_cast<size_t>(data.getSize())))
        return {};
    const BinaryNode* root = loader.getRootNode();
    // 3: an object.
    if (!root || root->getType(&loader) != 3)
        return {};
    // An "armature_data" child whose first element has no non-empty "name" does not end the
    // search; the next child called "armature_data" is tried.
    for (const BinaryNode& child : detail::BinaryChildren(*root, loader)) {
        if (std::strcmp(child.getName(&loader), "armature_data") != 0)
            continue;
        const BinaryNode* first = detail::BinaryChildren(child, loader).at(0);
        for (const BinaryNode& field : detail::BinaryChildren::of(first, &loader)) {
            if (std::strcmp(field.getName(&loader), "name") == 0 && field.getValueText(&loader)[0] != '\0')
                return field.getValueText(&loader);
        }
    }
    return {};
}

gx::Node* makeArmature(const std::string& filePath, const detail::ComponentEntry& entry)
{
    const std::string extension = gx::FileUtils::getInstance()->getFileExtension(filePath);
    std::string name;
    if (extension == ".json" || extension == ".exportjson") {
        bool parsed = false;
        name = jsonArmatureName(filePath, parsed);
        if (!parsed) {
            gx::log("read json file[%s] error!", filePath.c_str());
            return nullptr;
        }
    } else if (extension == ".gsb") {
        name = binaryArmatureName(filePath);
    }
    // An extension other than the three above also ends here, since nothing filled in the name.
    if (name.empty())
        return nullptr;
    // Both the part count and Armature::create receive only the name, so the file's data has to be
    // registered with the manager first.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(filePath);
    // Each component builds the whole armature: its parts count toward the nodes of the scene load.
    if (!detail::SceneLoadBudget::takeNodes(Armature::countBuildParts(name), filePath))
        return nullptr;
    Armature* armature = Armature::create(name);
    if (armature && entry.hasAnimation && armature->getAnimation())
        armature->getAnimation()->play(entry.animation, -1, -1);
    return armature;
}

gx::Node* makeWidgetTree(const std::string& filePath)
{
    const std::string extension = gx::FileUtils::getInstance()->getFileExtension(filePath);
    if (extension == ".json" || extension == ".exportjson")
        return GUIReader::getInstance()->widgetFromJsonFile(filePath.c_str());
    if (extension == ".gsb")
        return GUIReader::getInstance()->widgetFromBinaryFile(filePath.c_str());
    return nullptr;
}

// The node an entry of resource type 0 describes, or null.
gx::Node* makeFileNode(const detail::ComponentEntry& entry, const std::string& filePath)
{
    const std::string& className = entry.className;
    if (className == "GXSprite")
        return contains(filePath, ".png") || contains(filePath, ".pvr.gxz") ? gx::Sprite::create(filePath) : nullptr;
    // Maps and particle lists are read once a load, however many components name them, and what each builds is
    // taken from the load's budget.
    gx::Node* node = nullptr;
    // A path without ".tmx" skips the build and returns null with nothing noted. When a build is
    // tried and ends in anything but Built, that is reported to the budget and node is returned as
    // buildMap left it.
    if (className == "GXTMXTiledMap") {
        if (contains(filePath, ".tmx") &&
            detail::buildMap(detail::loadedMap(filePath), filePath, node) != detail::FileEntry::Built)
            detail::SceneLoadBudget::noteBuiltPlain();
        return node;
    }
    if (className == "GXParticleSystemQuad") {
        if (!contains(filePath, ".plist"))
            return nullptr;
        if (detail::buildParticles(filePath, 0, node) != detail::FileEntry::Built)
            detail::SceneLoadBudget::noteBuiltPlain();
        if (node)
            node->setPosition(0, 0);
        return node;
    }
    // Every other kind reads its file again for each component that names it: the reads count toward the files a
    // scene load may nest.
    if (!detail::SceneLoadBudget::takeNestedFile(filePath, filePath))
        return nullptr;
    if (className == "GXArmature")
        return makeArmature(filePath, entry);
    if (className == "GUIComponent")
        return makeWidgetTree(filePath);
    return nullptr;
}

// A sprite from a frame of a sheet (resource type 1), or null.
gx::Node* makeFrameSprite(const detail::ComponentEntry& entry, const std::string& filePath,
                          const std::string& plistPath)
{
    // The image is expected beside the sheet under the same base name. For "ui/icons.plist" the
    // marker is found at 8, the first 8 characters are "ui/icons", and the image path becomes
    // "ui/icons.png".
    const size_t marker = plistPath.find(".plist");
    if (entry.className != "GXSprite" || marker == std::string::npos)
        return nullptr;
    const std::string imagePath = plistPath.substr(0, marker) + ".png";
    // The frames must be in the cache before the sprite is created, because the sprite finds its
    // frame there by name; filePath serves as that frame name, not as a file to open.
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    return gx::Sprite::createWithSpriteFrameName(filePath);
}

} // namespace

gx::ObjectFactory::TInfo ComRender::__Type("ComRender", &ComRender::createInstance);

ComRender* ComRender::create()
{
    return gx::detail::finishCreate(new (std::nothrow) ComRender(), &ComRender::init);
}

ComRender* ComRender::create(gx::Node* node, const char* name)
{
    ComRender* component = create();
    if (component) {
        component->setNode(node);
        // A null name becomes the empty string, replacing the default kComponentName; a
        // std::string must not be built from a null pointer.
        component->setName(name ? name : "");
    }
    return component;
}

gx::Ref* ComRender::createInstance()
{
    return create();
}

ComRender::ComRender()
{
    m_name = kComponentName;
}

ComRender::~ComRender()
{
    // This drops only the component's own reference; a node already added to the owner stays alive
    // as its child.
    gx::detail::releaseAndClear(m_render);
}

void ComRender::setNode(gx::Node* node)
{
    // Only the held reference changes. The old node is not removed from its parent, and the new
    // one is not attached until onAdd or onEnter runs.
    gx::detail::setRetained(m_render, node);
}

void ComRender::attachToOwner()
{
    // The parent check lets onAdd and onEnter both call this: whichever first has an owner and a
    // node attaches it, and the other finds a parent and does nothing. A node that already sits
    // under another parent is not moved.
    if (m_owner && m_render && !m_render->getParent())
        m_owner->addChild(m_render);
}

void ComRender::onEnter()
{
    attachToOwner();
}

void ComRender::onAdd()
{
    attachToOwner();
}

// The node stays a child of the owner: a removed or exiting component leaves what it showed.
void ComRender::onExit() {}
void ComRender::onRemove() {}

bool ComRender::serialize(void* record)
{
    detail::ComponentEntry entry;
    if (!detail::readComponentEntry(static_cast<const ComponentSerialData*>(record), entry))
        return false;
    if (entry.path.empty() && entry.plistFile.empty())
        return false;
    setName(entry.componentName());
    const std::string filePath = detail::resolvedPath(entry.path);
    const std::string plistPath = detail::resolvedPath(entry.plistFile);
    gx::Node* node = nullptr;
    if (entry.resourceType == 0)
        node = makeFileNode(entry, filePath);
    else if (entry.resourceType == 1)
        node = makeFrameSprite(entry, filePath, plistPath);
    // A resource type other than 0 or 1 also leaves node null. Returning before setNode keeps the
    // node held so far.
    if (!node)
        return false;
    setNode(node);
    return true;
}

} // namespace studio
