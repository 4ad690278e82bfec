/*
 * Turns binary scene data into node trees. The file, buffer and project entry points lead to
 * loadBuffer, which takes the buffer from the load's budget, verifies it, loads its sprite sheets
 * and starts walk; createNodeFromTree goes to walk directly. walk builds an entry through the
 * reader found for its class, then its children by recursion. A nested scene goes back into
 * loadBuffer or loadProject one level deeper, held in check by the depth limit, the guard against
 * files already loading and the budget. Failure travels up as a null node, while LoadScope keeps
 * the loader alive until its outermost load returns.
 */
#include "gx/studio/loader/studio_loader.h"

#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/loader/com_audio_reader.h"
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/nested_scene_guard.h"
#include "gx/studio/loader/project_node_reader.h"
#include "gx/studio/timeline/timeline_frame.h"
#include "gx/studio/loader/internal/file_extension.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/widget_callback_handler_protocol.h"
#include "gx/files/file_utils.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "gx/ui/ui_helper.h"

#include <typeinfo>

namespace gx {
namespace {

// Owned here until destroyInstance, which deletes it or, during a load, leaves that to the
// outermost LoadScope.
StudioLoader* s_sharedLoader = nullptr;

using studio::detail::fileExtension;

// The entry's reader options, or null when it has none.
const flatbuffers::Table* readerOptions(const studio::schema::SceneObject* tree)
{
    // Reads the entry without a null check, so callers pass one that walk has already tested. The
    // result is untyped: its real type follows from the entry's class.
    const studio::schema::OptionsHolder* holder = tree->options();
    return holder ? reinterpret_cast<const flatbuffers::Table*>(holder->readerOptions()) : nullptr;
}

} // namespace

// The page view test has to come first, as the list view branch would match page views too and
// accept any widget. A widget that is no layout is thus not added to a page view, becomes an item
// in a list view and a plain child elsewhere.
void StudioLoader::attachChild(Node* parent, Node* child)
{
    // A page view is also a list view: it takes only layouts, as pages.
    if (auto* pages = dynamic_cast<ui::PageView*>(parent)) {
        if (auto* layout = dynamic_cast<ui::Layout*>(child))
            pages->addPage(layout);
        return;
    }
    if (auto* list = dynamic_cast<ui::ListView*>(parent)) {
        if (auto* widget = dynamic_cast<ui::Widget*>(child))
            list->pushBackCustomItem(widget);
        return;
    }
    parent->addChild(child);
}

StudioLoader* StudioLoader::getInstance()
{
    if (!s_sharedLoader) {
        s_sharedLoader = new StudioLoader();
        // Kept out of the constructor because init is virtual: called from there, an override in a
        // derived class would not run.
        s_sharedLoader->init();
    }
    return s_sharedLoader;
}

// While a load runs the loader is only marked, since the load still uses its members. The shared
// pointer is cleared either way, so a getInstance call in the meantime makes a new loader while
// the old one finishes.
void StudioLoader::destroyInstance()
{
    if (s_sharedLoader && s_sharedLoader->m_loadsRunning > 0)
        s_sharedLoader->m_deleteWhenIdle = true;
    else
        delete s_sharedLoader;
    s_sharedLoader = nullptr;
    // The timeline cache goes at once, even when the loader's own deletion waits.
    studio::timeline::ActionTimelineCache::destroyInstance();
}

StudioLoader::StudioLoader()
{
    studio::registerObjectTypes();
}

StudioLoader::~StudioLoader()
{
    // Scripts may hold this loader (the shared one, or one of their own that Lua frees): cut their handles off.
    ScriptEngineManager::removePlainObject(this, typeid(StudioLoader).name());
}

Node* StudioLoader::createNode(const std::string& filename)
{
    const std::string extension = fileExtension(filename);
    if (extension == "gsb")
        return createNodeWithFlatBuffersFile(filename);
    if (extension == "json" || extension == "ExportJson")
        return createNodeFromJson(filename);
    return nullptr;
}

Node* StudioLoader::createNode(const std::string& filename, const NodeLoadCallback& callback)
{
    if (fileExtension(filename) != "gsb")
        return nullptr;
    return loadFile(filename, callback);
}

Node* StudioLoader::createNodeWithFlatBuffersFile(const std::string& filename)
{
    return loadFile(filename, nullptr);
}

Node* StudioLoader::loadFile(const std::string& filename, const NodeLoadCallback& callback)
{
    // Declared first and so destroyed last: it may delete this loader, and by then the guard and
    // the file data are gone.
    const LoadScope scope(this);
    FileUtils* files = FileUtils::getInstance();
    // The guard works on the resolved path, so different names that lead to one path count as the
    // same file.
    const std::string fullPath = files->fullPathForFilename(filename);
    // A per-node callback that loads the same file again gets no node instead of endless recursion.
    studio::detail::NestedSceneGuard guard(fullPath);
    if (fullPath.empty() || !guard.entered())
        return nullptr;
    // Asked before the file is read, so a refused file costs no reading.
    if (!studio::detail::SceneLoadBudget::takeNestedFile(fullPath, filename))
        return nullptr;
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() < 1)
        return nullptr;
    // Starts again at depth 0, even when a callback of another load called it; only nestedScene
    // passes a depth on.
    return loadBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), filename, callback, 0);
}

