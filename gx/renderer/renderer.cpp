/*
 * Collects render commands into queues, sorts them and turns them into GL calls. Commands enter
 * through addCommand, which files them under the queue on top of the group stack; render sorts the
 * queues, walks queue 0 and descends into another queue when it meets a group command naming it.
 * Triangles commands are gathered and merged into shared draws, while the other kinds flush that
 * gathering first, so drawing order is kept. GL state set directly is also written to the default
 * state block, which later binds compare against. Drawing queued while the application is inactive
 * is set aside turn by turn, with what it reads retained or copied, and is replayed or dropped
 * later.
 */
#include "gx/renderer/renderer.h"

#include "gx/base/turn.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/batch_command.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/group_command.h"
#include "gx/renderer/primitive.h"
#include "gx/renderer/primitive_command.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/log.h"
#include "gx/base/ref.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/platform/application_notices.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx {

namespace {

constexpr int kInitialBatchCapacity = 500;
// The streamed buffers hold one full flush: 16-bit indices reach every vertex of them, so the vertex array object's
// pointers never move and only the indices carry a flush's place.
constexpr int kStreamVertices = Renderer::kMaxBatchVertices;
constexpr int kStreamIndices = Renderer::kMaxBatchIndices;
constexpr size_t kQueuedTrianglesReserve = 64;
// A render from inside a render would walk the queues being walked and run the command that called it again.
constexpr const char* kNestedRender = "Renderer::render: called from inside a render (a draw handler or custom "
                                      "command it runs); a render runs to its end before the next starts";

// Logs every pending GL error, one line each; true when there was one.
bool logGLErrors(const char* function, int line)
{
    // GL can hold more than one error flag, so the loop reads until GL_NO_ERROR; an error left
    // behind would be blamed on a later check.
    bool any = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        gx::log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, function, line);
        any = true;
    }
    return any;
}

// Changes GL alone. Callers write the same value to the default state block, or later binds would
// skip or repeat calls on a wrong belief about GL.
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
    // The last arguments are byte offsets into whatever buffer is bound to GL_ARRAY_BUFFER at the
    // time of the call, so the vertex buffer must be bound first. Enabling attributes 0 to 2 is
    // left to the caller.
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
    // Counts places, not queues: a command pushed twice holds 2, and keeps its link to the
    // renderer until both places have been given back.
    ++command->m_timesQueued;
    const float z = command->getGlobalOrder();
    // The global order outranks the 3D flags: a transparent 3D command with order -1 goes to
    // GLOBALZ_NEG, and its depth is then not used for sorting. Only order zero (or NaN) looks at
    // is3D and isTransparent.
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
    // Renderer sorts and cleans dirty queues only, so a push that left this unset would leave its
    // commands unsorted and never cleared.
    m_dirty = true;
}

size_t RenderQueue::size() const
{
    // Places emptied during a render still count until sort or clear drops them, so a non-zero
    // size does not prove that a command is left to draw.
    size_t total = 0;
    for (const auto& commands : m_commands)
        total += commands.size();
    return total;
}

