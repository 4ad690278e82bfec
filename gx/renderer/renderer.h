#pragma once
// gx::Renderer: collects the frame's render commands in queues, sorts them and issues them to GL, merging
// neighbouring triangles of equal material into one draw.

#include "gx/base/color.h"
#include "gx/base/math/math_fwd.h"
#include "gx/base/repeated_log.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stack>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gx {

class EventCustom;
class GroupCommandManager;
class Ref;
class RenderCommand;
class TrianglesCommand;
struct V3F_C4B_T2F;

/** The commands of one render group, filed in five groups that are drawn in this order. */
class RenderQueue
{
public:
    enum QUEUE_GROUP
    {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    /** Files the command by its global order and 3D flags; the queue becomes dirty. */
    void push_back(RenderCommand* command);
    /** Number of commands over all groups. */
    size_t size() const;
    /** Stable-sorts the negative and positive global-order groups, and transparent 3D by depth (farthest first). */
    void sort();
    /** The commands of one group, in drawing order once sorted. */
    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return m_commands[group]; }
    /** Empties every group and clears the dirty mark. */
    void clear();
    /** Takes every place of the command out; while keepPlaces (the queue may be walked meanwhile) the places
     *  stay, empty, until the next clear. Whether it held the command. */
    bool remove(const RenderCommand* command, bool keepPlaces);
    /** Drops every command but keeps the places, empty, until the next clear: for a queue that may be walked
     *  meanwhile. */
    void emptyPlaces();
    /** Whether commands arrived since the last clear. */
    bool isDirty() const { return m_dirty; }

    /** Captures the GL depth and cull state that visiting this queue changes. */
    void saveRenderState();
    /** Puts back what saveRenderState captured, in GL and in the default state block. */
    void restoreRenderState();

private:
    // Drawing kept while the application is inactive puts copies in its commands' places.
    friend class Renderer;

    std::vector<RenderCommand*> m_commands[QUEUE_COUNT];
    bool m_isCullEnabled = false;
    bool m_isDepthEnabled = false;
    bool m_isDepthWrite = false;
    bool m_dirty = true;
    // Some places were emptied by remove and not yet cleared.
    bool m_hasEmptyPlaces = false;
};

/** The director's one renderer: queues commands during the visit and issues them once per frame. */
class Renderer
{
public:
    /** Vertices one batched draw can hold (the shared vertex buffer). */
    static constexpr int kMaxBatchVertices = 65536;
    /** Indices one batched draw can hold (the shared index buffer): 65536 × 6 / 4. */
    static constexpr int kMaxBatchIndices = kMaxBatchVertices * 6 / 4;
    /** How deep draw handlers may queue drawing that runs more draw handlers within one render: a custom command
     *  queued deeper is skipped, so a handler whose drawing runs it again still lets the render end. */
    static constexpr int kMaxHandlerDepth = 16;
    /** Turns of drawing kept while the application is inactive; past it the oldest turn's drawing is dropped (a save
     *  in it told as failed) with one log line. Only what the main queue delivers draws then (an answer, a notice),
     *  a few turns in a real spell; the bound stops a loop that draws every turn from keeping all it drew. */
    static constexpr size_t kMostKeptTurns = 64;

    Renderer();
    ~Renderer();

    /** Creates the GL buffers (and the vertex array object in VAO mode) and fixes the buffer mode; called once the GL
     *  view is installed. */
    void initGLView();
    /** Forces client-buffer mode at initGLView even where vertex array objects and buffer mapping exist. */
    void setForceClientBuffers(bool force) { m_forceClientBuffers = force; }
    /** Whether client-buffer mode is forced; texture atlases read it when they are initialised. */
    bool isForcingClientBuffers() const { return m_forceClientBuffers; }
    /** Whether batched triangles go through the vertex array object and a mapped buffer (fixed by initGLView). */
    bool isUsingVAO() const { return m_useVAO; }