studio::timeline::ActionTimeline* StudioLoader::createTimeline(const std::string& filename)
{
    return studio::timeline::ActionTimelineCache::createAction(filename);
}

studio::timeline::ActionTimeline* StudioLoader::createTimeline(const Data& data, const std::string& filename)
{
    using studio::timeline::ActionTimelineCache;
    const std::string extension = fileExtension(filename);
    if (extension == "gsb")
        return ActionTimelineCache::getInstance()->createActionWithData(data, filename);
    if (extension == "json" || extension == "ExportJson") {
        // A size of zero or less gives an empty text; cast without the test, -1 would become the
        // largest size_t.
        const std::string text(reinterpret_cast<const char*>(data.getBytes()),
                               data.getSize() > 0 ? static_cast<size_t>(data.getSize()) : 0);
        return ActionTimelineCache::getInstance()->createActionFromContent(filename, text);
    }
    return nullptr;
}

Node* StudioLoader::createNodeWithVisibleSize(const std::string& filename)
{
    Node* node = createNode(filename);
    if (node) {
        // The size is set before the layout call, which then works with the visible size.
        node->setContentSize(Director::getInstance()->getVisibleSize());
        ui::Helper::doLayout(node);
    }
    return node;
}

Node* StudioLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    // Covers the outermost project file only. loadProject has no guard of its own, so each caller
    // must enter one first, as nestedScene does.
    studio::detail::NestedSceneGuard guard(fullPath);
    if (fullPath.empty() || !guard.entered()) {
        log("StudioLoader: project file \"%s\" is missing or already being loaded", filename.c_str());
        return nullptr;
    }
    return loadProject(filename, 0);
}

// Writes to timeline only when the tree was built, the file has an animation and the budget allows
// the copy. Otherwise the pointer stays as the caller set it, so it should start as null.
Node* StudioLoader::loadProject(const std::string& filename, unsigned depth,
                                studio::timeline::ActionTimeline** timeline)
{
    const LoadScope scope(this);
    studio::FlatBuffersSerialize* serializer = studio::FlatBuffersSerialize::getInstance();
    serializer->setSimulator();
    flatbuffers::FlatBufferBuilder* builder = serializer->serializeFlatBuffersWithXMLFile(filename);
    if (!builder) {
        log("StudioLoader: project file \"%s\" gives no scene", filename.c_str());
        return nullptr;
    }
    // The buffer leaves the converter before the walk: a nested project node converts its own file with it.
    const flatbuffers::DetachedBuffer buffer = builder->Release();
    // Release has moved the bytes into the local buffer, so emptying the converter does not touch
    // them. The buffer has to live to the end of this method, because scene below points into it.
    serializer->purge();
    Node* node = loadBuffer(buffer.data(), buffer.size(), filename, nullptr, depth, true);
    // Read from the same buffer as a second conversion of the file would give it; verified by the load. Each
    // reference reads its own copy, so the copies count toward the load's frames.
    const studio::schema::SceneFile* scene = node ? studio::schema::GetSceneFile(buffer.data()) : nullptr;
    // The budget is asked last, so frames are charged only when a timeline is really wanted and
    // present.
    if (timeline && scene && scene->animation() &&
        studio::detail::SceneLoadBudget::takeNestedFrames(buffer.data(), buffer.size(), filename))
        *timeline = studio::timeline::ActionTimelineCache::getInstance()->readActionWithData(buffer.data(),
                                                                                              buffer.size());
    return node;
}

Node* StudioLoader::createNodeFromBuffer(const Data& data, const NodeLoadCallback& callback)
{
    if (data.isNull() || data.getSize() < 1)
        return nullptr;
    return createNodeFromBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), callback);
}

// The bytes are read in place and not copied first, so they must stay valid and unchanged until
// the call returns.
Node* StudioLoader::createNodeFromBuffer(const unsigned char* bytes, size_t size, const NodeLoadCallback& callback)
{
    const LoadScope scope(this);
    return loadBuffer(bytes, size, "a scene buffer", callback, 0);
}

