/*
 * Turns scene buffers and JSON files into action timelines, keeping one prototype per file name.
 * The create methods look the name up, let the matching load method read and remember a missing
 * prototype, and return a clone; the load methods return the prototype itself. Scene bytes pass a
 * frame count and a verification before ActionReader builds timelines and frames from them. The
 * readActionWithData methods use the same reader but leave the cache alone. Remembering an action
 * in the shared cache also sets up a listener that empties it on a director reset.
 */
#include "gx/studio/loader/action_timeline_cache.h"

#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/internal/file_extension.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

namespace studio::timeline {

namespace {

namespace schema = studio::schema;

// Kept at file level so that the reset listener can look up the current instance when it runs,
// instead of capturing one that destroyInstance may have deleted since.
ActionTimelineCache* s_sharedCache = nullptr;
// The dispatcher that holds the reset listener; the reset drops every listener, so the next load registers anew.
gx::EventDispatcher* s_resetDispatcher = nullptr;

// A reset (purge or restart, also after a content update) may bring new files under the same names: actions read
// before it must not be served after it.
void purgeOnDirectorReset()
{
    gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    // remember calls this for every action it stores in the shared cache; the comparison keeps it
    // to one listener per dispatcher rather than one per loaded file.
    if (!dispatcher || dispatcher == s_resetDispatcher)
        return;
    s_resetDispatcher = dispatcher;
    dispatcher->addCustomEventListener("director_reset", [](gx::EventCustom*) {
        s_resetDispatcher = nullptr;
        if (s_sharedCache)
            s_sharedCache->purge();
    });
}

// Reads the action section of a verified scene buffer. A required part that is absent fails the whole read.
class ActionReader
{
public:
    // name: how log lines name the file.
    explicit ActionReader(std::string name) : m_name(std::move(name)) {}

    // Expects a file that has passed verification, because the generated accessors follow offsets
    // without checking them. An optional field that is absent comes back as null, hence the tests
    // before each use.
    ActionTimeline* read(const schema::SceneFile* file)
    {
        const schema::AnimationTimeline* animation = file->animation();
        if (!animation || !file->animationList() || !animation->timelines())
            return fail("the file has no action section");

        ActionTimeline* action = ActionTimeline::create();
        if (!action)
            return nullptr;
        action->setDuration(animation->duration());
        action->setTimeSpeed(animation->speed());

        for (const schema::AnimationRange* range : *file->animationList()) {
            if (!range->name())
                return fail("an animation has no name");
            action->addAnimationInfo(AnimationInfo(range->name()->str(), range->startIndex(), range->endIndex()));
        }

        // Timelines join the action in byte order of their property, and in file order within one property.
        std::vector<std::pair<std::string, Timeline*>> timelines;
        for (const schema::TimelineData* data : *animation->timelines()) {
            if (!data->property() || !data->frames())
                return fail("a timeline has no property or no frames");
            // An absent property or frame list fails the read, but a property that is present and
            // empty merely drops this one timeline.
            if (data->property()->size() == 0)
                continue;
            Timeline* timeline = readTimeline(data);
            if (!timeline)
                return nullptr;
            timelines.emplace_back(data->property()->str(), timeline);
        }
        // A file with "Scale", "Alpha" and "Position" gives the action Alpha, Position, Scale. The
        // sort must be stable so that two "Alpha" timelines, say for different action tags, keep
        // their file order.
        std::stable_sort(timelines.begin(), timelines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : timelines)
            action->addTimeline(entry.second);
        return action;
    }

private:
    // Returning null lets read log and leave in one statement. readTimeline returns another type,
    // so it calls this for the log line and then returns its own null.
    ActionTimeline* fail(const char* why)
    {
        gx::log("ActionTimelineCache: cannot read the action of %s: %s", m_name.c_str(), why);
        return nullptr;
    }

    std::string m_name;