    /** Queues the command in the render group on top of the group stack. */
    void addCommand(RenderCommand* command);
    /** Makes the group the target of addCommand until popGroup. */
    void pushGroup(int renderQueueId);
    /** Returns addCommand to the enclosing group. */
    void popGroup();
    /** Appends an empty render group and returns its id. */
    int appendRenderQueue();
    /** The manager handing out render-queue ids to group commands. */
    GroupCommandManager* getGroupCommandManager() const { return m_groupCommandManager; }

    /** Announces "renderer_before_render", then sorts and executes every queued command and empties the queues. A
     *  render started from inside one (by a draw handler or custom command it runs) is refused. */
    void render();
    /** While a render runs: refuses (a Lua error when a script called, or a log line) a render from inside it and
     *  answers true; callers that change anything before they render ask first. */
    bool refuseNestedRender() const;
    /** Drops every queued command without drawing, and lets go of what was kept for them. */
    void clean();
    /** While the application is inactive and a turn is open, holds what the turn's drawing reads besides its
     *  commands (the render texture a pass draws into, the node a script visits or draws) until that drawing is done
     *  or dropped. Drawing left at the end of a turn while the application is inactive is kept, with copies of its
     *  triangles, and done at the first turn's end once it is active again. Does nothing otherwise. */
    void holdForDrawing(Ref* object);
    /** Drops the drawing kept while the application was inactive, with a log line saying why; a custom command
     *  that asked to be told (a save) is told. The director's reset and the renderer's end do it. */
    void dropKeptDrawing(const char* why);
    /** Takes the command out of every queue and out of the draw being prepared; a command destroyed while it waits
     *  calls it. A group command's queue is emptied with it. */
    void withdraw(RenderCommand* command);
    /** Clears the colour and depth buffers with the clear colour; depth writes are on only for the clear. */
    void clear();

    /** Sets the colour that clear uses. */
    void setClearColor(const Color4F& clearColor) { m_clearColor = clearColor; }
    /** The colour that clear uses; opaque black at start. */
    const Color4F& getClearColor() const { return m_clearColor; }
    /** Enables depth testing for 2D groups (clear depth 1, less-or-equal) or disables it. */
    void setDepthTest(bool enable);

    /** Draw calls issued since the last clearDrawStats. */
    size_t getDrawnBatches() const { return m_drawnBatches; }
    /** Counts draw calls; drawing code calls it per issued draw. */
    void addDrawnBatches(size_t number) { m_drawnBatches += number; }
    /** Vertices drawn since the last clearDrawStats. */
    size_t getDrawnVertices() const { return m_drawnVertices; }
    /** Counts drawn vertices. */
    void addDrawnVertices(size_t number) { m_drawnVertices += number; }
    /** Zeroes both counters; the director does it before it renders a scene. */
    void clearDrawStats()
    {
        m_drawnBatches = 0;
        m_drawnVertices = 0;
    }

    /** True only while render runs. */
    bool isRendering() const { return m_isRendering; }
    /** For a pass into a render queue (a render texture's begin) asked while a render runs, from a draw handler:
     *  false when that queue's drawing leads to the handler, as it is being drawn or its drawing asked for a pass
     *  that is (the pass would draw the handler again, without end); otherwise true, noting what leads to it. Always
     *  true outside a render. */
    bool admitPassDuringRender(int renderQueueId);

    /** Whether a node of the size under the transform may show on screen. Only passes through the running scene's
     *  default camera cull; every other camera (render textures, extra cameras) sees everything. */
    bool checkVisibility(const Mat4& transform, const Size& size);

private:
    /** One glDrawElements: the command whose material it uses and its range in the index buffer. */
    struct TriBatchToDraw
    {
        TrianglesCommand* cmd = nullptr;
        int indicesToDraw = 0;
        int offset = 0;
    };

    /** Where one flush writes its vertices and indices: mapped GL memory, or the staging arrays uploaded after. */
    struct BatchTarget
    {
        V3F_C4B_T2F* vertices = nullptr;
        uint16_t* indices = nullptr;
        // Where the flush starts in the GL buffers, in vertices and in indices.
        int vertexBase = 0;
        int indexBase = 0;
        bool mappedIndices = false;
    };

