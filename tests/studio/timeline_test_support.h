#pragma once
// Shared pieces of the timeline tests: a node that counts what frames call on it, a frame that records how its
// timeline enters it, and node trees tagged through their extension-data components.

#include "gx/studio/timeline/com_extension_data.h"
#include "gx/studio/timeline/node_timeline.h"
#include "gx/scene/blend_protocol.h"
#include "gx/scene/node.h"
#include "gx/scene/playable_protocol.h"

#include <string>
#include <vector>

namespace gx::test {

/** A node that blends and plays, and counts the setters the frames call. */
class ProbeNode : public Node, public BlendProtocol, public PlayableProtocol
{
public:
    static ProbeNode* create(const std::string& name = "")
    {
        auto* node = new ProbeNode();
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    void setRotation(float rotation) override
    {
        ++rotationCalls;
        Node::setRotation(rotation);
    }
    void setOpacity(uint8_t opacity) override
    {
        ++opacityCalls;
        Node::setOpacity(opacity);
    }
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blend = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return m_blend; }
    void start() override { plays.push_back("start"); }
    void stop() override { plays.push_back("stop"); }

    int rotationCalls = 0;
    int opacityCalls = 0;
    std::vector<std::string> plays;

private:
    BlendFunc m_blend;
};

/** Gives the node an extension-data component carrying the action tag. */
inline Node* tagged(Node* node, int actionTag)
{
    auto* data = studio::ComExtensionData::create();
    data->setActionTag(actionTag);
    node->addComponent(data);
    return node;
}

/** Logs every enter as "enter <own index> next <next's index> at <current index>". */
class RecordingFrame : public studio::timeline::Frame
{
public:
    static RecordingFrame* create(unsigned int index, std::vector<std::string>* log, bool enterWhenPassed = false)
    {
        auto* frame = new RecordingFrame();
        frame->setFrameIndex(index);
        frame->m_log = log;
        frame->m_enterWhenPassed = enterWhenPassed;
        frame->autorelease();
        return frame;
    }

    void onEnter(Frame* next, int currentFrameIndex) override
    {
        m_log->push_back("enter " + std::to_string(getFrameIndex()) + " next " +
                         std::to_string(next->getFrameIndex()) + " at " + std::to_string(currentFrameIndex));
    }
    void apply(float percent) override { lastPercent = percent; }
    Frame* clone() override { return create(getFrameIndex(), m_log, m_enterWhenPassed); }

    float lastPercent = -1.0f;

private:
    std::vector<std::string>* m_log = nullptr;
};

} // namespace gx::test