    // Collects all frames first, then sorts them, then adds them. Nothing is added before the
    // whole list has been read, so leaving early on an unknown property really does return a
    // timeline without frames.
    Timeline* readTimeline(const schema::TimelineData* data)
    {
        Timeline* timeline = Timeline::create();
        if (!timeline)
            return nullptr;
        timeline->setActionTag(data->actionTag());
        const std::string property = data->property()->str();
        std::vector<Frame*> frames;
        frames.reserve(data->frames()->size());
        for (const schema::FrameHolder* holder : *data->frames()) {
            // Tells the two null results of readFrame apart: with known still true the frame's
            // data is incomplete and the read fails, with known cleared the property is just not
            // supported and the rest of the file is still read.
            bool known = true;
            Frame* frame = readFrame(property, holder, known);
            if (!known)
                return timeline; // a property of no known kind: the timeline stays empty
            if (!frame) {
                fail("a frame does not match its timeline's property");
                return nullptr;
            }
            frames.push_back(frame);
        }
        // Steps walk forward through frames in index order; a file out of order is put in order here.
        std::stable_sort(frames.begin(), frames.end(),
                         [](Frame* a, Frame* b) { return a->getFrameIndex() < b->getFrameIndex(); });
        for (Frame* frame : frames)
            timeline->addFrame(frame);
        return timeline;
    }

    // A template because the frame tables are separate generated types that share field names but
    // no base class to read them through.
    template <typename Data>
    static void readCommon(Frame* frame, const Data* data)
    {
        frame->setFrameIndex(static_cast<unsigned int>(data->frameIndex()));
        frame->setTween(data->tween());
    }

    static void readEasing(Frame* frame, const schema::EasingData* easing)
    {
        // Easing is optional: without the table the frame keeps the tween type and parameters it
        // was created with.
        if (!easing)
            return;
        frame->setTweenType(easing->type());
        if (const auto* points = easing->points()) {
            std::vector<float> params;
            params.reserve(points->size() * 2);
            // The points are flattened into x, y pairs: (0, 0) and (0.5, 1) become 0, 0, 0.5, 1.
            // The order matters, as the frame receives a plain list of floats.
            for (const schema::EasingPointValue* point : *points) {
                params.push_back(point->x());
                params.push_back(point->y());
            }
            frame->setEasingParams(params);
        }
    }

    // A new T with its value set by setValue, then the frame index, tween and (where the kind reads it) easing.
    template <typename T, typename Data, typename SetValue>
    static Frame* make(const Data* data, SetValue setValue, bool easing = true)
    {
        T* frame = T::create();
        if (!frame)
            return nullptr;
        // The setter runs here, before make returns, so the lambdas in readFrame may capture their
        // locals by reference.
        setValue(frame);
        readCommon(frame, data);
        // The flag skips the call at run time only: a table passed to make must have an easingData
        // accessor even when easing is false, or the template does not compile.
        if (easing)
            readEasing(frame, data->easingData());
        return frame;
    }