void RenderQueue::sort()
{
    // The comparators below dereference both sides, so the null places must be gone before
    // sorting.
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
    // Descending depth: depths 2, 9, 5 are drawn as 9, 5, 2, so blending lays the nearer over the
    // farther. GLOBALZ_ZERO and OPAQUE_3D are not sorted and keep their order of arrival.
    std::stable_sort(m_commands[TRANSPARENT_3D].begin(), m_commands[TRANSPARENT_3D].end(),
                     [&](const RenderCommand* a, const RenderCommand* b) { return depthKey(a) > depthKey(b); });
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    // Ascending order: -3 is drawn before -1, and 1 before 4.
    std::stable_sort(m_commands[GLOBALZ_NEG].begin(), m_commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(m_commands[GLOBALZ_POS].begin(), m_commands[GLOBALZ_POS].end(), byGlobalOrder);
}

// Reads each command it still holds, so a command must leave the queue before it is destroyed. The
// link to the renderer is cut when the last place goes, wherever that place is.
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

// Used in place of clear while the queues are being walked: the vectors keep their length, so
// indices into them stay valid. The dirty flag is left as it is, and the clean that ends the
// render removes the empty places.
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

// Takes out every occurrence, as a command may have been pushed more than once. The command's
// place count is not touched here; Renderer::withdraw sets it to zero after going through all the
// queues.
bool RenderQueue::remove(const RenderCommand* command, bool keepPlaces)
{
    bool held = false;
    for (auto& commands : m_commands) {
        if (keepPlaces) {
            for (RenderCommand*& place : commands) {
                if (place == command) {
                    place = nullptr;
                    m_hasEmptyPlaces = true;
                    held = true;
                }
            }
        } else {
            const auto end = std::remove(commands.begin(), commands.end(), command);
            held = held || end != commands.end();
            commands.erase(end, commands.end());
        }
    }
    return held;
}

void RenderQueue::saveRenderState()
{
    // Asked of GL rather than of the default state block, so the answer holds even where the two
    // differ. The values are stored per queue, so a group drawn inside another queue does not
    // overwrite what the outer one saved.
    m_isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    m_isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    m_isDepthWrite = depthWrite != GL_FALSE;
}

void RenderQueue::restoreRenderState()
{
    // Each GL call is paired with the same change to the default state block, which may be null
    // before RenderState::initialize and after finalize. Blending is not part of what is saved and
    // restored.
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

// ---- Renderer: drawing kept while the application is inactive

// One turn's drawing, kept with what it reads: the commands' owners the turn held, the program states, atlases,
// programs and primitives they point at, and copies of their triangles, whose owners may replace or free them.
struct Renderer::KeptDrawing
{
    // A triangles command together with its own copy of the geometry. Queues point at the command
    // inside, so the object must keep its address; it is held by unique_ptr for that, as a vector
    // of plain objects would move them when it grows.
    struct Triangles
    {
        explicit Triangles(const TrianglesCommand& original)
            : command(original),
              vertices(original.getVertices(), original.getVertices() + std::max(original.getVertexCount(), 0)),
              indices(original.getIndices(), original.getIndices() + std::max(original.getIndexCount(), 0))
        {
            // The copied command still points at the original's arrays until this call; without
            // it, replaying would read memory the owner may have freed.
            command.relocate(vertices.data(), indices.data());
        }
        TrianglesCommand command;
        std::vector<V3F_C4B_T2F> vertices;
        std::vector<unsigned short> indices;
    };

    KeptDrawing() = default;
    // Each entry in holds stands for one retain, so a copy would release the same objects twice.
    KeptDrawing(const KeptDrawing&) = delete;
    KeptDrawing& operator=(const KeptDrawing&) = delete;
    // The order matters: clearing a queue reads its commands, which are either in copies or belong
    // to objects in holds. So the queues go first, then the copies, and the retained objects last.
    ~KeptDrawing()
    {
        // The places still held (none once drawn) give back their marks before the copies go.
        for (auto& entry : queues)
            entry.second.clear();
        copies.clear();
        for (Ref* object : holds)
            object->release();
    }

    void hold(Ref* object)
    {
        // Null is accepted because some of what is passed may be absent, such as an alpha texture.
        // The same object may be held several times; each retain has its own entry and its own
        // release.
        if (!object)
            return;
        object->retain();
        holds.push_back(object);
    }

    // The number is the queue's index in Renderer::m_renderGroups, which is where drawKept puts
    // the queue back.
    std::vector<std::pair<int, RenderQueue>> queues;
    std::vector<std::unique_ptr<Triangles>> copies;
    std::vector<Ref*> holds;
};

void Renderer::holdForDrawing(Ref* object)
{
    // Retaining is needed only for drawing that may outlast its turn, which happens while the
    // application is inactive. Outside a turn there would be no turn end to hand the object over
    // or release it.
    if (!object || ApplicationNotices::isActive() || !Turn::isOpen())
        return;
    object->retain();
    m_heldForDrawing.push_back(object);
    // Registers the end-of-turn work even if no command gets queued, since that work is what gives
    // back the retain taken above.
    drawAtTurnEnd();
}

std::unique_ptr<Renderer::KeptDrawing> Renderer::takeQueued()
{
    auto taken = std::make_unique<KeptDrawing>();
    for (size_t id = 0; id < m_renderGroups.size(); ++id) {
        RenderQueue& queue = m_renderGroups[id];
        if (queue.size() == 0)
            continue;
        taken->queues.emplace_back(static_cast<int>(id), std::move(queue));
        // The moved-from queue would keep its flags and an unspecified content; assigning a fresh
        // one makes it empty and not dirty, so the end of the next turn does not take it for new
        // drawing.
        queue = RenderQueue();
    }
    return taken;
}

// Makes the turn's commands independent of what happens after it. Triangles are replaced by copies
// with their own vertices; primitive and batch commands stay the same objects, with the resources
// they point at retained. The finished set joins the end of m_kept, so turns are replayed in the
// order they were queued.
void Renderer::keepQueued()
{
    std::unique_ptr<KeptDrawing> kept = takeQueued();
    for (auto& entry : kept->queues) {
        for (auto& commands : entry.second.m_commands) {
            for (RenderCommand*& place : commands) {
                if (!place)
                    continue;
                switch (place->getType()) {
                case RenderCommand::Type::TRIANGLES_COMMAND: {
                    auto* original = static_cast<TrianglesCommand*>(place);
                    // One copy per place: a command queued twice ends up as two copies, and its
                    // count falls from 2 to 0 over the two passes.
                    kept->copies.push_back(std::make_unique<KeptDrawing::Triangles>(*original));
                    TrianglesCommand& copy = kept->copies.back()->command;
                    kept->hold(copy.getGLProgramState());
                    // Its name alone would draw whatever a later turn leaves under it once the texture is freed.
                    if (Texture2D* texture = copy.getTexture()) {
                        kept->hold(texture);
                        kept->hold(texture->getAlphaTexture());
                    }
                    // The original gives up this place, so its owner can queue it again or destroy
                    // it without affecting the kept drawing.
                    if (--original->m_timesQueued == 0)
                        original->m_queuedIn = nullptr;
                    // The marks are set by hand because the copy takes over an existing place and
                    // does not pass through push_back, which would have counted it.
                    copy.m_queuedIn = this;
                    copy.m_timesQueued = 1;
                    place = &copy;
                    break;
                }
                case RenderCommand::Type::PRIMITIVE_COMMAND: {
                    auto* primitive = static_cast<PrimitiveCommand*>(place);
                    kept->hold(primitive->getGLProgramState());
                    kept->hold(primitive->getPrimitive());
                    break;
                }
                case RenderCommand::Type::BATCH_COMMAND: {
                    auto* batch = static_cast<BatchCommand*>(place);
                    kept->hold(batch->getShader());
                    kept->hold(batch->getTextureAtlas());
                    break;
                }
                default:
                    // Custom and group commands belong to the objects the turn held.
                    break;
                }
            }
        }
    }
    // Ownership of the turn's retains moves over without a new retain. The list is cleared at
    // once, so the releaseHeldForDrawing that follows in drawQueuedAtTurnEnd does not release them
    // a second time.
    kept->holds.insert(kept->holds.end(), m_heldForDrawing.begin(), m_heldForDrawing.end());
    m_heldForDrawing.clear();
    m_kept.push_back(std::move(kept));
    m_keptWhileInactive.line("Renderer: drawing queued while the application is inactive waits until it is active "
                             "again");
    // The new turn is added before the check, so the number kept settles at kMostKeptTurns and the
    // oldest one goes.
    if (m_kept.size() > kMostKeptTurns)
        dropOldestKept();
}

void Renderer::dropOldestKept()
{
    // Logged once per inactive stretch: the flag is reset when the kept drawing is drawn or
    // dropped as a whole.
    if (!m_toldKeptDropped) {
        m_toldKeptDropped = true;
        gx::log("Renderer: more than %zu turns of drawing are kept while the application is inactive; the oldest "
                "turns' drawing is dropped",
                kMostKeptTurns);
    }
    // Taken out of m_kept before anyone is told, so a callback that reaches the renderer does not
    // find this turn in the list. It is destroyed on return, after the callbacks have run.
    std::unique_ptr<KeptDrawing> oldest = std::move(m_kept.front());
    m_kept.erase(m_kept.begin());
    tellDropped(*oldest);
}

// Custom commands are the kind with a callback for being dropped; the others go silently. It must
// run while the drawing is alive, as that keeps the commands' owners retained.
void Renderer::tellDropped(KeptDrawing& drawing)
{
    for (auto& entry : drawing.queues) {
        for (auto& commands : entry.second.m_commands) {
            for (RenderCommand* place : commands) {
                if (place && place->getType() == RenderCommand::Type::CUSTOM_COMMAND) {
                    // A copy: telling may reset the function.
                    if (std::function<void()> dropped = static_cast<CustomCommand*>(place)->dropped)
                        dropped();
                }
            }
        }
    }
}

// Needs the renderer's own queues to be empty, because the swap would otherwise move their
// commands into the drawing about to be destroyed; drawQueuedAtTurnEnd takes them out with
// takeQueued first.
void Renderer::drawKept()
{
    // Turn by turn, each in a render of its own; what is still waiting stays where withdraw finds it.
    while (!m_kept.empty()) {
        // Owned by this pass of the loop, so the copies and retained objects outlive the render
        // below and are let go before the next turn is drawn.
        std::unique_ptr<KeptDrawing> drawing = std::move(m_kept.front());
        m_kept.erase(m_kept.begin());
        // The queues come back with their dirty flags, so render sorts them and its clean empties
        // them, as with newly queued work.
        for (auto& entry : drawing->queues)
            std::swap(m_renderGroups[static_cast<size_t>(entry.first)], entry.second);
        render();
    }
    m_keptWhileInactive.flush();
    m_toldKeptDropped = false;
}

void Renderer::dropKeptDrawing(const char* why)
{
    if (m_kept.empty())
        return;
    // Swapped into a local list first: a dropped callback or a released object may call back into
    // the renderer, which then sees nothing kept rather than a list being walked.
    std::vector<std::unique_ptr<KeptDrawing>> kept;
    kept.swap(m_kept);
    gx::log("Renderer: drawing kept while the application was inactive is dropped: %s", why);
    m_toldKeptDropped = false;
    for (std::unique_ptr<KeptDrawing>& drawing : kept) {
        tellDropped(*drawing);
        drawing.reset();
    }
}

void Renderer::releaseHeldForDrawing()
{
    // A release can run a destructor that calls holdForDrawing. Working on a swapped-out list
    // keeps that from changing the vector under the loop; the newcomer waits in m_heldForDrawing.
    std::vector<Ref*> held;
    held.swap(m_heldForDrawing);
    for (Ref* object : held)
        object->release();
}

// ---- Renderer: queues and frame

Renderer::Renderer()
    : m_verts(new V3F_C4B_T2F[kMaxBatchVertices]), m_indices(new uint16_t[kMaxBatchIndices]),
      m_triBatchesToDraw(kInitialBatchCapacity)
{
    // Queue 0 is where render starts and where commands go when no group is pushed. It must exist
    // before appendRenderQueue is first called, so that the ids handed out begin at 1.
    m_commandGroupStack.push(0);
    m_renderGroups.emplace_back();
    m_queuedTriangleCommands.reserve(kQueuedTrianglesReserve);
    m_groupCommandManager = new GroupCommandManager(this);
    m_beforeRenderEvent = new EventCustom("renderer_before_render");
    m_beforeRenderEvent->setUserData(this);
    m_activeObserver = ApplicationNotices::addObserver(ApplicationNotices::Notice::DID_BECOME_ACTIVE, [this] {
        if (m_kept.empty())
            return;
        // Drawn when the entry this notice came in ends, or at once when it came outside any.
        const Turn turn;
        // The local turn matters: drawAtTurnEnd does nothing when no turn is open, and the kept
        // drawing would then wait for some later turn.
        drawAtTurnEnd();
    });
}

Renderer::~Renderer()
{
    // The observer's function uses this object, so it goes first. Kept and held objects are
    // released while the queues still exist, because their destructors may withdraw commands from
    // them.
    ApplicationNotices::removeObserver(m_activeObserver);
    dropKeptDrawing("the renderer ends");
    releaseHeldForDrawing();
    // Commands that outlive the renderer must not try to leave it later.
    for (RenderQueue& queue : m_renderGroups)
        queue.clear();
    // The end-of-turn work also captures this object. It is forgotten after the releases above,
    // which could still have registered some.
    Turn::forgetWork(this);
    m_groupCommandManager->release();
    m_beforeRenderEvent->release();
    // The names are zero if initGLView did not run, and then there is nothing in GL to delete.
    if (m_quadbuffersVBO[0] != 0)
        glDeleteBuffers(2, m_quadbuffersVBO);
    if (m_quadVAO != 0) {
        glext::deleteVertexArraysOES(1, &m_quadVAO);
        GL::bindVAO(0);
    }
}

// Runs once; later calls return early. It settles how batches reach GL: by mapping ranges of
// streamed buffers, by mapping the whole vertex buffer, or by filling client arrays and copying
// them. The first two need the vertex array object.
void Renderer::initGLView()
{
    if (m_glViewAssigned)
        return;
    Configuration* configuration = Configuration::getInstance();
    m_useVAO = configuration->supportsShareableVAO() && configuration->supportsMapBuffer() && !m_forceClientBuffers;
    m_mapRanges = m_useVAO && configuration->checkForGLExtension("GL_EXT_map_buffer_range");
    // The streamed buffers have no storage of the right kind yet; this makes the first upload
    // allocate it.
    m_streamStale = true;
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
        // The index buffer binding is recorded in the vertex array object, so binding m_quadVAO
        // later also brings back this buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadbuffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(uint16_t) * kMaxBatchIndices, m_indices.get(), GL_STATIC_DRAW);
        // Must come before the index buffer is unbound: doing that with the object still bound
        // would erase the binding it has just recorded.
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        // With no vertex array object, the attributes are set up again on each flush, in
        // endBatchUpload.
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
    // Zero for commands queued outside a draw handler, otherwise one more than the depth of the
    // handler's own command. processRenderCommand uses it to stop drawing that queues itself
    // again.
    command->m_handlerDepth = m_queueDepth;
    m_renderGroups[static_cast<size_t>(m_commandGroupStack.top())].push_back(command);
    // What the commands read (their nodes, textures, program states, vertices) lives until the turn they were
    // queued in ends: whatever the frame's flush did not draw (commands queued after it, or outside any frame) is
    // drawn before that turn ends.
    drawAtTurnEnd();
}

// The flag allows one registration at a time, however many commands a turn queues.
// drawQueuedAtTurnEnd resets it.
void Renderer::drawAtTurnEnd()
{
    if (!m_drawAtTurnEnd && Turn::isOpen()) {
        m_drawAtTurnEnd = true;
        Turn::beforeEnd(this, &m_drawAtTurnEnd, [this] { drawQueuedAtTurnEnd(); });
    }
}

void Renderer::drawQueuedAtTurnEnd()
{
    // Reset before anything is drawn, so commands queued by the drawing itself can register again.
    m_drawAtTurnEnd = false;
    const RenderQueue& main = m_renderGroups[0];
    // Looking at queue 0 is enough, since the other queues are reached through group commands that
    // start there. After a frame's render its clean has emptied the queue, so nothing is drawn
    // twice.
    const bool queued = main.isDirty() && main.size() != 0;
    // No GL call while the application is inactive (the system forbids them in the background): what the turn
    // queued waits, with what it reads, until the application is active again.
    if (!ApplicationNotices::isActive()) {
        if (queued)
            keepQueued();
        releaseHeldForDrawing();
        return;
    }
    if (!m_kept.empty()) {
        // What this turn queued itself was asked after what was kept: it is drawn after it.
        if (queued)
            m_kept.push_back(takeQueued());
        // With turns A and B kept and C just queued, m_kept holds A, B, C and they are drawn in
        // that order.
        drawKept();
    } else if (queued) {
        render();
    }
    releaseHeldForDrawing();
}

// Removes a command from everywhere the renderer may still read it: the queues, the kept turns
// and, during a render, the triangles gathered so far and their batches. Afterwards its marks are
// zero and the caller may destroy it.
void Renderer::withdraw(RenderCommand* command)
{
    // While render runs, the queues and the batch are walked by index: their places stay, empty.
    for (RenderQueue& queue : m_renderGroups)
        queue.remove(command, m_isRendering);
    bool keptLost = false;
    for (const std::unique_ptr<KeptDrawing>& drawing : m_kept) {
        // The remove call stands to the left of the ||, so it still runs for the remaining queues
        // once keptLost is true.
        for (auto& entry : drawing->queues)
            keptLost = entry.second.remove(command, false) || keptLost;
    }
    if (keptLost)
        m_keptLost.line("Renderer: drawing kept while the application is inactive loses what an object queued: the "
                        "object went before it was drawn");
    // Outside a render the gathered list has been emptied by clean, and the batch list is rebuilt
    // before it is read.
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
    // Set outright rather than counted down, because RenderQueue::remove leaves the count alone.
    command->m_timesQueued = 0;
    command->m_queuedIn = nullptr;
    // What was queued under a group that goes is never drawn: its queue id may be handed out again.
    if (command->getType() == RenderCommand::Type::GROUP_COMMAND) {
        const int queueId = static_cast<GroupCommand*>(command)->getRenderQueueID();
        // Queue 0 is excluded: it belongs to no group and must keep its content when a group
        // command goes.
        if (queueId > 0 && static_cast<size_t>(queueId) < m_renderGroups.size()) {
            RenderQueue& queue = m_renderGroups[static_cast<size_t>(queueId)];
            if (m_isRendering)
                queue.emptyPlaces();
            else
                queue.clear();
            // Kept turns hold queues under the same ids, so theirs are cleared too. They are not
            // being walked, as drawKept swaps a turn's queues out before rendering, so clear will
            // do.
            for (const std::unique_ptr<KeptDrawing>& drawing : m_kept) {
                for (auto& entry : drawing->queues) {
                    if (entry.first == queueId)
                        entry.second.clear();
                }
            }
        }
    }
}

// Until the matching popGroup, addCommand puts commands in this queue. An id without a queue
// leaves the stack unchanged, so its top is valid as an index in addCommand.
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

bool Renderer::refuseNestedRender() const
{
    if (!m_isRendering)
        return false;
    GX_ASSERT(false, kNestedRender);
    return true;
}

// Tells whether drawing into the given queue may be queued from the handler running now. The
// answer is false if that queue is among those that led to this point, as the two would queue each
// other without end. For example, a handler in queue 2 asks for queue 3, and 2 is recorded as
// leading to 3; when queue 3 is drawn the chain holds 3 and 2, so a handler there asking for 2 is
// refused.
bool Renderer::admitPassDuringRender(int renderQueueId)
{
    if (!m_isRendering)
        return true;
    if (std::find(m_drawingChain.begin(), m_drawingChain.end(), renderQueueId) != m_drawingChain.end())
        return false;
    // Its drawing, later in this render, is led to by the queues drawn now.
    std::vector<int>& ledFrom = m_passLedFrom[renderQueueId];
    for (int queueId : m_drawingChain) {
        if (std::find(ledFrom.begin(), ledFrom.end(), queueId) == ledFrom.end())
            ledFrom.push_back(queueId);
    }
    return true;
}

void Renderer::render()
{
    if (refuseNestedRender())
        return;
    // Announced on every call, also before a GL view is assigned.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(m_beforeRenderEvent);
    // Set after the event, so commands its listeners queue are still sorted below, and commands
    // they withdraw are erased outright instead of leaving empty places.
    m_isRendering = true;
    if (m_glViewAssigned) {
        // All queues are sorted up front, before any command runs. Commands queued during the walk
        // are appended after this and stay in order of arrival.
        for (RenderQueue& queue : m_renderGroups) {
            if (queue.isDirty())
                queue.sort();
        }
        visitRenderQueue(m_renderGroups[0]);
    }
    // Runs with or without a GL view, so commands queued before one is assigned are discarded
    // rather than piling up. It comes before m_isRendering is reset because the queues count as
    // being walked until they are empty.
    clean();
    m_passLedFrom.clear();
    m_toldTooDeep = false;
    m_isRendering = false;
}

// Forgets the commands without drawing them and gives back their marks, so the same command
// objects can be queued again for the next frame.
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
    // glClear obeys the depth mask: with depth writes off, the depth buffer would keep its old
    // values. Writes are turned off again afterwards, and the default state block is told so.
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
        // GL_LEQUAL lets a fragment at equal depth pass, so 2D drawing on one plane still covers
        // what was drawn before it. The clear value 1.0 is the far end, behind everything.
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
    // Remembered because setStateForGroup sets the depth state anew for each group: the 2D groups
    // take both depth test and depth write from this flag.
    m_isDepthTestFor2D = enable;
}

// Draws one queue, group by group in enum order, and puts back the saved state at the end. It is
// re-entered for group commands, so it must leave depth and cull state as the outer queue had
// them.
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
        // Triangles gathered in this group have to be drawn under its state, before the next
        // setStateForGroup or the restore changes it.
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::setStateForGroup(RenderQueue::QUEUE_GROUP group)
{
    // These defaults are for the three 2D groups. Opaque 3D tests and writes depth, culls and does
    // not blend; transparent 3D tests depth without writing it, so one transparent surface does
    // not hide another drawn later.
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

// Triangles are only gathered here. The other known kinds flush first, since they draw at once and
// would otherwise appear beneath triangles queued before them.
void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::TRIANGLES_COMMAND:
        queueTriangles(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND: {
        flush();
        if (command->m_handlerDepth >= kMaxHandlerDepth) {
            if (!m_toldTooDeep)
                gx::log("Renderer: drawing queued by draw handlers %d deep in one render is skipped (a handler whose "
                        "drawing runs it again)",
                        kMaxHandlerDepth);
            m_toldTooDeep = true;
            break;
        }
        // While the handler runs, whatever it queues is marked one level deeper: a command at
        // depth 0 gives its children depth 1, theirs get 2, until kMaxHandlerDepth is reached and
        // they are skipped. The outer value is put back afterwards.
        const uint8_t outer = m_queueDepth;
        m_queueDepth = static_cast<uint8_t>(command->m_handlerDepth + 1);
        static_cast<CustomCommand*>(command)->execute();
        m_queueDepth = outer;
        break;
    }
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
        // The old length is enough to undo the additions below, as the chain only grows at its end
        // during the visit.
        const size_t chained = m_drawingChain.size();
        m_drawingChain.push_back(queueId);
        const auto ledFrom = m_passLedFrom.find(queueId);
        // Adds the queues whose handlers asked for this pass earlier in the render, so
        // admitPassDuringRender also sees those indirect ancestors. m_visitingQueues gets the
        // queue alone, because it guards real nesting and the ancestors may no longer be on the
        // way down.
        if (ledFrom != m_passLedFrom.end())
            m_drawingChain.insert(m_drawingChain.end(), ledFrom->second.begin(), ledFrom->second.end());
        m_visitingQueues.push_back(queueId);
        visitRenderQueue(m_renderGroups[static_cast<size_t>(queueId)]);
        m_visitingQueues.pop_back();
        m_drawingChain.resize(chained);
        break;
    }
    case RenderCommand::Type::PRIMITIVE_COMMAND: {
        flush();
        auto* primitiveCommand = static_cast<PrimitiveCommand*>(command);
        primitiveCommand->execute();
        if (Primitive* primitive = primitiveCommand->getPrimitive()) {
            addDrawnBatches(1);
            // A negative count is taken as zero; converted to size_t it would become a huge number
            // and ruin the total.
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
    // Null arrays are accepted where the matching count is zero. Anything beyond the buffer limits
    // is refused whole, since a command is not split over several draws.
    const bool fits = vertexCount >= 0 && indexCount >= 0 && vertexCount <= kMaxBatchVertices &&
                      indexCount <= kMaxBatchIndices && (vertexCount == 0 || command->getVertices()) &&
                      (indexCount == 0 || command->getIndices());
    if (!fits) {
        gx::log("Renderer: a triangles command of %d vertices and %d indices does not fit the batch buffers (%d, %d); "
                "it is not drawn",
                vertexCount, indexCount, kMaxBatchVertices, kMaxBatchIndices);
        return;
    }
    // Draws what is waiting if this command would overflow the buffers; filling them exactly is
    // allowed. The draw resets both totals, and the check above ensures that the command fits into
    // empty buffers.
    if (m_filledVertex + vertexCount > kMaxBatchVertices || m_filledIndex + indexCount > kMaxBatchIndices)
        drawBatchedTriangles();
    m_queuedTriangleCommands.push_back(command);
    m_filledVertex += vertexCount;
    m_filledIndex += indexCount;
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command, V3F_C4B_T2F* vertices, uint16_t* indices,
                                      int firstVertex)
{
    // Uploaded in world space, so commands with different model-views share one draw. Each vertex is read once and
    // written once, straight to where GL takes it from.
    const int vertexCount = command->getVertexCount();
    const V3F_C4B_T2F* source = command->getVertices();
    // Column-major: elements 12 to 14 are the translation, and the fourth row is ignored. With no
    // rotation or scale and m[12] = 10, a vertex at x = 3 is written at 13.
    const float* m = command->getModelView().m;
    for (int i = 0; i < vertexCount; ++i) {
        const V3F_C4B_T2F& in = source[i];
        V3F_C4B_T2F& out = vertices[i];
        const float x = in.vertices.x;
        const float y = in.vertices.y;
        const float z = in.vertices.z;
        out.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        out.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        out.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    }

    const int indexCount = command->getIndexCount();
    const unsigned short* source16 = command->getIndices();
    // A command's indices count from its own first vertex, so they are shifted to where its
    // vertices land: indices 0, 1, 2 with firstVertex 4 become 4, 5, 6.
    const auto base = static_cast<uint16_t>(firstVertex);
    for (int i = 0; i < indexCount; ++i)
        indices[i] = static_cast<uint16_t>(source16[i] + base);
}

// Prepares memory for one flush and says where its ranges begin. m_filledVertex and m_filledIndex
// must already hold the final totals. After true, endBatchUpload must follow to unmap; after
// false, nothing stays mapped, but the bindings are left for drawBatchedTriangles to reset.
bool Renderer::beginBatchUpload(BatchTarget* target)
{
    *target = BatchTarget();
    if (!m_useVAO) {
        target->vertices = m_verts.get();
        target->indices = m_indices.get();
        return true;
    }
    constexpr GLsizeiptr kStride = sizeof(V3F_C4B_T2F);
    GL::bindVAO(m_quadVAO);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadbuffersVBO[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadbuffersVBO[1]);
    if (!m_mapRanges) {
        // One whole-buffer map per flush: orphaned at a fixed size, so the driver can hand the storage back.
        glBufferData(GL_ARRAY_BUFFER, kStride * kMaxBatchVertices, nullptr, GL_STREAM_DRAW);
        target->vertices = static_cast<V3F_C4B_T2F*>(glext::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
        // Only vertices are mapped in this mode. The indices are staged in m_indices and
        // endBatchUpload copies them to GL.
        target->indices = m_indices.get();
        if (!target->vertices) {
            logGLErrors("drawBatchedTriangles", __LINE__);
            return false;
        }
        return true;
    }
    // Flushes are laid one after another until the next would not fit in either buffer; then both
    // get new storage and start at 0. As each buffer holds one full flush, a flush fits after a
    // restart. Earlier draws keep reading the storage that was replaced.
    if (m_streamStale || m_streamVertex + m_filledVertex > kStreamVertices ||
        m_streamIndex + m_filledIndex > kStreamIndices) {
        glBufferData(GL_ARRAY_BUFFER, kStride * kStreamVertices, nullptr, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t)) * kStreamIndices, nullptr,
                     GL_STREAM_DRAW);
        m_streamVertex = 0;
        m_streamIndex = 0;
        m_streamStale = false;
    }
    // Nothing reads these ranges yet: no wait for earlier draws.
    constexpr GLbitfield kAccess = GL_MAP_WRITE_BIT_EXT | GL_MAP_INVALIDATE_RANGE_BIT_EXT | GL_MAP_UNSYNCHRONIZED_BIT_EXT;
    // Counted in elements, not bytes. With 300 vertices already streamed, a command's index 0 is
    // written as 300, while indexBase becomes part of the byte offset given to glDrawElements.
    target->vertexBase = m_streamVertex;
    target->indexBase = m_streamIndex;
    target->vertices = static_cast<V3F_C4B_T2F*>(glext::mapBufferRangeEXT(
        GL_ARRAY_BUFFER, kStride * m_streamVertex, kStride * m_filledVertex, kAccess));
    target->indices = static_cast<uint16_t*>(glext::mapBufferRangeEXT(
        GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t)) * m_streamIndex,
        static_cast<GLsizeiptr>(sizeof(uint16_t)) * m_filledIndex, kAccess));
    target->mappedIndices = target->indices != nullptr;
    if (!target->vertices || !target->indices) {
        logGLErrors("drawBatchedTriangles", __LINE__);
        // One of the two may have been mapped; it must be unmapped before its buffer can be used
        // again.
        if (target->vertices)
            glext::unmapBufferOES(GL_ARRAY_BUFFER);
        if (target->indices)
            glext::unmapBufferOES(GL_ELEMENT_ARRAY_BUFFER);
        // Storage in an unknown state is not appended to.
        m_streamStale = true;
        return false;
    }
    return true;
}

