#include "gx/studio/timeline/action_timeline.h"

#include "gx/studio/timeline/action_timeline_node.h"
#include "gx/studio/timeline/com_extension_data.h"
#include "gx/base/log.h"
#include "gx/scene/node.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace studio::timeline {

namespace {
// A listener that moves the timelines again from inside their walk nests one more walk; a listener that does so
// on every event would recurse without end.
constexpr int kMaxNestedWalks = 8;
} // namespace

// Walks the timelines as they stood when the walk began, each retained for the walk: a frame-event listener may
// remove timelines or stop and release the action itself while the walk runs.
class ActionTimeline::TimelineWalk
{
public:
    explicit TimelineWalk(ActionTimeline* action) : m_action(action)
    {
        m_action->retain();
        // The shared buffer serves the outermost walk; a walk started from inside one gets its own.
        m_timelines = m_action->m_walkDepth++ == 0 ? &m_action->m_walkBuffer : &m_nested;
        m_timelines->clear();
        for (Timeline* timeline : m_action->m_timelineList) {
            timeline->retain();
            m_timelines->push_back(timeline);
        }
    }

    ~TimelineWalk()
    {
        for (Timeline* timeline : *m_timelines)
            timeline->release();
        m_timelines->clear();
        --m_action->m_walkDepth;
        m_action->release();
    }

    TimelineWalk(const TimelineWalk&) = delete;
    TimelineWalk& operator=(const TimelineWalk&) = delete;

    /** False (with a log line) when walks already nest as deep as allowed. */
    static bool allowed(const ActionTimeline* action)
    {
        if (action->m_walkDepth < kMaxNestedWalks)
            return true;
        gx::log("ActionTimeline: a listener moved the timelines again %d walks deep; the innermost move is skipped",
                kMaxNestedWalks);
        return false;
    }

    const std::vector<Timeline*>& timelines() const { return *m_timelines; }

private:
    ActionTimeline* m_action;
    std::vector<Timeline*>* m_timelines = nullptr;
    std::vector<Timeline*> m_nested;
};

ActionTimeline* ActionTimeline::create()
{
    ActionTimeline* action = new (std::nothrow) ActionTimeline();
    if (!action)
        return nullptr;
    action->init();
    action->autorelease();
    return action;
}

ActionTimeline::ActionTimeline() = default;

ActionTimeline::~ActionTimeline()
{
    for (ActionTimelineNode* node : m_carriers)
        node->m_action = nullptr;
    // Timelines a script keeps alive must not point back at a dead action, nor keep its nodes.
    for (Timeline* timeline : m_timelineList) {
        timeline->setActionTimeline(nullptr);
        timeline->setNode(nullptr);
    }
}

void ActionTimeline::unlinkCarrier(const ActionTimelineNode* node)
{
    m_carriers.erase(std::remove(m_carriers.begin(), m_carriers.end(), node), m_carriers.end());
}

bool ActionTimeline::init()
{
    return true;
}

void ActionTimeline::play(const std::string& animationName, bool loop)
{
    auto it = m_animationInfos.find(animationName);
    if (it == m_animationInfos.end())
        return;
    gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex)
{
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, m_duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    m_startFrame = startIndex;
    m_endFrame = endIndex;
    m_currentFrame = currentFrameIndex;
    m_loop = loop;
    m_time = static_cast<float>(m_currentFrame) * m_frameInternal;
    resume();
    gotoFrame(m_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    m_startFrame = m_currentFrame = startIndex;
    m_time = static_cast<float>(m_currentFrame) * m_frameInternal;
    pause();
    gotoFrame(m_currentFrame);
}

void ActionTimeline::pause()
{
    m_playing = false;
}

void ActionTimeline::resume()
{
    m_playing = true;
}

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    if (frameIndex >= m_startFrame && frameIndex <= m_endFrame) {
        m_currentFrame = frameIndex;
        m_time = static_cast<float>(m_currentFrame) * m_frameInternal;
    }
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    if (!timeline)
        return;
    gx::Vector<Timeline*>& entry = m_timelineMap[timeline->getActionTag()];
    if (entry.contains(timeline))
        return;
    m_timelineList.pushBack(timeline);
    entry.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    if (!timeline)
        return;
    auto it = m_timelineMap.find(timeline->getActionTag());
    if (it == m_timelineMap.end() || !it->second.contains(timeline))
        return;
    // Held while it leaves both lists, which may hold its last references.
    timeline->retain();
    timeline->setActionTimeline(nullptr);
    it->second.erase(static_cast<size_t>(it->second.getIndex(timeline)));
    const std::ptrdiff_t index = m_timelineList.getIndex(timeline);
    if (index >= 0)
        m_timelineList.erase(static_cast<size_t>(index));
    timeline->release();
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo)
{
    if (m_animationInfos.count(animationInfo.name))
        return;
    m_animationInfos[animationInfo.name] = animationInfo;
    addFrameEndCallFunc(animationInfo.endIndex, animationInfo.name, animationInfo.clipEndCallBack);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName)
{
    auto it = m_animationInfos.find(animationName);
    if (it == m_animationInfos.end())
        return;
    removeFrameEndCallFunc(it->second.endIndex, animationName);
    m_animationInfos.erase(it);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) const
{
    return m_animationInfos.count(animationName) != 0;
}

const AnimationInfo& ActionTimeline::getAnimationInfo(const std::string& animationName) const
{
    static const AnimationInfo s_none;
    auto it = m_animationInfos.find(animationName);
    return it == m_animationInfos.end() ? s_none : it->second;
}

