#include "gx/renderer/group_command.h"

#include "gx/renderer/renderer.h"
#include "gx/director/director.h"

namespace gx {

// ---- GroupCommandManager

GroupCommandManager::GroupCommandManager(Renderer* renderer) : m_renderer(renderer)
{
    m_groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::acquireQueueId()
{
    int queueId;
    if (!m_unusedIds.empty()) {
        queueId = m_unusedIds.back();
        m_unusedIds.pop_back();
    } else {
        queueId = m_renderer->appendRenderQueue();
    }
    m_groupMapping[queueId] = true;
    return queueId;
}

void GroupCommandManager::releaseQueueId(int queueId)
{
    m_groupMapping[queueId] = false;
    m_unusedIds.push_back(queueId);
}

// ---- GroupCommand

GroupCommand::GroupCommand() : GroupCommand(Director::getInstance()->getRenderer()) {}

GroupCommand::GroupCommand(Renderer* renderer)
{
    m_type = Type::GROUP_COMMAND;
    if (!renderer)
        return;
    // Retained: the id goes back to this manager even when the command outlives a change of renderer.
    m_manager = renderer->getGroupCommandManager();
    m_manager->retain();
    m_renderQueueID = m_manager->acquireQueueId();
}

GroupCommand::~GroupCommand()
{
    // Out of the queues, with what was queued under it, before its id can be handed out again.
    withdrawFromQueues();
    if (m_manager) {
        m_manager->releaseQueueId(m_renderQueueID);
        m_manager->release();
    }
}

void GroupCommand::init(float globalOrder)
{
    m_globalOrder = globalOrder;
}

} // namespace gx
