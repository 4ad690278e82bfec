#include "gx/renderer/renderer.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/batch_command.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/group_command.h"
#include "gx/renderer/primitive.h"
#include "gx/renderer/primitive_command.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/configuration.h"
#include "gx/runtime/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx {

namespace {

constexpr int kInitialBatchCapacity = 500;
constexpr size_t kQueuedTrianglesReserve = 64;

// Logs every pending GL error, one line each; true when there was one.
bool logGLErrors(const char* function, int line)
{
    bool any = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        gx::log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, function, line);
        any = true;
    }
    return any;
}

void enableOrDisable(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

// The batched vertex layout: position, colour (normalised bytes), texture coordinates.
void setBatchedVertexPointers()
{
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

} // namespace

// ---- RenderQueue

void RenderQueue::push_back(RenderCommand* command)
{
    ++command->m_timesQueued;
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
    if (m_hasEmptyPlaces) {
        for (auto& commands : m_commands)
            commands.erase(std::remove(commands.begin(), commands.end(), nullptr), commands.end());
        m_hasEmptyPlaces = false;
    }
    // Stable sorts: equal keys keep their order of arrival. A NaN depth sorts as the nearest, so the ordering
    // stays strict and weak.
    auto depthKey = [](const RenderCommand* command) {
        const float depth = command->getDepth();
        return std::isnan(depth) ? -INFINITY : depth;
    };
    std::stable_sort(m_commands[TRANSPARENT_3D].begin(), m_commands[TRANSPARENT_3D].end(),
                     [&](const RenderCommand* a, const RenderCommand* b) { return depthKey(a) > depthKey(b); });
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(m_commands[GLOBALZ_NEG].begin(), m_commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(m_commands[GLOBALZ_POS].begin(), m_commands[GLOBALZ_POS].end(), byGlobalOrder);
}

void RenderQueue::clear()
{
    for (auto& commands : m_commands) {
        for (RenderCommand* command : commands) {
            if (command && --command->m_timesQueued == 0)
                command->m_queuedIn = nullptr;
        }
        commands.clear();
    }
    m_dirty = false;
    m_hasEmptyPlaces = false;
}

void RenderQueue::emptyPlaces()
{
    for (auto& commands : m_commands) {
        for (RenderCommand*& place : commands) {
            if (!place)
                continue;
            if (--place->m_timesQueued == 0)
                place->m_queuedIn = nullptr;
            place = nullptr;
            m_hasEmptyPlaces = true;
        }
    }
}

void RenderQueue::remove(const RenderCommand* command, bool keepPlaces)
{
    for (auto& commands : m_commands) {
        if (keepPlaces) {
            for (RenderCommand*& place : commands) {
                if (place == command) {
                    place = nullptr;
                    m_hasEmptyPlaces = true;
                }
            }
        } else {
            commands.erase(std::remove(commands.begin(), commands.end(), command), commands.end());
        }
    }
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
    RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState();
    enableOrDisable(GL_CULL_FACE, m_isCullEnabled);
    if (mirror)
        mirror->setCullFace(m_isCullEnabled);
    enableOrDisable(GL_DEPTH_TEST, m_isDepthEnabled);
    if (mirror)
        mirror->setDepthTest(m_isDepthEnabled);
    glDepthMask(m_isDepthWrite ? GL_TRUE : GL_FALSE);
    if (mirror)
        mirror->setDepthWrite(m_isDepthWrite);
}

// ---- Renderer: queues and frame

Renderer::Renderer()
    : m_verts(new V3F_C4B_T2F[kMaxBatchVertices]), m_indices(new uint16_t[kMaxBatchIndices]),
      m_triBatchesToDraw(kInitialBatchCapacity)
{
    m_commandGroupStack.push(0);
    m_renderGroups.emplace_back();
    m_queuedTriangleCommands.reserve(kQueuedTrianglesReserve);
    m_groupCommandManager = new GroupCommandManager(this);
    m_beforeRenderEvent = new EventCustom("renderer_before_render");
    m_beforeRenderEvent->setUserData(this);
}

Renderer::~Renderer()
{
    // Commands that outlive the renderer must not try to leave it later.
    for (RenderQueue& queue : m_renderGroups)
        queue.clear();
    m_groupCommandManager->release();
    m_beforeRenderEvent->release();
    if (m_quadbuffersVBO[0] != 0)
        glDeleteBuffers(2, m_quadbuffersVBO);
    if (m_quadVAO != 0) {
        glext::deleteVertexArraysOES(1, &m_quadVAO);
        GL::bindVAO(0);
    }
}

void Renderer::initGLView()
{
    if (m_glViewAssigned)
        return;
    Configuration* configuration = Configuration::getInstance();
    m_useVAO = configuration->supportsShareableVAO() && configuration->supportsMapBuffer() && !m_forceClientBuffers;
    if (m_useVAO) {
        glext::genVertexArraysOES(1, &m_quadVAO);
        GL::bindVAO(m_quadVAO);
        glGenBuffers(2, m_quadbuffersVBO);
        glBindBuffer(GL_ARRAY_BUFFER, m_quadbuffersVBO[0]);
        // The attribute set-up is part of the vertex array object's state.
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        setBatchedVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadbuffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(uint16_t) * kMaxBatchIndices, m_indices.get(), GL_STATIC_DRAW);
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glGenBuffers(2, m_quadbuffersVBO);
    }
    logGLErrors("initGLView", __LINE__);
    m_glViewAssigned = true;
}

void Renderer::addCommand(RenderCommand* command)
{
    GX_ASSERT(command, "Renderer::addCommand: the command should not be null");
    if (!command)
        return;
    // A command waits in one renderer at a time.
    if (command->m_timesQueued != 0 && command->m_queuedIn != this)
        command->withdrawFromQueues();
    command->m_queuedIn = this;
    m_renderGroups[static_cast<size_t>(m_commandGroupStack.top())].push_back(command);
}

void Renderer::withdraw(RenderCommand* command)
{
    // While render runs, the queues and the batch are walked by index: their places stay, empty.
    for (RenderQueue& queue : m_renderGroups)
        queue.remove(command, m_isRendering);
    if (m_isRendering) {
        for (TrianglesCommand*& queued : m_queuedTriangleCommands) {
            if (queued && static_cast<RenderCommand*>(queued) == command)
                queued = nullptr;
        }
        for (TriBatchToDraw& batch : m_triBatchesToDraw) {
            if (batch.cmd && static_cast<RenderCommand*>(batch.cmd) == command)
                batch.cmd = nullptr;
        }
    }
    command->m_timesQueued = 0;
    command->m_queuedIn = nullptr;
    // What was queued under a group that goes is never drawn: its queue id may be handed out again.
    if (command->getType() == RenderCommand::Type::GROUP_COMMAND) {
        const int queueId = static_cast<GroupCommand*>(command)->getRenderQueueID();
        if (queueId > 0 && static_cast<size_t>(queueId) < m_renderGroups.size()) {
            RenderQueue& queue = m_renderGroups[static_cast<size_t>(queueId)];
            if (m_isRendering)
                queue.emptyPlaces();
            else
                queue.clear();
        }
    }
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
    m_queuedTriangleCommands.clear();
    m_filledVertex = 0;
    m_filledIndex = 0;
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState())
        mirror->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable)
{
    RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState();
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (mirror) {
            mirror->setDepthTest(true);
            mirror->setDepthFunction(GL_LEQUAL);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
        if (mirror)
            mirror->setDepthTest(false);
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
        for (size_t i = 0; i < commands.size(); ++i) {
            // Empty: withdrawn by a command that ran before it.
            if (commands[i])
                processRenderCommand(commands[i]);
        }
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::setStateForGroup(RenderQueue::QUEUE_GROUP group)
{
    bool depthTest = m_isDepthTestFor2D;
    bool depthWrite = m_isDepthTestFor2D;
    bool blend = true;
    bool cullFace = false;
    if (group == RenderQueue::OPAQUE_3D) {
        depthTest = depthWrite = cullFace = true;
        blend = false;
    } else if (group == RenderQueue::TRANSPARENT_3D) {
        depthTest = cullFace = true;
        depthWrite = false;
    }
    enableOrDisable(GL_DEPTH_TEST, depthTest);
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    enableOrDisable(GL_BLEND, blend);
    enableOrDisable(GL_CULL_FACE, cullFace);
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState()) {
        mirror->setDepthTest(depthTest);
        mirror->setDepthWrite(depthWrite);
        mirror->setBlend(blend);
        mirror->setCullFace(cullFace);
    }
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::TRIANGLES_COMMAND:
        queueTriangles(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND: {
        flush();
        const int queueId = static_cast<GroupCommand*>(command)->getRenderQueueID();
        const bool known = queueId >= 0 && static_cast<size_t>(queueId) < m_renderGroups.size();
        // Queue 0 and the queues being visited are already on the way down: entering them again never ends.
        const bool entered = queueId == 0 || std::find(m_visitingQueues.begin(), m_visitingQueues.end(), queueId) !=
                                                 m_visitingQueues.end();
        if (!known || entered) {
            gx::log("Renderer: a group command names render queue %d, which %s; it is skipped", queueId,
                    known ? "is already being drawn" : "does not exist");
            break;
        }
        m_visitingQueues.push_back(queueId);
        visitRenderQueue(m_renderGroups[static_cast<size_t>(queueId)]);
        m_visitingQueues.pop_back();
        break;
    }
    case RenderCommand::Type::PRIMITIVE_COMMAND: {
        flush();
        auto* primitiveCommand = static_cast<PrimitiveCommand*>(command);
        primitiveCommand->execute();
        if (Primitive* primitive = primitiveCommand->getPrimitive()) {
            addDrawnBatches(1);
            addDrawnVertices(static_cast<size_t>(std::max(primitive->getCount(), 0)));
        }
        break;
    }
    default:
        // Unknown kinds are skipped.
        break;
    }
}

// ---- Renderer: batched triangles

void Renderer::queueTriangles(TrianglesCommand* command)
{
    const int vertexCount = command->getVertexCount();
    const int indexCount = command->getIndexCount();
    const bool fits = vertexCount >= 0 && indexCount >= 0 && vertexCount <= kMaxBatchVertices &&
                      indexCount <= kMaxBatchIndices && (vertexCount == 0 || command->getVertices()) &&
                      (indexCount == 0 || command->getIndices());
    if (!fits) {
        gx::log("Renderer: a triangles command of %d vertices and %d indices does not fit the batch buffers (%d, %d); "
                "it is not drawn",
                vertexCount, indexCount, kMaxBatchVertices, kMaxBatchIndices);
        return;
    }
    if (m_filledVertex + vertexCount > kMaxBatchVertices || m_filledIndex + indexCount > kMaxBatchIndices)
        drawBatchedTriangles();
    m_queuedTriangleCommands.push_back(command);
    m_filledVertex += vertexCount;
    m_filledIndex += indexCount;
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command)
{
    const int vertexCount = command->getVertexCount();
    V3F_C4B_T2F* vertices = m_verts.get() + m_filledVertex;
    if (vertexCount > 0)
        std::memcpy(vertices, command->getVertices(), sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertexCount));

    // Uploaded in world space, so commands with different model-views share one draw.
    const float* m = command->getModelView().m;
    for (int i = 0; i < vertexCount; ++i) {
        Vec3& p = vertices[i].vertices;
        const float x = p.x;
        const float y = p.y;
        const float z = p.z;
        p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }

    const int indexCount = command->getIndexCount();
    const unsigned short* indices = command->getIndices();
    uint16_t* target = m_indices.get() + m_filledIndex;
    const auto base = static_cast<uint16_t>(m_filledVertex);
    for (int i = 0; i < indexCount; ++i)
        target[i] = static_cast<uint16_t>(indices[i] + base);

    m_filledVertex += vertexCount;
    m_filledIndex += indexCount;
}