void ActionTimeline::setAnimationEndCallFunc(const std::string& animationName, const FrameEndCallFunc& func)
{
    auto it = m_animationInfos.find(animationName);
    if (it == m_animationInfos.end())
        return;
    it->second.clipEndCallBack = func;
    addFrameEndCallFunc(it->second.endIndex, animationName, func);
}

void ActionTimeline::addFrameEndCallFunc(int frameIndex, const std::string& funcKey, const FrameEndCallFunc& func)
{
    if (!func)
        return;
    m_frameEndCallFuncs[frameIndex][funcKey] = func;
}

void ActionTimeline::removeFrameEndCallFunc(int frameIndex, const std::string& funcKey)
{
    auto it = m_frameEndCallFuncs.find(frameIndex);
    if (it == m_frameEndCallFuncs.end())
        return;
    it->second.erase(funcKey);
    if (it->second.empty())
        m_frameEndCallFuncs.erase(it);
}

void ActionTimeline::removeFrameEndCallFuncs(int frameIndex)
{
    m_frameEndCallFuncs.erase(frameIndex);
}

void ActionTimeline::clearFrameEndCallFuncs()
{
    m_frameEndCallFuncs.clear();
}

ActionTimeline* ActionTimeline::clone() const
{
    ActionTimeline* action = create();
    if (!action)
        return nullptr;
    action->setDuration(m_duration);
    action->setTimeSpeed(m_timeSpeed);
    for (const auto& entry : m_timelineMap)
        for (Timeline* timeline : entry.second)
            action->addTimeline(timeline->clone());
    for (const auto& entry : m_animationInfos)
        action->addAnimationInfo(entry.second);
    return action;
}

void ActionTimeline::startWithTarget(gx::Node* target)
{
    Action::startWithTarget(target);
    if (!target)
        return;
    setTag(target->getTag());

    // Pre-order: the node, then each child's subtree; untagged nodes are skipped but their children are walked.
    std::vector<gx::Node*> pending{target};
    while (!pending.empty()) {
        gx::Node* node = pending.back();
        pending.pop_back();
        if (auto* data = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::kComponentName))) {
            auto it = m_timelineMap.find(data->getActionTag());
            if (it != m_timelineMap.end())
                for (Timeline* timeline : it->second)
                    timeline->setNode(node);
        }
        const gx::Vector<gx::Node*>& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(*child);
    }
}

void ActionTimeline::step(float delta)
{
    if (!m_playing || m_timelineMap.empty() || m_duration == 0)
        return;
    // Listeners run below may release the action; it lives to the end of the step.
    struct Hold
    {
        explicit Hold(ActionTimeline* a) : action(a) { action->retain(); }
        ~Hold() { action->release(); }
        ActionTimeline* action;
    } hold(this);

    m_time += static_cast<double>(m_timeSpeed * delta);
    const float currentFrameTime = static_cast<float>(m_currentFrame) * m_frameInternal;
    if (static_cast<float>(std::fabs(m_time - currentFrameTime)) < m_frameInternal)
        return;

    const float endFrameTime = static_cast<float>(m_endFrame) * m_frameInternal;
    const float endOffset = static_cast<float>(m_time - static_cast<double>(endFrameTime));
    if (endOffset < m_frameInternal) {
        m_currentFrame = static_cast<int>(m_time / static_cast<double>(m_frameInternal));
        stepToFrame(m_currentFrame);
        emitFrameEndCallFuncs(m_currentFrame);
        if (endOffset >= 0.0f && m_lastFrameListener) {
            const FrameEndCallFunc listener = m_lastFrameListener;
            listener();
        }
        return;
    }

    m_playing = m_loop;
    if (m_loop) {
        gotoFrameAndPlay(m_startFrame, m_endFrame, true);
        return;
    }
    m_time = static_cast<float>(m_endFrame) * m_frameInternal;
    if (m_currentFrame == m_endFrame)
        return;
    m_currentFrame = m_endFrame;
    stepToFrame(m_currentFrame);
    emitFrameEndCallFuncs(m_currentFrame);
    if (m_lastFrameListener) {
        const FrameEndCallFunc listener = m_lastFrameListener;
        listener();
    }
}

void ActionTimeline::start()
{
    gotoFrameAndPlay(0);
}

void ActionTimeline::stop()
{
    pause();
}

void ActionTimeline::emitFrameEvent(Frame* frame)
{
    if (m_frameEventListener) {
        // The listener may replace or clear itself while it runs.
        const FrameEventCallFunc listener = m_frameEventListener;
        listener(frame);
    }
}

void ActionTimeline::gotoFrame(int frameIndex)
{
    if (!m_target || !TimelineWalk::allowed(this))
        return;
    TimelineWalk walk(this);
    for (Timeline* timeline : walk.timelines())
        if (timeline->getActionTimeline() == this) // not removed by a listener meanwhile
            timeline->gotoFrame(static_cast<unsigned int>(frameIndex));
}

void ActionTimeline::stepToFrame(int frameIndex)
{
    if (!TimelineWalk::allowed(this))
        return;
    TimelineWalk walk(this);
    for (Timeline* timeline : walk.timelines())
        if (timeline->getActionTimeline() == this)
            timeline->stepToFrame(static_cast<unsigned int>(frameIndex));
}

void ActionTimeline::emitFrameEndCallFuncs(int frameIndex)
{
    auto it = m_frameEndCallFuncs.find(frameIndex);
    if (it == m_frameEndCallFuncs.end())
        return;
    // A copy: callbacks added or removed meanwhile count from the next call.
    const std::map<std::string, FrameEndCallFunc> callbacks = it->second;
    for (const auto& entry : callbacks)
        entry.second();
}

} // namespace studio::timeline