    // The frame of the kind the property selects, or null when its table or a required value is absent; known
    // is cleared for a property of no known kind.
    static Frame* readFrame(const std::string& property, const schema::FrameHolder* holder, bool& known)
    {
        // The property, not the holder, decides which table is read, so a holder that fills a
        // different table than its timeline's property asks for gives null. A matching branch
        // returns in every case; a new kind needs a branch of its own before known is cleared at
        // the end.
        if (property == "VisibleForFrame") {
            const auto* data = holder->boolFrame();
            if (!data)
                return nullptr;
            return make<VisibleFrame>(data, [&](VisibleFrame* frame) { frame->setVisible(data->value()); });
        }
        if (property == "Position") {
            const auto* data = holder->pointFrame();
            if (!data || !data->position())
                return nullptr;
            return make<PositionFrame>(data, [&](PositionFrame* frame) {
                frame->setPosition(gx::Vec2(data->position()->x(), data->position()->y()));
            });
        }
        // These three kinds share one table of two floats. The pair (0.5, 0.5) is a scale, a skew
        // or an anchor point depending on the property alone.
        if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
            const auto* data = holder->scaleFrame();
            if (!data || !data->scale())
                return nullptr;
            const float x = data->scale()->scaleX();
            const float y = data->scale()->scaleY();
            if (property == "Scale") {
                return make<ScaleFrame>(data, [&](ScaleFrame* frame) {
                    frame->setScaleX(x);
                    frame->setScaleY(y);
                });
            }
            if (property == "RotationSkew") {
                return make<RotationSkewFrame>(data, [&](RotationSkewFrame* frame) {
                    frame->setSkewX(x);
                    frame->setSkewY(y);
                });
            }
            return make<AnchorPointFrame>(data,
                                          [&](AnchorPointFrame* frame) { frame->setAnchorPoint(gx::Vec2(x, y)); });
        }
        if (property == "CColor") {
            const auto* data = holder->colorFrame();
            if (!data || !data->color())
                return nullptr;
            return make<ColorFrame>(data, [&](ColorFrame* frame) {
                const schema::ColorValue* color = data->color(); // alpha is the alpha timeline's
                frame->setColor(gx::Color3B(color->r(), color->g(), color->b()));
            });
        }
        if (property == "FrameEvent") {
            const auto* data = holder->eventFrame();
            if (!data || !data->value())
                return nullptr;
            return make<EventFrame>(data, [&](EventFrame* frame) {
                // An event value must be present, but it may be empty; the frame then keeps the
                // event it was created with.
                if (data->value()->size() != 0)
                    frame->setEvent(data->value()->str());
            });
        }
        if (property == "FileData") {
            const auto* data = holder->textureFrame();
            if (!data || !data->textureFile())
                return nullptr;
            // An image that cannot be resolved does not fail the read: the frame is still made,
            // with an empty texture name.
            return make<TextureFrame>(
                data, [&](TextureFrame* frame) { frame->setTextureName(textureName(data->textureFile())); });
        }
        // Both kinds read the integer table. Alpha passes false for easing, so easing data stored
        // with an alpha frame is not applied, while a ZOrder frame takes it.
        if (property == "Alpha" || property == "ZOrder") {
            const auto* data = holder->intFrame();
            if (!data)
                return nullptr;
            if (property == "Alpha")
                return make<AlphaFrame>(
                    data, [&](AlphaFrame* frame) { frame->setAlpha(static_cast<uint8_t>(data->value())); }, false);
            return make<ZOrderFrame>(data, [&](ZOrderFrame* frame) { frame->setZOrder(data->value()); });
        }
        if (property == "ActionValue") {
            const auto* data = holder->innerActionFrame();
            if (!data || !data->currentAnimationName())
                return nullptr;
            return make<InnerActionFrame>(data, [&](InnerActionFrame* frame) {
                frame->setInnerActionType(static_cast<InnerActionType>(data->innerActionType()));
                frame->setSingleFrameIndex(data->singleFrameIndex());
                // The inner animation is selected by its name, which is why an absent name has
                // already failed the frame above.
                frame->setEnterWithName(true);
                frame->setAnimationName(data->currentAnimationName()->str());
            });
        }
        if (property == "BlendFunc") {
            const auto* data = holder->blendFrame();
            if (!data)
                return nullptr;
            return make<BlendFuncFrame>(
                data,
                [&](BlendFuncFrame* frame) {
                    // The blend function is the one value here that may be absent: the frame is
                    // then still made and keeps its initial blend function.
                    if (const auto* blend = data->blendFunc())
                        frame->setBlendFunc(gx::BlendFunc(static_cast<uint32_t>(blend->src()),
                                                          static_cast<uint32_t>(blend->dst())));
                },
                false);
        }
        known = false;
        return nullptr;
    }

    // The file content names the image: only a relative name that stays inside the resource folders is looked up.
    static std::string textureName(const schema::ResourceRef* resource)
    {
        // Absent strings become empty ones, so the checks below need no null tests.
        const std::string path = resource->path() ? resource->path()->str() : std::string();
        const std::string plist = resource->plistFile() ? resource->plistFile()->str() : std::string();
        gx::FileUtils* files = gx::FileUtils::getInstance();
        switch (resource->resourceType()) {
        case 0:
            // An empty path is not logged, since it names nothing that could leave the folders.
            if (!gx::staysInsideFolder(path)) {
                if (!path.empty())
                    gx::log("ActionTimelineCache: texture \"%s\" leaves the resource folders; ignored", path.c_str());
                return std::string();
            }
            // Type 0 names an image file, and the result is its full path, or empty when there is
            // no such file.
            return files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
        case 1:
            // Type 1 names a sprite frame inside a plist. Both strings come from the file, so both
            // are checked.
            if (!gx::staysInsideFolder(path) || !gx::staysInsideFolder(plist)) {
                gx::log("ActionTimelineCache: sprite frame \"%s\" of \"%s\" leaves the resource folders; ignored",
                        path.c_str(), plist.c_str());
                return std::string();
            }
            // The plist is what must exist on disk; path is the frame's name within it and is
            // returned unchanged, not resolved to a full path.
            return files->isFileExist(plist) ? path : std::string();
        default:
            return std::string();
        }
    }
};

} // namespace