// The order of the steps is fixed: budget, verification, sheets, walk. The generated accessors
// follow offsets without checking them, so nothing below may read the scene before verification
// has returned it.
Node* StudioLoader::loadBuffer(const unsigned char* bytes, size_t size, const std::string& name,
                               const NodeLoadCallback& callback, unsigned depth, bool simulator)
{
    // Counted before the whole buffer is verified: verifying shared tables costs each reference too.
    const studio::detail::SceneLoadBudget budget(name);
    if (!studio::detail::SceneLoadBudget::takeBuffer(bytes, size, name))
        return nullptr;
    const studio::schema::SceneFile* scene = studio::detail::verifiedSceneFile(bytes, size);
    if (!scene)
        return nullptr;
    // Stays open for the whole walk, during which the readers receive bare table pointers that say
    // nothing about where the buffer ends.
    studio::detail::SceneBufferScope scope(bytes, size);
    // A director purge since the last load may have emptied the factory.
    studio::registerObjectTypes();
    // Sheets are loaded before the walk because sprite entries look up their frames by name in
    // this cache. Null and empty names are passed over.
    if (const auto* textures = scene->textures()) {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        for (const flatbuffers::String* plist : *textures) {
            if (plist && plist->size() > 0)
                frames->addSpriteFramesWithFile(plist->str());
        }
    }
    return walk(scene->nodeTree(), callback, depth, simulator);
}

// Does not verify the buffer and loads no sheets: the tree has to come from a verified buffer, and
// frames it names must already be in the cache. The entries are still counted against a budget.
Node* StudioLoader::createNodeFromTree(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback)
{
    const LoadScope scope(this);
    const studio::detail::SceneLoadBudget budget("a scene tree");
    if (!studio::detail::SceneLoadBudget::takeEntries(tree, "a scene tree"))
        return nullptr;
    return walk(tree, callback, 0);
}

Node* StudioLoader::createNodeFromTree(const studio::schema::SceneObject* tree)
{
    return createNodeFromTree(tree, nullptr);
}

// Returns null for an entry that cannot be built, which drops its whole subtree while its siblings
// go on. The root has depth 0, and an entry exactly at kMaxSceneDepth is still built.
Node* StudioLoader::walk(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback, unsigned depth,
                         bool simulator)
{
    if (!tree || depth > studio::detail::kMaxSceneDepth || !tree->classname())
        return nullptr;

    Node* node = nullptr;
    const std::string storedClass = tree->classname()->str();
    // These two classes are handled here without the factory, so a custom class name on them has
    // no effect.
    if (storedClass == "ProjectNode") {
        node = nestedScene(tree, callback, depth, simulator);
    } else if (storedClass == "SimpleAudio") {
        node = audioNode(tree, simulator);
    } else {
        const flatbuffers::String* custom = tree->customClassName();
        // A custom class replaces the stored one and there is no way back: a "Sprite" entry with
        // the custom class "Hero" asks for "HeroReader", if the mapping leaves the name alone, and
        // is dropped when no such reader exists. In simulator mode the same entry uses the stored
        // class.
        const std::string className = custom && custom->size() > 0 && !simulator ? custom->str() : storedClass;
        // Accepted only as a reader, and never released: the factory adds no reference to the shared readers.
        Ref* object = ObjectFactory::getInstance()->createObject(studio::mapStudioClassName(className) + "Reader");
        // A null object casts to null, so an unknown class and an object that is no reader are
        // refused by the same test.
        auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(object);
        const flatbuffers::Table* options = readerOptions(tree);
        if (!reader || !options)
            return nullptr;
        node = reader->createNodeWithFlatBuffers(options);
    }
    if (!node)
        return nullptr;

    const studio::detail::EnteringBox entering(node);
    if (const auto* children = tree->children()) {
        for (const studio::schema::SceneObject* entry : *children) {
            Node* child = walk(entry, callback, depth + 1, simulator);
            // One bad child does not stop the loop; the children after it are still built.
            if (!child)
                continue;
            attachChild(node, child);
            // The root of a nested file is reported here, by the walk of the outer tree, since the
            // inner walk reports only what lies below its own root.
            if (callback)
                callback(child);
        }
    }
    return node;
}

