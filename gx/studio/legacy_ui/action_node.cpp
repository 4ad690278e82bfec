#include "gx/studio/legacy_ui/action_node.h"

#include "gx/actions/action_interval.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/base/utils.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"
#include "gx/ui/ui_helper.h"
#include "gx/ui/widget.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace studio {

namespace {

int textToInt(const char* text)
{
    errno = 0;
    const long value = std::strtol(text != nullptr ? text : "", nullptr, 10);
    if (errno == ERANGE)
        return value < 0 ? INT_MIN : INT_MAX;
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float textToFloat(const char* text)
{
    return static_cast<float>(gx::utils::atof(text));
}

uint8_t toByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Each frame made from a record shares the record's index and easing.
template <class Frame>
Frame* makeFrame(ActionNode* node, int frameIndex, int easingType, const std::vector<float>& parameters)
{
    auto* frame = new Frame();
    frame->autorelease();
    frame->setFrameIndex(frameIndex);
    frame->setEasingType(easingType);
    frame->setEasingParameter(parameters);
    node->addFrame(frame);
    return frame;
}

} // namespace

ActionNode::ActionNode() = default;

ActionNode::~ActionNode()
{
    gx::detail::releaseAndClear(m_action);
    gx::detail::releaseAndClear(m_actionSpawn);
    gx::detail::releaseAndClear(m_object);
}

void ActionNode::setUnitTime(float unitTime)
{
    m_unitTime = std::isfinite(unitTime) && unitTime > 0.0f ? unitTime : 0.0f;
    refreshActionProperty();
}

void ActionNode::setObject(gx::Ref* object)
{
    gx::detail::setRetained(m_object, object);
}

void ActionNode::addFrame(ActionFrame* frame)
{
    if (frame == nullptr || frame->getFrameType() < 0 || frame->getFrameType() >= kKeyframeMax)
        return;
    m_frames[frame->getFrameType()].pushBack(frame);
}

const gx::Vector<ActionFrame*>& ActionNode::getFrames(int frameType) const
{
    static const gx::Vector<ActionFrame*> none;
    return frameType >= 0 && frameType < kKeyframeMax ? m_frames[frameType] : none;
}

// The smallest first index (first) or the largest last index over the non-empty lists.
int ActionNode::frameIndexBound(bool first) const
{
    bool found = false;
    int index = 0;
    for (const auto& frames : m_frames) {
        if (frames.empty())
            continue;
        const int candidate = first ? frames.front()->getFrameIndex() : frames.back()->getFrameIndex();
        if (!found || (first ? candidate < index : candidate > index))
            index = candidate;
        found = true;
    }
    return index;
}

float ActionNode::durationBetween(const ActionFrame* from, const ActionFrame* to) const
{
    // Frames listed out of order would give a negative duration.
    const double frames = double(to->getFrameIndex()) - double(from->getFrameIndex());
    return frames > 0.0 ? static_cast<float>(m_unitTime * frames) : 0.0f;
}

void ActionNode::initWithDictionary(const rapidjson::Value& dic, gx::Ref* root)
{
    if (dynamic_cast<gx::ui::Widget*>(root) == nullptr)
        return;
    DictionaryHelper* h = DictionaryHelper::getInstance();
    setActionTag(h->getIntValue(dic, "ActionTag"));
    const int records = h->getArrayCount(dic, "actionframelist");
    for (int i = 0; i < records; ++i) {
        const rapidjson::Value& record = h->getSubDictionary(dic, "actionframelist", i);
        const int frameIndex = h->getIntValue(record, "frameid");
        const int easingType = h->getIntValue(record, "tweenType");
        std::vector<float> parameters;
        const int count = h->getArrayCount(record, "tweenParameter");
        for (int j = 0; j < count; ++j)
            parameters.push_back(h->getFloatValueFromArray(record, "tweenParameter", j));

        if (h->checkObjectExist(record, "positionx")) {
            auto* frame = makeFrame<ActionMoveFrame>(this, frameIndex, easingType, parameters);
            frame->setPosition({h->getFloatValue(record, "positionx"), h->getFloatValue(record, "positiony")});
        }
        if (h->checkObjectExist(record, "scalex")) {
            auto* frame = makeFrame<ActionScaleFrame>(this, frameIndex, easingType, parameters);
            frame->setScaleX(h->getFloatValue(record, "scalex"));
            frame->setScaleY(h->getFloatValue(record, "scaley"));
        }
        if (h->checkObjectExist(record, "rotation"))
            makeFrame<ActionRotationFrame>(this, frameIndex, easingType, parameters)
                ->setRotation(h->getFloatValue(record, "rotation"));
        if (h->checkObjectExist(record, "opacity"))
            makeFrame<ActionFadeFrame>(this, frameIndex, easingType, parameters)
                ->setOpacity(h->getIntValue(record, "opacity"));
        if (h->checkObjectExist(record, "colorr")) {
            const gx::Color3B color{toByte(h->getIntValue(record, "colorr")), toByte(h->getIntValue(record, "colorg")),
                                    toByte(h->getIntValue(record, "colorb"))};
            makeFrame<ActionTintFrame>(this, frameIndex, easingType, parameters)->setColor(color);
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(BinaryDocument* loader, const BinaryNode* node, gx::Ref* root)
{
    if (loader == nullptr || node == nullptr)
        return;
    const BinaryNode* frameList = nullptr;
    for (const BinaryNode& child : detail::BinaryChildren(*node, *loader)) {
        const char* key = child.getName(loader);
        if (std::strcmp(key, "ActionTag") == 0)
            setActionTag(textToInt(child.getValueText(loader)));
        else if (std::strcmp(key, "actionframelist") == 0)
            frameList = &child;
    }

    if (frameList != nullptr) {
        // A frame is made when its last key arrives, with the values read so far; the index, easing, x and scale x
        // carry over from the record before.
        int frameIndex = 0, easingType = 0;
        float x = 0.0f, scaleX = 0.0f;
        for (const BinaryNode& record : detail::BinaryChildren(*frameList, *loader)) {
            std::vector<float> parameters;
            int red = 0, green = 255, blue = 255;
            for (const BinaryNode& field : detail::BinaryChildren(record, *loader)) {
                const char* key = field.getName(loader);
                const char* value = field.getValueText(loader);
                if (std::strcmp(key, "frameid") == 0) {
                    frameIndex = textToInt(value);
                } else if (std::strcmp(key, "tweenType") == 0) {
                    easingType = textToInt(value);
                } else if (std::strcmp(key, "tweenParameter") == 0) {
                    for (const BinaryNode& item : detail::BinaryChildren(field, *loader))
                        parameters.push_back(textToFloat(item.getValueText(loader)));
                } else if (std::strcmp(key, "positionx") == 0) {
                    x = textToFloat(value);
                } else if (std::strcmp(key, "positiony") == 0) {
                    makeFrame<ActionMoveFrame>(this, frameIndex, easingType, parameters)
                        ->setPosition({x, textToFloat(value)});
                } else if (std::strcmp(key, "scalex") == 0) {
                    scaleX = textToFloat(value);
                } else if (std::strcmp(key, "scaley") == 0) {
                    auto* frame = makeFrame<ActionScaleFrame>(this, frameIndex, easingType, parameters);
                    frame->setScaleX(scaleX);
                    frame->setScaleY(textToFloat(value));
                } else if (std::strcmp(key, "rotation") == 0) {
                    makeFrame<ActionRotationFrame>(this, frameIndex, easingType, parameters)
                        ->setRotation(textToFloat(value));
                } else if (std::strcmp(key, "opacity") == 0) {
                    makeFrame<ActionFadeFrame>(this, frameIndex, easingType, parameters)->setOpacity(textToInt(value));
                } else if (std::strcmp(key, "colorb") == 0) {
                    blue = textToInt(value);
                } else if (std::strcmp(key, "colorg") == 0) {
                    green = textToInt(value);
                } else if (std::strcmp(key, "colorr") == 0) {
                    red = textToInt(value);
                    makeFrame<ActionTintFrame>(this, frameIndex, easingType, parameters)
                        ->setColor({toByte(red), toByte(green), toByte(blue)});
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(gx::Ref* root)
{
    auto* widget = dynamic_cast<gx::ui::Widget*>(root);
    if (widget == nullptr)
        return;
    if (gx::ui::Widget* target = gx::ui::Helper::seekActionWidgetByActionTag(widget, m_actionTag))
        setObject(target);
}

gx::Node* ActionNode::getActionNode()
{
    return dynamic_cast<gx::Node*>(m_object);
}

gx::Spawn* ActionNode::refreshActionProperty()
{
    if (m_object == nullptr)
        return nullptr;
    gx::Vector<gx::FiniteTimeAction*> sequences;
    for (const auto& frames : m_frames) {
        if (frames.empty())
            continue;
        gx::Vector<gx::FiniteTimeAction*> actions;
        if (frames.size() == 1) {
            if (gx::ActionInterval* action = frames.front()->getAction(0.0f))
                actions.pushBack(action);
        }
        for (size_t i = 1; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            if (gx::ActionInterval* action = frame->getAction(durationBetween(frames.at(i - 1), frame)))
                actions.pushBack(action);
        }
        if (!actions.empty())
            if (gx::Sequence* sequence = gx::Sequence::create(actions))
                sequences.pushBack(sequence);
    }
    gx::detail::releaseAndClear(m_action);
    gx::detail::setRetained<gx::Spawn>(m_actionSpawn, sequences.empty() ? nullptr : gx::Spawn::create(sequences));
    return m_actionSpawn;
}

bool ActionNode::updateActionToTimeLine(float time)
{
    bool result = false;
    for (const auto& frames : m_frames) {
        for (size_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = m_unitTime * static_cast<float>(frame->getFrameIndex());
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                result = true;
                break;
            }
            if (frameTime < time)
                continue;
            if (i == 0) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
            } else {
                ActionFrame* previous = frames.at(i - 1);
                const float duration = durationBetween(previous, frame);
                const float previousTime = m_unitTime * static_cast<float>(previous->getFrameIndex());
                const float progress = duration > 0.0f ? std::clamp((time - previousTime) / duration, 0.0f, 1.0f)
                                                       : 1.0f;
                easingToFrame(duration, 1.0f, nullptr, previous);
                easingToFrame(duration, progress, previous, frame);
                result = true;
            }
            break;
        }
    }
    return result;
}

void ActionNode::easingToFrame(float duration, float progress, ActionFrame* srcFrame, ActionFrame* destFrame)
{
    if (destFrame == nullptr)
        return;
    gx::ActionInterval* action = destFrame->getAction(duration, srcFrame);
    gx::Node* node = getActionNode();
    if (action == nullptr || node == nullptr)
        return;
    action->startWithTarget(node);
    action->update(progress);
}

void ActionNode::playAction()
{
    if (m_object == nullptr || m_actionSpawn == nullptr)
        return;
    gx::Vector<gx::FiniteTimeAction*> one;
    one.pushBack(m_actionSpawn);
    gx::detail::setRetained<gx::Action>(m_action, gx::Sequence::create(one));
    runAction();
}

void ActionNode::stopAction()
{
    gx::Node* node = getActionNode();
    if (node != nullptr && m_action != nullptr)
        node->stopAction(m_action);
}

void ActionNode::runAction()
{
    gx::Node* node = getActionNode();
    if (node != nullptr && m_action != nullptr)
        node->runAction(m_action);
}

bool ActionNode::isActionDoneOnce()
{
    return m_action == nullptr || m_action->isDone();
}

} // namespace studio