bool Renderer::uploadBatchedVertices()
{
    const auto vertexBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F) * static_cast<size_t>(m_filledVertex));
    if (m_useVAO) {
        GL::bindVAO(m_quadVAO);
        glBindBuffer(GL_ARRAY_BUFFER, m_quadbuffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_STATIC_DRAW);
        logGLErrors("drawBatchedTriangles", __LINE__);
        void* buffer = glext::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (!buffer) {
            logGLErrors("drawBatchedTriangles", __LINE__);
            return false;
        }
        std::memcpy(buffer, m_verts.get(), static_cast<size_t>(vertexBytes));
        glext::unmapBufferOES(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, m_quadbuffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, m_verts.get(), GL_DYNAMIC_DRAW);
        if (logGLErrors("drawBatchedTriangles", __LINE__))
            return false;
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setBatchedVertexPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadbuffersVBO[1]);
    const auto indexBytes = static_cast<GLsizeiptr>(sizeof(uint16_t) * static_cast<size_t>(m_filledIndex));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, m_indices.get(), GL_STATIC_DRAW);
    return true;
}

void Renderer::discardBatchedTriangles()
{
    m_queuedTriangleCommands.clear();
    m_filledVertex = 0;
    m_filledIndex = 0;
}

void Renderer::drawBatchedTriangles()
{
    if (m_queuedTriangleCommands.empty())
        return;

    // Build the batches: runs of commands with equal material ids, cut by commands that skip batching.
    m_filledVertex = 0;
    m_filledIndex = 0;
    m_triBatchesToDraw[0] = TriBatchToDraw();
    size_t batch = 0;
    uint32_t previousMaterialId = static_cast<uint32_t>(-1);
    bool first = true;
    for (TrianglesCommand* command : m_queuedTriangleCommands) {
        if (!command)
            continue;
        fillVerticesAndIndices(command);
        const bool batchable = !command->isSkipBatching();
        if (batchable && (first || command->getMaterialID() == previousMaterialId)) {
            m_triBatchesToDraw[batch].indicesToDraw += command->getIndexCount();
            m_triBatchesToDraw[batch].cmd = command;
        } else {
            if (!first) {
                ++batch;
                m_triBatchesToDraw[batch].offset =
                    m_triBatchesToDraw[batch - 1].offset + m_triBatchesToDraw[batch - 1].indicesToDraw;
            }
            m_triBatchesToDraw[batch].cmd = command;
            m_triBatchesToDraw[batch].indicesToDraw = command->getIndexCount();
        }
        previousMaterialId = batchable ? command->getMaterialID() : static_cast<uint32_t>(-1);
        if (batch + 1 >= m_triBatchesToDraw.size())
            m_triBatchesToDraw.resize(static_cast<size_t>(static_cast<double>(m_triBatchesToDraw.size()) * 1.4));
        first = false;
    }

    if (m_filledIndex == 0) {
        // Nothing to upload: mapping an empty buffer would only fail.
        discardBatchedTriangles();
        return;
    }
    if (!uploadBatchedVertices()) {
        // Dropped rather than kept for the next flush, which could then overflow the staging arrays.
        if (m_useVAO)
            GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        discardBatchedTriangles();
        return;
    }

    for (size_t i = 0; i <= batch; ++i) {
        const TriBatchToDraw& draw = m_triBatchesToDraw[i];
        // Withdrawn while an earlier batch applied its material.
        if (!draw.cmd)
            continue;
        draw.cmd->applyMaterial();
        glDrawElements(GL_TRIANGLES, draw.indicesToDraw, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(draw.offset) * sizeof(uint16_t)));
        m_drawnBatches += 1;
        m_drawnVertices += static_cast<size_t>(draw.indicesToDraw);
    }

    if (m_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    discardBatchedTriangles();
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    Camera* camera = Camera::getVisitingCamera();
    if (!scene || !camera || camera != scene->getDefaultCamera())
        return true;

    const Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
    const float halfWidth = size.width / 2.0f;
    const float halfHeight = size.height / 2.0f;
    Vec3 centre(halfWidth, halfHeight, 0.0f);
    transform.transformPoint(&centre);
    const Vec2 onScreen = camera->projectGL(centre);

    // Half extents of the transformed box, in world units: the default camera maps one unit to one point.
    const float* m = transform.m;
    const float hx =
        std::max(std::fabs(halfWidth * m[0] + halfHeight * m[4]), std::fabs(halfWidth * m[0] - halfHeight * m[4]));
    const float hy =
        std::max(std::fabs(halfWidth * m[1] + halfHeight * m[5]), std::fabs(halfWidth * m[1] - halfHeight * m[5]));
    const Rect grown(visible.origin.x - hx, visible.origin.y - hy, visible.size.width + 2.0f * hx,
                     visible.size.height + 2.0f * hy);
    return grown.containsPoint(onScreen);
}

} // namespace gx
