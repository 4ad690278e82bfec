#pragma once
// gx::RenderCommand: the base record that nodes fill during a visit and queue on the renderer.

#include "gx/base/math/math_fwd.h"

#include <cstdint>

namespace gx {

class Renderer;

/** Base of every render command: a type code, the global order it sorts by, and the 3D flags. A command destroyed
 *  while it waits in a renderer's queues takes itself out of them, so whatever owns a command (a node, a render
 *  texture's pending save) may go at any time before the frame is drawn. */
class RenderCommand
{
public:
    /** Type codes; the renderer switches on them instead of calling a virtual execute. */
    enum class Type : int32_t
    {
        UNKNOWN_COMMAND = 0,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    /** Visit flag that asks drawing classes to render as 3D. */
    static constexpr uint32_t kFlagsRenderAs3D = 8;

    /** Withdraws the command from the renderer whose queues hold it. */
    virtual ~RenderCommand();

    /** Stores the global order; with kFlagsRenderAs3D also the depth in the visiting camera's view. */
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    /** The kind of command. */
    Type getType() const { return m_type; }
    /** The global z-order it was queued with. */
    float getGlobalOrder() const { return m_globalOrder; }
    /** Whether a 3D command goes to the transparent group. */
    bool isTransparent() const { return m_isTransparent; }
    void setTransparent(bool transparent) { m_isTransparent = transparent; }
    /** Whether the renderer must never merge it with its neighbours. */
    bool isSkipBatching() const { return m_skipBatching; }
    void setSkipBatching(bool skip) { m_skipBatching = skip; }
    /** Whether it was queued for 3D rendering. */
    bool is3D() const { return m_is3D; }
    void set3D(bool value) { m_is3D = value; }
    /** Depth in the visiting camera's view; the sort key of transparent 3D commands. */
    float getDepth() const { return m_depth; }

protected:
    RenderCommand() = default;
    /** A copy is not queued, whatever the original is. */
    RenderCommand(const RenderCommand& other);
    RenderCommand& operator=(const RenderCommand& other);
    /** Takes the command out of the queues that hold it; a subclass calls it first where its own parts must
     *  still be alive while it goes (a group command's queue id). */
    void withdrawFromQueues();

    Type m_type = Type::UNKNOWN_COMMAND;
    float m_globalOrder = 0.0f;
    bool m_isTransparent = true;
    bool m_skipBatching = false;
    bool m_is3D = false;
    float m_depth = 0.0f;

private:
    friend class Renderer;
    friend class RenderQueue;

    // The renderer whose queues hold the command, and how many places there hold it; null and 0 once the frame is
    // drawn or dropped.
    Renderer* m_queuedIn = nullptr;
    uint32_t m_timesQueued = 0;
    // How many draw handlers deep, within one render, the command was queued (0: before the render).
    uint8_t m_handlerDepth = 0;
};

} // namespace gx
