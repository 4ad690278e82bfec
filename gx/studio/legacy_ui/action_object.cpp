/*
 * Plays a set of tracks as one action. The init methods build the tracks from JSON or binary data,
 * addActionNode appends further ones, and both ways hand the track this object's unit time. play
 * resets the tracks to time 0, starts them and schedules simulationActionUpdate, which polls them
 * until all are done, runs the end callback and then restarts or ends the run. stop raises
 * m_stops, and the check compares that count around the callback to learn whether the run it was
 * finishing still stands.
 */
#include "gx/studio/legacy_ui/action_object.h"

#include "gx/actions/action_instant.h"
#include "gx/studio/legacy_ui/action_node.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/base/scheduler.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace studio {

namespace {

// Infinity would pass the > 0 test alone, so isfinite is needed: -0.5, NaN and infinity all become
// 0, while 0.05 is kept.
float validUnitTime(float unitTime)
{
    return std::isfinite(unitTime) && unitTime > 0.0f ? unitTime : 0.0f;
}

} // namespace

ActionObject::ActionObject() : m_scheduler(gx::Director::getInstance()->getScheduler())
{
    // Holding a reference keeps the scheduler alive for the unscheduling in the destructor.
    if (m_scheduler != nullptr)
        m_scheduler->retain();
}

ActionObject::~ActionObject()
{
    if (m_scheduler != nullptr) {
        // Unscheduling has to come before release, after which the pointer may no longer be valid.
        m_scheduler->unscheduleAllForTarget(this);
        m_scheduler->release();
    }
    gx::detail::releaseAndClear(m_callback);
}

void ActionObject::setName(const char* name)
{
    m_name = name != nullptr ? name : "";
}

void ActionObject::setUnitTime(float unitTime)
{
    m_unitTime = validUnitTime(unitTime);
    // m_totalTime stays as read: 20 frames read at 0.1 keep a total of 2.0 even when the unit time
    // becomes 0.05.
    for (ActionNode* node : m_actionNodes)
        node->setUnitTime(m_unitTime);
}

int ActionObject::addReadTrack(ActionNode* node)
{
    node->setUnitTime(m_unitTime);
    m_actionNodes.pushBack(node);
    // Frames from index 5 to 25 give a length of 20; a track without frames gives 0.
    return std::max(0, node->getLastFrameIndex() - node->getFirstFrameIndex());
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, gx::Ref* root)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    setName(h->getStringValue(dic, "name"));
    setLoop(h->getBooleanValue(dic, "loop"));
    // The unit time must be known before the tracks are read, because addReadTrack passes it to
    // them.
    m_unitTime = validUnitTime(h->getFloatValue(dic, "unittime"));
    int longest = 0;
    const int count = h->getArrayCount(dic, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(h->getSubDictionary(dic, "actionnodelist", i), root);
        longest = std::max(longest, addReadTrack(node));
    }
    // The longest track decides: lengths of 20 and 35 frames at 0.1 give 3.5 seconds.
    m_totalTime = m_unitTime * static_cast<float>(longest);
}

void ActionObject::initWithBinary(BinaryDocument* loader, const BinaryNode* node, gx::Ref* root)
{
    if (loader == nullptr || node == nullptr)
        return;
    // The track list is only noted in this pass and read after it, so a "unittime" key that
    // follows "actionnodelist" in the file still reaches the tracks.
    const BinaryNode* tracks = nullptr;
    for (const BinaryNode& child : detail::BinaryChildren(*node, *loader)) {
        const char* key = child.getName(loader);
        const char* value = child.getValueText(loader);
        if (std::strcmp(key, "name") == 0)
            setName(value);
        else if (std::strcmp(key, "loop") == 0)
            setLoop(std::strtol(value, nullptr, 10) == 1);
        else if (std::strcmp(key, "unittime") == 0)
            m_unitTime = validUnitTime(static_cast<float>(gx::utils::atof(value)));
        else if (std::strcmp(key, "actionnodelist") == 0)
            tracks = &child;
    }
    if (tracks == nullptr)
        return;
    int longest = 0;
    for (const BinaryNode& item : detail::BinaryChildren(*tracks, *loader)) {
        auto* track = new ActionNode();
        track->autorelease();
        track->initWithBinary(loader, &item, root);
        longest = std::max(longest, addReadTrack(track));
    }
    m_totalTime = m_unitTime * static_cast<float>(longest);
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (node == nullptr)
        return;
    m_actionNodes.pushBack(node);
    node->setUnitTime(m_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    const std::ptrdiff_t index = node != nullptr ? m_actionNodes.getIndex(node) : -1;
    if (index >= 0)
        m_actionNodes.erase(static_cast<size_t>(index));
}

void ActionObject::play()
{
    // Stopping first ends a run in progress and raises m_stops, which is how the check notices a
    // play made by its own callback.
    stop();
    m_currentTime = 0.0f;
    // A copy: a track's action may run code that changes the list.
    const gx::Vector<ActionNode*> nodes = m_actionNodes;
    // All tracks take their state at time 0 before the first one starts playing.
    for (ActionNode* node : nodes)
        node->updateActionToTimeLine(0.0f);
    for (ActionNode* node : nodes)
        node->playAction();
    m_playing = true;
    // An interval of 0 calls the check on every frame.
    if (m_scheduler != nullptr)
        m_scheduler->schedule(GX_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0.0f, false);
}

void ActionObject::play(gx::CallFunc* func)
{
    play();
    gx::detail::setRetained(m_callback, func);
}

void ActionObject::pause()
{
    m_playing = false;
}

void ActionObject::stop()
{
    ++m_stops;
    const gx::Vector<ActionNode*> nodes = m_actionNodes;
    for (ActionNode* node : nodes)
        node->stopAction();
    m_playing = false;
    if (m_scheduler != nullptr)
        m_scheduler->unschedule(GX_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
}

void ActionObject::updateToFrameByTime(float time)
{
    m_currentTime = time;
    const gx::Vector<ActionNode*> nodes = m_actionNodes;
    for (ActionNode* node : nodes)
        node->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float)
{
    // One unfinished track ends the check for this frame; with no tracks at all the run finishes
    // at the first check.
    for (ActionNode* node : m_actionNodes)
        if (!node->isActionDoneOnce())
            return;
    const unsigned stops = m_stops;
    if (m_callback != nullptr) {
        m_callback->execute();
    }
    // A callback that stopped or restarted the action has settled what comes next.
    if (m_stops != stops)
        return;
    if (m_loop) {
        // The callback is kept, so a looping action calls it once per round.
        play();
    } else {
        m_playing = false;
        if (m_scheduler != nullptr)
            m_scheduler->unschedule(GX_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
}

} // namespace studio