    void visitRenderQueue(RenderQueue& queue);
    void setStateForGroup(RenderQueue::QUEUE_GROUP group);
    void processRenderCommand(RenderCommand* command);
    void queueTriangles(TrianglesCommand* command);
    static void fillVerticesAndIndices(const TrianglesCommand* command, V3F_C4B_T2F* vertices, uint16_t* indices,
                                       int firstVertex);
    bool beginBatchUpload(BatchTarget* target);
    bool endBatchUpload(const BatchTarget& target);
    void discardBatchedTriangles();
    void drawBatchedTriangles();
    // Draws, as the turn that queued them ends, what was kept while the application was inactive and then the
    // commands queued after the frame's flush or outside any frame; keeps them while the application is inactive.
    void drawQueuedAtTurnEnd();
    void drawAtTurnEnd();
    // Moves what the queues hold into drawing kept until the application is active again.
    void keepQueued();
    // Past kMostKeptTurns: the oldest kept turn goes, told as dropped, with one log line a spell.
    void dropOldestKept();
    void drawKept();
    void releaseHeldForDrawing();
    struct KeptDrawing;
    // Tells the custom commands of dropped drawing that asked to be told (a save).
    static void tellDropped(KeptDrawing& drawing);
    // What the queues hold, by queue id, leaving them empty.
    std::unique_ptr<KeptDrawing> takeQueued();
    void flush() { drawBatchedTriangles(); }

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // First field: the director reads the clear colour through the renderer.
    Color4F m_clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::stack<int> m_commandGroupStack;
    // A deque: a command run by the walk may append a queue (a new group command) without moving those walked.
    std::deque<RenderQueue> m_renderGroups;
    // Queues being visited, innermost last: a group command never re-enters one of them.
    std::vector<int> m_visitingQueues;
    // The queues whose drawing leads to what runs now: those being visited and the queues whose drawing asked for
    // their passes, during the running render.
    std::vector<int> m_drawingChain;
    // For each queue a draw handler asked a pass into during the running render, the queues whose drawing led to it.
    std::unordered_map<int, std::vector<int>> m_passLedFrom;

    std::vector<TrianglesCommand*> m_queuedTriangleCommands;
    std::unique_ptr<V3F_C4B_T2F[]> m_verts;
    std::unique_ptr<uint16_t[]> m_indices;
    uint32_t m_quadVAO = 0;
    uint32_t m_quadbuffersVBO[2] = {0, 0};
    std::vector<TriBatchToDraw> m_triBatchesToDraw;
    int m_filledVertex = 0;
    int m_filledIndex = 0;
    // Buffer-object mode with GL_EXT_map_buffer_range: flushes append to the buffers' storage, written unsynchronised
    // where no draw reads yet, and the storage is orphaned only once the next flush does not fit (not per flush).
    bool m_mapRanges = false;
    bool m_streamStale = true;
    int m_streamVertex = 0;
    int m_streamIndex = 0;

    bool m_glViewAssigned = false;
    bool m_useVAO = false;
    bool m_forceClientBuffers = false;
    size_t m_drawnBatches = 0;
    size_t m_drawnVertices = 0;
    bool m_isRendering = false;
    bool m_isDepthTestFor2D = false;
    GroupCommandManager* m_groupCommandManager = nullptr;
    // The depth of what is queued now: 0 outside a render, one below the custom command running inside one.
    uint8_t m_queueDepth = 0;
    bool m_toldTooDeep = false;
    // Asked to draw what is still queued when the current outermost turn ends.
    bool m_drawAtTurnEnd = false;
    // Drawing left at a turn's end while the application is inactive, in the order of those turns.
    std::vector<std::unique_ptr<KeptDrawing>> m_kept;
    // What this turn's drawing reads, held while the application is inactive.
    std::vector<Ref*> m_heldForDrawing;
    int m_activeObserver = 0;
    RepeatedLog m_keptWhileInactive;
    RepeatedLog m_keptLost;
    bool m_toldKeptDropped = false;
    // "renderer_before_render", carrying this renderer; made once, dispatched by every render.
    EventCustom* m_beforeRenderEvent = nullptr;
};

} // namespace gx