// Ends what beginBatchUpload started and leaves the buffers bound for drawing. False means that
// the data did not reach GL and the flush has to be dropped.
bool Renderer::endBatchUpload(const BatchTarget& target)
{
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    const auto vertexBytes = static_cast<GLsizeiptr>(kStride) * m_filledVertex;
    const auto indexBytes = static_cast<GLsizeiptr>(sizeof(uint16_t)) * m_filledIndex;
    if (!m_useVAO) {
        glBindBuffer(GL_ARRAY_BUFFER, m_quadbuffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, m_verts.get(), GL_DYNAMIC_DRAW);
        if (logGLErrors("drawBatchedTriangles", __LINE__))
            return false;
        // Comes after the vertex buffer is bound, because the attribute pointers refer to the
        // buffer bound when they are set.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setBatchedVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadbuffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, m_indices.get(), GL_STATIC_DRAW);
        return true;
    }
    // A store the driver lost while mapped holds nothing to draw.
    bool kept = glext::unmapBufferOES(GL_ARRAY_BUFFER) != GL_FALSE;
    // The unmap call stands before && kept, so the index buffer is unmapped even when the vertex
    // store was lost. Without mapped indices, the staged ones are uploaded here.
    if (target.mappedIndices)
        kept = glext::unmapBufferOES(GL_ELEMENT_ARRAY_BUFFER) != GL_FALSE && kept;
    else
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, m_indices.get(), GL_STATIC_DRAW);
    if (!kept) {
        logGLErrors("drawBatchedTriangles", __LINE__);
        m_streamStale = true;
        return false;
    }
    // The next flush in the same storage starts behind this one, out of the way of draws the GPU
    // may still be reading.
    m_streamVertex += m_filledVertex;
    m_streamIndex += m_filledIndex;
    // The attribute pointers remember their buffer, so this binding can go. The index buffer stays
    // bound because the draw calls take their indices from it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void Renderer::discardBatchedTriangles()
{
    m_queuedTriangleCommands.clear();
    m_filledVertex = 0;
    m_filledIndex = 0;
}