ActionTimelineCache* ActionTimelineCache::getInstance()
{
    // Created on first use, so a call after destroyInstance starts again with an empty cache.
    if (!s_sharedCache) {
        s_sharedCache = new ActionTimelineCache();
        s_sharedCache->init();
    }
    return s_sharedCache;
}

void ActionTimelineCache::destroyInstance()
{
    // Calling this without an instance does nothing. A reset listener already registered stays in
    // place, which is why it tests the pointer before purging.
    delete s_sharedCache;
    s_sharedCache = nullptr;
}

ActionTimelineCache::~ActionTimelineCache()
{
    // A script may still hold the instance: its userdata is cut off and raises instead of reaching freed memory.
    gx::ScriptEngineManager::removePlainObject(this, typeid(ActionTimelineCache).name());
    m_animationActions.clear();
}

void ActionTimelineCache::purge()
{
    // This drops the prototypes; the next request for a name reads its data again.
    m_animationActions.clear();
}

void ActionTimelineCache::remember(const std::string& fileName, ActionTimeline* action)
{
    m_animationActions.insert(fileName, action);
    // The listener purges the shared instance, not this one, so a separate cache has no use for
    // it.
    if (this == s_sharedCache)
        purgeOnDirectorReset();
}

void ActionTimelineCache::removeAction(const std::string& fileName)
{
    // Needed before new content under the same name can take effect, because the create and load
    // methods return a remembered action without looking at their input.
    m_animationActions.erase(fileName);
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    // "menu.gsb" goes to the scene buffer reader, "menu.json" and "menu.ExportJson" to the JSON
    // one; another extension gives null without a log line. Both paths go through getInstance, so
    // the prototype ends up in the shared cache.
    const std::string extension = studio::detail::fileExtension(fileName);
    if (extension == "gsb")
        return getInstance()->createActionWithFlatBuffersFile(fileName);
    if (extension == "json" || extension == "ExportJson")
        return getInstance()->createActionFromJson(fileName);
    return nullptr;
}

ActionTimeline* ActionTimelineCache::cloneOf(ActionTimeline* prototype) const
{
    // Passing null through lets the create methods report a failed load as null without a test of
    // their own.
    return prototype ? prototype->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName)
{
    ActionTimeline* prototype = m_animationActions.at(fileName);
    // The first request is answered with a clone too, so the caller can change or run its action
    // without touching the prototype that later clones are made from.
    return cloneOf(prototype ? prototype : loadAnimationActionWithFile(fileName));
}

