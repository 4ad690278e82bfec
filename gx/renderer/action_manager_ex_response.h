#pragma once
// gx::ActionManagerExResponse: the draw-order batching singleton whose hooks every node visit calls.

#include <cstdint>

namespace gx {

class Node;

/**
 * Records the draws of a prepared container's items and replays them merged when its visit ends. Only a list
 * view prepares a container; until one is prepared no frame is open and every hook does nothing.
 */
class ActionManagerExResponse
{
public:
    /** One open frame: the visit of a prepared container. */
    struct ParallaxNodeDisguise
    {
        Node* container = nullptr;
        uint32_t depth = 0;
        int32_t selectedList = -1;
    };

    /** The one instance, created on first use and never destroyed. */
    static ActionManagerExResponse* getInstance();

    /** A node starts its visit (after its visibility check). */
    void beginVisit(Node* node);
    /** A node ends its visit. */
    void endVisit(Node* node);
    /** A container is about to visit this child: its draws go to the child's record list. */
    void selectList(Node* child);
    /** True while the draws of the current frame's selected list are being recorded. */
    bool isRecording() const { return m_currentFrame && m_currentFrame->selectedList >= 0; }
    /** Records the node's draw with the flags instead of drawing now; callers check isRecording first. */
    void recordDraw(Node* node, uint32_t flags);

private:
    ActionManagerExResponse() = default;

    ParallaxNodeDisguise* m_currentFrame = nullptr;
};

} // namespace gx
