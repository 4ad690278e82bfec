#pragma once
// studio::timeline::ActionTimelineCache: reads timeline actions from files once and hands out clones.

#include "gx/base/map.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gx {
class Data;
}

namespace studio::timeline {

class ActionTimeline;

/**
 * One prototype action per file name (exactly as the caller passed it); callers get independent clones. Binary
 * scene files (".gsb") are verified before anything in them is read: a damaged file gives null, one log line and
 * nothing cached. JSON action files give an action with the file's duration and speed and no timelines. A plain
 * singleton, main thread only; the director's reset ("director_reset") empties the shared instance.
 */
class ActionTimelineCache
{
public:
    /** Frames one action may hold, and one scene load may copy for the files it nests: 64 MB of frames at about 256
     *  bytes each. An action section holding more is refused with a log line. */
    static constexpr std::size_t kMaxFrames = 262144;

    static ActionTimelineCache* getInstance();
    /** Releases every loaded action and deletes the cache; the next getInstance starts empty. */
    static void destroyInstance();

    ActionTimelineCache() = default;
    ~ActionTimelineCache();

    void init() {}
    /** Forgets every loaded action. */
    void purge();
    /** Forgets the action loaded under that name; the next create reads the file again. */
    void removeAction(const std::string& fileName);

    /** By the text after the last ".", compared exactly: "gsb", "json" or "ExportJson"; anything else is null. */
    static ActionTimeline* createAction(const std::string& fileName);

    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionFromContent(const std::string& fileName, const std::string& content);
    /** The cached prototype (not a clone). */
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);

    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* createActionWithData(const gx::Data& data, const std::string& fileName);
    ActionTimeline* loadAnimationActionWithData(const gx::Data& data, const std::string& fileName);

    /** A new autoreleased action from the bytes of a scene file, not cached; null when the bytes are no valid
     *  scene file or lack a part the action needs. */
    ActionTimeline* readActionWithData(const gx::Data& data);
    ActionTimeline* readActionWithData(const uint8_t* bytes, size_t size);

    /** Converts a project XML file in memory (the converter stays in simulator mode) and reads its action: a new
     *  autoreleased action, not cached; null when the file cannot be converted. */
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

private:
    /** readActionWithData with the name log lines give. */
    ActionTimeline* readAction(const uint8_t* bytes, size_t size, const std::string& name);
    ActionTimeline* cloneOf(ActionTimeline* prototype) const;
    /** Caches the action; the shared cache also forgets everything at the director's next reset. */
    void remember(const std::string& fileName, ActionTimeline* action);

    gx::Map<std::string, ActionTimeline*> m_animationActions;
};

} // namespace studio::timeline