ActionTimeline* ActionTimelineCache::createActionFromContent(const std::string& fileName, const std::string& content)
{
    // When the name is already known, content is not parsed at all, even if it differs from what
    // was read before.
    ActionTimeline* prototype = m_animationActions.at(fileName);
    return cloneOf(prototype ? prototype : loadAnimationActionWithContent(fileName, content));
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    // The name as the caller wrote it is the cache key, not the full path; two spellings of one
    // file give two prototypes.
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    // The create methods have looked already; this lookup serves direct callers, who get the
    // prototype itself and not a clone.
    if (ActionTimeline* loaded = m_animationActions.at(fileName))
        return loaded;

    // Iterative parsing: a file of nested brackets must not overflow the stack.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(content.c_str(), content.size());
    // Made before the parse result is looked at, so a broken file or one without an "action"
    // object still gives an action. It is remembered as well, so the file is not parsed and logged
    // again on each request.
    ActionTimeline* action = ActionTimeline::create();
    if (!action)
        return nullptr;
    if (document.HasParseError())
        gx::log("ActionTimelineCache: \"%s\" is not JSON; its action is empty", fileName.c_str());
    else if (document.IsObject() && document.HasMember("action") && document["action"].IsObject()) {
        const rapidjson::Value& json = document["action"];
        // The type tests are required because rapidjson's getters assert on a value of another
        // type. A duration of 60.5 is not an integer and leaves the default in place.
        if (json.HasMember("duration") && json["duration"].IsInt())
            action->setDuration(json["duration"].GetInt());
        if (json.HasMember("speed") && json["speed"].IsNumber())
            action->setTimeSpeed(json["speed"].GetFloat());
        // No frame reader is registered for any "frameType": JSON timelines give no timelines.
    }
    remember(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName)
{
    ActionTimeline* prototype = m_animationActions.at(fileName);
    return cloneOf(prototype ? prototype : loadAnimationActionWithFlatBuffersFile(fileName));
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName)
{
    if (ActionTimeline* loaded = m_animationActions.at(fileName))
        return loaded;
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const gx::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    // Unlike the JSON path, a failure here returns null and remembers nothing, so the next request
    // tries the file again.
    if (data.getSize() <= 0) {
        gx::log("ActionTimelineCache: cannot read \"%s\"", fileName.c_str());
        return nullptr;
    }
    ActionTimeline* action = readAction(data.getBytes(), static_cast<size_t>(data.getSize()), fileName);
    if (!action)
        return nullptr; // logged by the reader
    remember(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::createActionWithData(const gx::Data& data, const std::string& fileName)
{
    // The name serves as the key only and no file is opened; data is ignored when an action is
    // already remembered under it.
    ActionTimeline* prototype = m_animationActions.at(fileName);
    return cloneOf(prototype ? prototype : loadAnimationActionWithData(data, fileName));
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithData(const gx::Data& data, const std::string& fileName)
{
    if (ActionTimeline* loaded = m_animationActions.at(fileName))
        return loaded;
    if (data.getSize() <= 0) {
        gx::log("ActionTimelineCache: no bytes to read an action from");
        return nullptr;
    }
    ActionTimeline* action = readAction(data.getBytes(), static_cast<size_t>(data.getSize()), fileName);
    if (!action)
        return nullptr; // logged by the reader
    remember(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::readActionWithData(const gx::Data& data)
{
    // Nothing is looked up or remembered on this path: each call builds a new action and returns
    // it without cloning.
    if (data.getSize() <= 0) {
        gx::log("ActionTimelineCache: no bytes to read an action from");
        return nullptr;
    }
    return readActionWithData(data.getBytes(), static_cast<size_t>(data.getSize()));
}

ActionTimeline* ActionTimelineCache::readActionWithData(const uint8_t* bytes, size_t size)
{
    // The empty name makes the log lines speak of "a scene file".
    return readAction(bytes, size, std::string());
}

ActionTimeline* ActionTimelineCache::readAction(const uint8_t* bytes, size_t size, const std::string& name)
{
    const std::string named = name.empty() ? std::string("a scene file") : "\"" + name + "\"";
    // Timelines may share their frames: counted before the file is verified at every reference or a frame built.
    studio::detail::SceneShape shape;
    // Sharing costs few bytes but not few objects: 1000 timelines pointing at one list of 1000
    // frames would have ActionReader build 1,000,000 frames. A shape that cannot be read is not
    // refused here; the verification below decides about it.
    if (studio::detail::readSceneShape(bytes, size, 0, shape) && shape.frames > kMaxFrames) {
        gx::log("ActionTimelineCache: %s holds more than %zu frames; its action is refused", named.c_str(), kMaxFrames);
        return nullptr;
    }
    const schema::SceneFile* file = studio::detail::verifiedSceneFile(bytes, size);
    if (!file) {
        gx::log("ActionTimelineCache: the bytes are not a valid scene file");
        return nullptr;
    }
    // The reader keeps just the name for its log lines and is needed no longer than this call.
    return ActionReader(named).read(file);
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName)
{
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    serializer->setSimulator();
    flatbuffers::FlatBufferBuilder* builder = serializer->serializeFlatBuffersWithXMLFile(fileName);
    if (!builder)
        return nullptr; // logged by the converter
    // The action is built directly and not remembered, so a changed source file shows at the next
    // call. The read must come before purge, because the bytes belong to the builder that the
    // serializer handed out.
    ActionTimeline* action = readActionWithData(builder->GetBufferPointer(), builder->GetSize());
    serializer->purge();
    return action;
}

} // namespace studio::timeline