// Options that fail verification drop the entry, but a file that cannot be used does not: a plain
// node takes its place and keeps the entry's children. For an entry at depth 2, the nested root is
// walked at depth 3, the same as the entry's own children, and the nested root's children at depth
// 4.
Node* StudioLoader::nestedScene(const studio::schema::SceneObject* tree, const NodeLoadCallback& callback,
                                unsigned depth, bool simulator)
{
    const flatbuffers::Table* table = readerOptions(tree);
    const auto* options = studio::detail::verifiedOptions<studio::schema::ProjectNodeProps>(table);
    if (!options)
        return nullptr;

    // The nested file is read and verified at every reference; only its timeline is cached.
    Node* node = nullptr;
    // Stays null when the file has no usable timeline, and the last step is then skipped.
    studio::timeline::ActionTimeline* timeline = nullptr;
    const std::string fileName = studio::detail::text(options->fileName());
    FileUtils* files = FileUtils::getInstance();
    if (!fileName.empty() && files->isFileExist(fileName)) {
        // The nested root takes the entry's options once built: its tree is weighed in the box they give it.
        const studio::detail::NestedRootBox rootBox([table](Node* entry) {
            studio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(entry, table);
        });
        const std::string fullPath = files->fullPathForFilename(fileName);
        studio::detail::NestedSceneGuard guard(fullPath);
        if (!guard.entered()) {
            log("StudioLoader: nested scene \"%s\" includes itself or nests too deep; a plain node stands for it",
                fileName.c_str());
        } else if (!studio::detail::SceneLoadBudget::takeNestedFile(fullPath, fileName)) {
            // Logged by the budget: the plain node below stands for the file.
        } else if (simulator) {
            // The timeline has to come out through the pointer, as the converted buffer it is read
            // from is gone when loadProject returns.
            node = loadProject(fileName, depth + 1, &timeline);
        } else {
            // Must outlive the load: scene points into these bytes and the timeline is made from
            // them afterwards.
            const Data data = files->getDataFromFile(fullPath);
            if (!data.isNull() && data.getSize() > 0) {
                // The nested tree counts toward the depth of the tree that holds it.
                node = loadBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), fileName, callback,
                                  depth + 1);
                // Verified by the load; a file without an action section has no timeline to ask the cache for.
                // Each reference runs a copy of it, which counts toward the load's frames.
                const studio::schema::SceneFile* scene = node ? studio::schema::GetSceneFile(data.getBytes()) : nullptr;
                if (scene && scene->animation() &&
                    studio::detail::SceneLoadBudget::takeNestedFrames(data.getBytes(),
                                                                      static_cast<size_t>(data.getSize()), fileName))
                    timeline = createTimeline(data, fileName);
            }
        }
    }
    // A missing, refused or empty file gives a plain node that still carries the entry's options.
    if (!node)
        node = Node::create();
    if (!node)
        return nullptr;
    // Set after the nested root received its own stored options, so where both give a value the
    // entry's is the later one.
    studio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, table);
    if (timeline) {
        timeline->setTimeSpeed(options->innerActionSpeed());
        // Run on the node before the jump, so frame 0 is set with the timeline already attached;
        // it then stays paused there until something plays it.
        node->runAction(timeline);
        timeline->gotoFrameAndPause(0);
    }
    return node;
}

// Verifies the options before making a node, so bad ones drop the entry. When no audio component
// can be built, the plain node is still returned and can take children.
Node* StudioLoader::audioNode(const studio::schema::SceneObject* tree, bool simulator)
{
    const flatbuffers::Table* table = readerOptions(tree);
    if (!studio::detail::verifiedOptions<studio::schema::ComAudioProps>(table))
        return nullptr;
    Node* node = Node::create();
    if (!node)
        return nullptr;
    studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
    if (studio::ComAudio* audio = reader->buildComAudio(table)) {
        // The name under which the timeline's playable frames find it; a project file's keeps its own.
        if (!simulator)
            audio->setName(studio::timeline::PlayableFrame::PLAYABLE_EXTENTION);
        node->addComponent(audio);
        reader->setPropsWithFlatBuffers(node, table);
    }
    return node;
}

// A listener is set only after a callback was found, so each false leaves the sender as it was.
// Types are compared exactly: "click" is unknown.
bool StudioLoader::bindCallback(const std::string& callbackName, const std::string& callbackType,
                                ui::Widget* sender, Node* handler)
{
    // A null handler casts to null as well, so it ends in the same false as one without the
    // protocol.
    auto* callbacks = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
    if (callbackName.empty() || !sender || !callbacks)
        return false;
    if (callbackType == "Click") {
        ui::Widget::ClickCallback callback = callbacks->findClickCallback(callbackName);
        // An empty function means the handler knows no callback of this name.
        if (!callback)
            return false;
        sender->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        ui::Widget::TouchCallback callback = callbacks->findTouchCallback(callbackName);
        if (!callback)
            return false;
        sender->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        ui::Widget::EventCallback callback = callbacks->findEventCallback(callbackName);
        if (!callback)
            return false;
        sender->addGXSEventListener(callback);
        return true;
    }
    return false;
}

} // namespace gx
