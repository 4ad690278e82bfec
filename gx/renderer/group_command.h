#pragma once
// gx::GroupCommand: a render command standing for a render queue of its own, and the manager of queue ids.

#include "gx/renderer/render_command.h"
#include "gx/base/ref.h"

#include <unordered_map>
#include <vector>

namespace gx {

class Renderer;

/** Hands out render-queue ids of one renderer; released ids are reused last-released-first. */
class GroupCommandManager : public Ref
{
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    /** A free id, or the id of a queue newly appended to the renderer. */
    int acquireQueueId();
    /** Gives the id back for reuse; its queue stays. */
    void releaseQueueId(int queueId);

private:
    Renderer* m_renderer;
    std::unordered_map<int, bool> m_groupMapping;
    std::vector<int> m_unusedIds;
};

/** Render command (type 4): the renderer draws the commands queued under its id at its place in the queue. */
class GroupCommand : public RenderCommand
{
public:
    /** Takes a queue id from the director's renderer. */
    GroupCommand();
    /** Takes a queue id from the given renderer. */
    explicit GroupCommand(Renderer* renderer);
    ~GroupCommand() override;

    /** Resets it for reuse with a global order only. */
    void init(float globalOrder);

    /** The queue whose commands it stands for; push it with Renderer::pushGroup while queueing them. */
    int getRenderQueueID() const { return m_renderQueueID; }

private:
    GroupCommandManager* m_manager = nullptr;
    int m_renderQueueID = 0;
};

} // namespace gx