// Draws the gathered triangles in three passes: count and cut them into batches, write their
// vertices and indices to the upload memory, then issue one draw per batch. On each way out the
// gathered list is empty and both totals are zero.
void Renderer::drawBatchedTriangles()
{
    if (m_queuedTriangleCommands.empty())
        return;

    // Build the batches: runs of commands with equal material ids, cut by commands that skip batching. The counts
    // come first, so the buffers can be mapped at their final size before anything is written.
    m_filledVertex = 0;
    // The totals from queueTriangles are not reused, since commands withdrawn since then have left
    // null places that no longer count.
    m_filledIndex = 0;
    m_triBatchesToDraw[0] = TriBatchToDraw();
    size_t batch = 0;
    uint32_t previousMaterialId = static_cast<uint32_t>(-1);
    bool first = true;
    for (TrianglesCommand* command : m_queuedTriangleCommands) {
        if (!command)
            continue;
        m_filledVertex += command->getVertexCount();
        m_filledIndex += command->getIndexCount();
        // Take material ids 7, 7, 9, then a command that skips batching, then 9, with 6 indices
        // each. The batches hold 12, 6, 6 and 6 indices at offsets 0, 12, 18 and 24: the skipping
        // command resets the previous id, so the last 9 does not join the one before it.
        const bool batchable = !command->isSkipBatching();
        if (batchable && (first || command->getMaterialID() == previousMaterialId)) {
            m_triBatchesToDraw[batch].indicesToDraw += command->getIndexCount();
            // The last command of a run stands for all of it when the material is applied, which
            // works because their material ids are equal.
            m_triBatchesToDraw[batch].cmd = command;
        } else {
            // Also taken by a first command that skips batching; it fills entry 0, already reset
            // above, without moving on.
            if (!first) {
                ++batch;
                m_triBatchesToDraw[batch].offset =
                    m_triBatchesToDraw[batch - 1].offset + m_triBatchesToDraw[batch - 1].indicesToDraw;
            }
            m_triBatchesToDraw[batch].cmd = command;
            m_triBatchesToDraw[batch].indicesToDraw = command->getIndexCount();
        }
        previousMaterialId = batchable ? command->getMaterialID() : static_cast<uint32_t>(-1);
        // Keeps one entry beyond the current batch, so the next increment stays in range. At 500
        // entries the list grows when batch reaches 499.
        if (batch + 1 >= m_triBatchesToDraw.size())
            m_triBatchesToDraw.resize(static_cast<size_t>(static_cast<double>(m_triBatchesToDraw.size()) * 1.4));
        first = false;
    }

    if (m_filledIndex == 0) {
        // Nothing to upload: mapping an empty range would only fail.
        discardBatchedTriangles();
        return;
    }
    BatchTarget target;
    bool uploaded = beginBatchUpload(&target);
    if (uploaded) {
        int vertex = 0;
        int index = 0;
        // Must walk the list in the same order and skip the same null places as the counting pass,
        // or the batch offsets would point at other commands' indices.
        for (const TrianglesCommand* command : m_queuedTriangleCommands) {
            if (!command)
                continue;
            fillVerticesAndIndices(command, target.vertices + vertex, target.indices + index,
                                   target.vertexBase + vertex);
            vertex += command->getVertexCount();
            index += command->getIndexCount();
        }
        uploaded = endBatchUpload(target);
    }
    // The vertex array object is unbound before the index buffer, so it keeps its own index
    // binding for the next flush.
    if (!uploaded) {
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
        // glDrawElements takes bytes: an index base of 300 and a batch offset of 12 give 312 * 2 =
        // 624.
        const auto offset = static_cast<uintptr_t>(target.indexBase + draw.offset) * sizeof(uint16_t);
        glDrawElements(GL_TRIANGLES, draw.indicesToDraw, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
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

// Tells whether a box of the given size under the transform may touch the visible area. Without a
// running scene, or with a camera other than the scene's default one, the answer is true, since
// the unit-to-point mapping used below need not hold there.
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
    // The test follows the box's centre; its extent is accounted for by growing the visible area
    // instead of projecting four corners.
    Vec3 centre(halfWidth, halfHeight, 0.0f);
    transform.transformPoint(&centre);
    const Vec2 onScreen = camera->projectGL(centre);

    // Half extents of the transformed box, in world units: the default camera maps one unit to one point.
    const float* m = transform.m;
    // The larger of the two diagonals gives the reach along each axis. A 100 by 50 box turned by
    // 90 degrees has m[0] = m[5] = 0, m[4] = -1 and m[1] = 1, which gives hx = 25 and hy = 50.
    const float hx =
        std::max(std::fabs(halfWidth * m[0] + halfHeight * m[4]), std::fabs(halfWidth * m[0] - halfHeight * m[4]));
    const float hy =
        std::max(std::fabs(halfWidth * m[1] + halfHeight * m[5]), std::fabs(halfWidth * m[1] - halfHeight * m[5]));
    // With hx = 25 and the visible area starting at x = 0, the grown area starts at -25: a box
    // centred at -20 still counts as visible, one at -30 does not. For a rotated box this tests
    // its bounding rectangle, so some boxes just outside a corner pass too.
    const Rect grown(visible.origin.x - hx, visible.origin.y - hy, visible.size.width + 2.0f * hx,
                     visible.size.height + 2.0f * hy);
    return grown.containsPoint(onScreen);
}

} // namespace gx
