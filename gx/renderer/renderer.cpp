#include "gx/renderer/renderer.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/render_command.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/director.h"

#include <algorithm>

namespace gx {

// ---- RenderQueue

void RenderQueue::push_back(RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    if (z < 0.0f)
        m_commands[GLOBALZ_NEG].push_back(command);
    else if (z > 0.0f)
        m_commands[GLOBALZ_POS].push_back(command);
    else if (!command->is3D())
        // Also where a NaN order lands: it compares neither below nor above zero.
        m_commands[GLOBALZ_ZERO].push_back(command);
    else if (command->isTransparent())
        m_commands[TRANSPARENT_3D].push_back(command);
    else
        m_commands[OPAQUE_3D].push_back(command);
    m_dirty = true;
}

size_t RenderQueue::size() const
{
    size_t total = 0;
    for (const auto& commands : m_commands)
        total += commands.size();
    return total;
}

void RenderQueue::sort()
{
    // Stable sorts: equal keys keep their order of arrival.
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(m_commands[TRANSPARENT_3D].begin(), m_commands[TRANSPARENT_3D].end(),
                     [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    std::stable_sort(m_commands[GLOBALZ_NEG].begin(), m_commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(m_commands[GLOBALZ_POS].begin(), m_commands[GLOBALZ_POS].end(), byGlobalOrder);
}

void RenderQueue::clear()
{
    for (auto& commands : m_commands)
        commands.clear();
    m_dirty = false;
}

void RenderQueue::saveRenderState()
{
    m_isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    m_isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    m_isDepthWrite = depthWrite != GL_FALSE;
}

void RenderQueue::restoreRenderState()
{
    if (m_isCullEnabled)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (m_isDepthEnabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(m_isDepthWrite ? GL_TRUE : GL_FALSE);
}

// ---- Renderer

Renderer::Renderer()
{
    m_commandGroupStack.push(0);
    m_renderGroups.emplace_back();
    m_beforeRenderEvent = new EventCustom("renderer_before_render");
    m_beforeRenderEvent->setUserData(this);
}

Renderer::~Renderer()
{
    m_beforeRenderEvent->release();
    if (m_buffersVBO[0] != 0)
        glDeleteBuffers(2, m_buffersVBO);
}

void Renderer::initGLView()
{
    if (m_buffersVBO[0] == 0)
        glGenBuffers(2, m_buffersVBO);
    m_glViewAssigned = true;
}

void Renderer::addCommand(RenderCommand* command)
{
    m_renderGroups[static_cast<size_t>(m_commandGroupStack.top())].push_back(command);
}

void Renderer::pushGroup(int renderQueueId)
{
    GX_ASSERT(renderQueueId >= 0 && static_cast<size_t>(renderQueueId) < m_renderGroups.size(),
              "Renderer::pushGroup: unknown render queue");
    if (renderQueueId >= 0 && static_cast<size_t>(renderQueueId) < m_renderGroups.size())
        m_commandGroupStack.push(renderQueueId);
}

void Renderer::popGroup()
{
    // The default queue stays at the bottom whatever the callers do.
    GX_ASSERT(m_commandGroupStack.size() > 1, "Renderer::popGroup without pushGroup");
    if (m_commandGroupStack.size() > 1)
        m_commandGroupStack.pop();
}

int Renderer::appendRenderQueue()
{
    m_renderGroups.emplace_back();
    return static_cast<int>(m_renderGroups.size() - 1);
}

void Renderer::render()
{
    // Announced on every call, also before a GL view is assigned.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(m_beforeRenderEvent);
    m_isRendering = true;
    if (m_glViewAssigned) {
        for (RenderQueue& queue : m_renderGroups) {
            if (queue.isDirty())
                queue.sort();
        }
        visitRenderQueue(m_renderGroups[0]);
    }
    clean();
    m_isRendering = false;
}

void Renderer::clean()
{
    for (RenderQueue& queue : m_renderGroups) {
        if (queue.isDirty())
            queue.clear();
    }
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::setDepthTest(bool enable)
{
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    m_isDepthTestFor2D = enable;
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    queue.saveRenderState();
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
        const auto groupId = static_cast<RenderQueue::QUEUE_GROUP>(group);
        const std::vector<RenderCommand*>& commands = queue.getSubQueue(groupId);
        if (commands.empty())
            continue;
        setStateForGroup(groupId);
        // By index: a command may queue more work while it executes.
        for (size_t i = 0; i < commands.size(); ++i)
            processRenderCommand(commands[i]);
    }
    queue.restoreRenderState();
}

void Renderer::setStateForGroup(RenderQueue::QUEUE_GROUP group)
{
    switch (group) {
    case RenderQueue::OPAQUE_3D:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        break;
    case RenderQueue::TRANSPARENT_3D:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        break;
    default:
        if (m_isDepthTestFor2D)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(m_isDepthTestFor2D ? GL_TRUE : GL_FALSE);
        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        break;
    }
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::CUSTOM_COMMAND:
        static_cast<CustomCommand*>(command)->execute();
        break;
    default:
        // Triangle batches, groups and primitives join when their commands exist.
        break;
    }
}

} // namespace gx
