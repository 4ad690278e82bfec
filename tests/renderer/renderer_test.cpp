// Renderer: command order and groups, triangle batching and its limits, pixels in both buffer modes, GL state per
// group, failed uploads, and the before-render announcement.
#include "gx/renderer/renderer.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/batch_command.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/group_command.h"
#include "gx/renderer/primitive.h"
#include "gx/renderer/primitive_command.h"
#include "gx/renderer/quad_command.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/counting_program_state.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;
using test::GLCallRecorder;

// The surface is 16 by 8 pixels, so squares of side 4 have room to stand side by side with clear
// pixels between them. The pixel tests rely on this for their sample points.
constexpr int kWidth = 16;
constexpr int kHeight = 8;
// The fixture's triangles share texture name 0, one program state and flags 0, so the blend
// function alone makes two materials differ.
constexpr BlendFunc kMaterialA = BlendFunc::ALPHA_PREMULTIPLIED;
constexpr BlendFunc kMaterialB = BlendFunc::ADDITIVE;

// A command kind the renderer does not know (5 is reserved).
class UnknownCommand : public RenderCommand
{
public:
    UnknownCommand() { m_type = static_cast<Type>(5); }
};

// What batch and primitive commands call, logged with the number of draws issued so far.
struct CallLog
{
    // Has to point at a live recorder before the first add(), which dereferences it
    // unconditionally.
    GLCallRecorder* recorder = nullptr;
    std::vector<std::string> entries;
    // The suffix places a call among the draws: "use@1" means exactly one glDrawElements had been
    // issued when use() ran.
    void add(const std::string& what) { entries.push_back(what + "@" + std::to_string(recorder->count("glDrawElements"))); }
};

// Replaces the GL work of a program with log entries. It keeps a reference to the log, so the log
// has to outlive it.
class LoggingProgram : public GLProgram
{
public:
    explicit LoggingProgram(CallLog& log) : m_log(log) {}
    void use() override { m_log.add("use"); }
    void setUniformsForBuiltins(const Mat4& modelView) override
    {
        // Element 12 of the column-major matrix is the x translation, so translation(5, 0) logs
        // "builtins x=5". The cast drops any fraction.
        m_log.add("builtins x=" + std::to_string(static_cast<int>(modelView.m[12])));
    }

private:
    CallLog& m_log;
};

// Its drawQuads() issues no GL call, so the recorder's glDrawElements count stays the number of
// triangle runs drawn.
class LoggingAtlas : public TextureAtlas
{
public:
    explicit LoggingAtlas(CallLog& log) : m_log(log) {}
    void drawQuads() override { m_log.add("drawQuads"); }

private:
    CallLog& m_log;
};

class LoggingPrimitive : public Primitive
{
public:
    // The count feeds the drawn-vertices statistic, which expects 6 for this primitive although
    // draw() sends nothing to GL.
    explicit LoggingPrimitive(CallLog& log) : m_log(log) { setCount(6); }
    void draw() override { m_log.add("draw"); }

private:
    CallLog& m_log;
};

// Vertices and indices that outlive the frame they are queued in.
struct Geometry
{
    // Indices wrap around the vertex count, so 3 vertices with 98304 indices give 0, 1, 2, 0, 1, 2
    // and so on, and no index points past the vertices. The vertex count has to be above zero
    // whenever there are indices, because it is the divisor.
    Geometry(int vertexCount, int indexCount) : vertices(static_cast<size_t>(vertexCount)), indices(indexCount)
    {
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<unsigned short>(i % static_cast<size_t>(vertexCount));
    }

    // The result holds raw pointers into the two vectors. It stays valid while this object lives
    // and neither vector is resized, so a Geometry must survive until the render that draws it.
    TrianglesCommand::Triangles triangles()
    {
        TrianglesCommand::Triangles t;
        t.verts = vertices.data();
        t.indices = indices.data();
        t.vertCount = static_cast<int>(vertices.size());
        t.indexCount = static_cast<int>(indices.size());
        return t;
    }

    std::vector<V3F_C4B_T2F> vertices;
    std::vector<unsigned short> indices;
};

// A square of side 4 at the origin in one colour.
V3F_C4B_T2F_Quad square(Color4B color)
{
    // Positions run from 0 to 4 with y pointing up: after translation(2, 2) the square covers x
    // and y from 2 to 6. Texture coordinates are not assigned here.
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = Vec3(0.0f, 4.0f, 0.0f);
    quad.bl.vertices = Vec3(0.0f, 0.0f, 0.0f);
    quad.tr.vertices = Vec3(4.0f, 4.0f, 0.0f);
    quad.br.vertices = Vec3(4.0f, 0.0f, 0.0f);
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    return quad;
}

Mat4 translation(float x, float y, float z = 0.0f)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Tests count offsets in indices while GL takes bytes. With two-byte indices, drawCall(3, 3)
// expects three indices starting at byte 6.
std::string drawCall(int count, int offsetIndices)
{
    return gl("glDrawElements", GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offsetIndices * 2);
}

class RendererTest : public ::testing::Test
{
protected:
    // The order matters: the context has to be valid before the GPU is queried, and the renderer
    // is made after that query.
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        // VAO mode is chosen from the context's real extensions.
        Configuration::getInstance()->gatherGPUInfo();
        // The fixture holds this reference until TearDown. All triangle and quad commands share
        // the one state, which makes their materials comparable and lets its apply counter cover a
        // whole frame.
        m_state = new test::CountingProgramState(GLProgram::kShaderPositionColorNoMVP);
        ASSERT_TRUE(m_state->isValid());
        m_gl.loadPixelProjection();
        m_renderer = makeRenderer(false);
    }

    void TearDown() override
    {
        // The renderer goes first, while the program state and the GL context held by m_gl still
        // exist.
        m_renderer.reset();
        m_state->release();
    }

    std::unique_ptr<Renderer> makeRenderer(bool clientBuffers)
    {
        auto renderer = std::make_unique<Renderer>();
        // The buffer mode is chosen before initGLView(), so the renderer knows it when the view is
        // set up.
        renderer->setForceClientBuffers(clientBuffers);
        renderer->initGLView();
        return renderer;
    }

    // Queues a custom command that logs its name (and whether the renderer said it was rendering).
    CustomCommand* queueCustom(const std::string& name, float globalOrder, Renderer* renderer = nullptr)
    {
        // A null renderer stands for the fixture's own.
        renderer = renderer ? renderer : m_renderer.get();
        m_customs.emplace_back();
        CustomCommand* command = &m_customs.back();
        command->init(globalOrder);
        // A command that runs while isRendering() is false logs "a?" instead of "a", so each
        // comparison of the log also checks that flag. The name is captured by value because the
        // parameter is gone by the time the command runs.
        command->func = [this, name, renderer] { m_log.push_back(renderer->isRendering() ? name : name + "?"); };
        renderer->addCommand(command);
        return command;
    }

    // Queues one triangle of the material, optionally set to skip batching.
    TrianglesCommand* queueTriangles(BlendFunc material, bool skipBatching = false, Renderer* renderer = nullptr)
    {
        m_geometry.emplace_back(3, 3);
        return queueTriangles(material, m_geometry.back(), skipBatching, renderer);
    }

    // The caller owns the geometry and must keep it alive until the frame is rendered, since the
    // command gets pointers into it.
    TrianglesCommand* queueTriangles(BlendFunc material, Geometry& geometry, bool skipBatching = false,
                                     Renderer* renderer = nullptr)
    {
        m_triangles.emplace_back();
        TrianglesCommand* command = &m_triangles.back();
        // Order 0, texture 0, the shared state and the identity transform are fixed here, so
        // callers vary just the material's blend and the geometry.
        command->init(0.0f, 0u, m_state, material, geometry.triangles(), Mat4::IDENTITY, 0);
        command->setSkipBatching(skipBatching);
        (renderer ? renderer : m_renderer.get())->addCommand(command);
        return command;
    }

    // Declared first, so the context is created before the other members and destroyed after them.
    test::HeadlessGL m_gl{kWidth, kHeight};
    test::CountingProgramState* m_state = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    // Deques: queued commands must keep their addresses.
    std::deque<CustomCommand> m_customs;
    std::deque<TrianglesCommand> m_triangles;
    std::deque<Geometry> m_geometry;
    std::vector<std::string> m_log;
};

// ---- Order

TEST_F(RendererTest, RunsCommandsByGroupGlobalOrderDepthAndArrival)
{
    // A visiting camera at the origin looking down -z: a command at z = -d has depth d.
    Camera* camera = Camera::createPerspective(60.0f, 1.0f, 1.0f, 1000.0f);
    // The test takes its own reference, given back at the end once the camera is no longer the
    // visiting one.
    camera->retain();
    Camera::setVisitingCamera(camera);

    // The depth is used for the two 3D kinds; a 2D command is initialised without a transform.
    struct Queued
    {
        const char* name;
        float globalOrder;
        enum Kind { k2D, kOpaque3D, kTransparent3D } kind;
        float depth;
    };
    struct Case
    {
        const char* title;
        std::vector<Queued> commands;
        std::vector<std::string> expected;
    };
    // Any ordered comparison with NaN is false, so such an order is neither below nor above zero.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Together the cases fix the sequence: negative orders ascending, then at order zero opaque
    // 3D, transparent 3D and 2D, then positive orders ascending. In the third case "2D" arrives
    // second yet runs last, and "near" stays ahead of "near too" because both have depth 5.
    const Case cases[] = {
        {"global orders around an opaque 3D command",
         {{"2", 2, Queued::k2D, 0}, {"-1", -1, Queued::k2D, 0}, {"0", 0, Queued::k2D, 0},
          {"1", 1, Queued::k2D, 0}, {"3D", 0, Queued::kOpaque3D, 0}},
         {"-1", "3D", "0", "1", "2"}},
        {"equal orders keep their arrival",
         {{"a", 0, Queued::k2D, 0}, {"b", -1, Queued::k2D, 0}, {"c", 2, Queued::k2D, 0}, {"d", 0, Queued::k2D, 0},
          {"e", -1, Queued::k2D, 0}, {"f", 1, Queued::k2D, 0}, {"g", -3, Queued::k2D, 0}},
         {"g", "b", "e", "a", "d", "f", "c"}},
        {"transparent 3D farthest first, equal depths in arrival, after opaque 3D",
         {{"near", 0, Queued::kTransparent3D, 5}, {"2D", 0, Queued::k2D, 0},
          {"far", 0, Queued::kTransparent3D, 10}, {"near too", 0, Queued::kTransparent3D, 5},
          {"opaque", 0, Queued::kOpaque3D, 1}},
         {"opaque", "far", "near", "near too", "2D"}},
        {"a NaN order joins the zero group; a 3D command with a negative order sorts by order",
         {{"nan", nan, Queued::k2D, 0}, {"3D at -1", -1, Queued::kTransparent3D, 50}, {"-2", -2, Queued::k2D, 0}},
         {"-2", "3D at -1", "nan"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m_log.clear();
        for (const Queued& q : c.commands) {
            // Commands of earlier cases stay in the deque, but they do not run again because
            // rendering has emptied the queues that pointed at them.
            m_customs.emplace_back();
            CustomCommand* command = &m_customs.back();
            if (q.kind == Queued::k2D) {
                command->init(q.globalOrder);
            } else {
                // The camera looks down -z, so z = -depth puts the command that far in front of
                // it. The depth is checked right after init(), before anything is queued, so the
                // visiting camera must already be set.
                command->init(q.globalOrder, translation(0, 0, -q.depth), RenderCommand::kFlagsRenderAs3D);
                command->setTransparent(q.kind == Queued::kTransparent3D);
                EXPECT_FLOAT_EQ(q.depth, command->getDepth());
            }
            const std::string name = q.name;
            command->func = [this, name] { m_log.push_back(m_renderer->isRendering() ? name : name + "?"); };
            m_renderer->addCommand(command);
        }
        m_renderer->render();
        EXPECT_EQ(c.expected, m_log);
        EXPECT_FALSE(m_renderer->isRendering());
    }

    m_log.clear();
    m_renderer->render();
    EXPECT_TRUE(m_log.empty()) << "render empties the queues";

    Camera::setVisitingCamera(nullptr);
    camera->release();
}

TEST_F(RendererTest, DrawsGroupContentsAtTheGroupsPlaceAndReusesQueueIds)
{
    {
        // Both groups obtain their queue ids from the renderer and are scoped to this block, so
        // their ids are free again before the reuse checks below.
        GroupCommand outer(m_renderer.get());
        GroupCommand inner(m_renderer.get());
        EXPECT_NE(outer.getRenderQueueID(), inner.getRenderQueueID());
        EXPECT_NE(0, outer.getRenderQueueID());

        queueCustom("a", 0);
        outer.init(0);
        // The group is added before its queue is pushed, which puts it in the parent queue.
        // Pushing first would queue the group inside itself.
        m_renderer->addCommand(&outer);
        m_renderer->pushGroup(outer.getRenderQueueID());
        queueCustom("x", 1);
        queueCustom("y", -1);
        inner.init(0);
        m_renderer->addCommand(&inner);
        m_renderer->pushGroup(inner.getRenderQueueID());
        queueCustom("h", 0);
        m_renderer->popGroup();
        m_renderer->popGroup();
        queueCustom("c", 0);
        queueCustom("n", -5);

        m_renderer->render();
        // The outer queue sorts to n (-5), a, the outer group, c. Within the outer group, y (-1)
        // comes first, then the inner group at 0 with h, then x (1). Orders inside a group
        // therefore never move a command out of it: y at -1 still runs after a at 0.
        EXPECT_EQ((std::vector<std::string>{"n", "a", "y", "h", "x", "c"}), m_log);

        m_log.clear();
        m_renderer->render();
        EXPECT_TRUE(m_log.empty()) << "group queues are emptied too";
    }

    // Released ids come back last-released-first, and no new queue is made for them.
    auto first = std::make_unique<GroupCommand>(m_renderer.get());
    auto second = std::make_unique<GroupCommand>(m_renderer.get());
    const int firstId = first->getRenderQueueID();
    const int secondId = second->getRenderQueueID();
    // The second id is released first, so the first id ends up on top and is handed out next.
    second.reset();
    first.reset();
    // The temporary group takes the first id and returns it at the end of this statement, so
    // "again" gets the same id and "next" gets the second one.
    EXPECT_EQ(firstId, GroupCommand(m_renderer.get()).getRenderQueueID());
    GroupCommand again(m_renderer.get());
    GroupCommand next(m_renderer.get());
    EXPECT_EQ(firstId, again.getRenderQueueID());
    EXPECT_EQ(secondId, next.getRenderQueueID());
}

TEST_F(RendererTest, SkipsUnknownCommandsAndGroupsThatReenterTheirQueue)
{
    UnknownCommand unknown;
    queueCustom("before", 0);
    m_renderer->addCommand(&unknown);
    queueCustom("after", 0);

    // A group queued inside its own queue would be drawn forever.
    GroupCommand loop(m_renderer.get());
    loop.init(0);
    // This first entry is legitimate and sits in the main queue. The second addCommand(), made
    // between push and pop, is the one that points the group's queue back at itself.
    m_renderer->addCommand(&loop);
    m_renderer->pushGroup(loop.getRenderQueueID());
    queueCustom("inside", 0);
    m_renderer->addCommand(&loop);
    m_renderer->popGroup();

    test::LogCapture log;
    m_renderer->render();
    // "after" shows that the unknown command does not stop the queue. "inside" appears once: the
    // group's contents are drawn on the first visit and the nested visit is refused with a log
    // message.
    EXPECT_EQ((std::vector<std::string>{"before", "after", "inside"}), m_log);
    EXPECT_NE(std::string::npos, log.text().find("is already being drawn"));
}

// ---- Batching

TEST_F(RendererTest, BatchAndPrimitiveCommandsEndARunAndDrawInPlace)
{
    auto* texture = new Texture2D();
    const unsigned char pixel[4] = {255, 255, 255, 255};
    texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
    GLCallRecorder recorder;
    // The program, atlas and primitive below keep references to this log, and they are released
    // before it goes out of scope.
    CallLog log{&recorder, {}};
    auto* program = new LoggingProgram(log);
    auto* atlas = new LoggingAtlas(log);
    auto* primitive = new LoggingPrimitive(log);
    atlas->setTexture(texture);

    BatchCommand batch;
    batch.init(0.0f, program, kMaterialB, atlas, translation(5, 0), 0);
    EXPECT_EQ(texture->getName(), batch.getTextureID());
    PrimitiveCommand primitiveCommand;
    primitiveCommand.init(0.0f, 0u, m_state, kMaterialA, primitive, Mat4::IDENTITY, 0);

    // All three triangles have the same material and would merge into one draw if nothing stood
    // between them. The batch and primitive commands in between are what split them into three
    // runs.
    queueTriangles(kMaterialA);
    m_renderer->addCommand(&batch);
    queueTriangles(kMaterialA);
    m_renderer->addCommand(&primitiveCommand);
    queueTriangles(kMaterialA);
    // Statistics are reset right before the frame so that the totals below belong to this render
    // alone.
    m_renderer->clearDrawStats();
    m_renderer->render();

    // The first run is flushed before the batch, hence "@1" on its three calls, and the second run
    // before the primitive, hence "draw@2". The third run is flushed when the queue ends.
    EXPECT_EQ((std::vector<std::string>{"use@1", "builtins x=5@1", "drawQuads@1", "draw@2"}), log.entries);
    EXPECT_EQ(3u, recorder.count("glDrawElements"));
    // The batch binds the atlas's texture and its own blend; the primitive's material equals the runs'.
    EXPECT_EQ((std::vector<std::string>{gl("glBindTexture", GL_TEXTURE_2D, 0),
                                        gl("glBindTexture", GL_TEXTURE_2D, texture->getName()),
                                        gl("glBindTexture", GL_TEXTURE_2D, 0)}),
              recorder.callsTo({"glBindTexture"}));
    // Three blend calls suffice for five commands: A for the first run, B for the batch, and A
    // again for the second run. The primitive and the last run find A already set.
    EXPECT_EQ((std::vector<std::string>{gl("glBlendFunc", kMaterialA.src, kMaterialA.dst),
                                        gl("glBlendFunc", kMaterialB.src, kMaterialB.dst),
                                        gl("glBlendFunc", kMaterialA.src, kMaterialA.dst)}),
              recorder.callsTo({"glBlendFunc"}));
    // The batch command adds nothing to these statistics. The vertices are three runs of 3 plus
    // the primitive's count of 6, 15 in all.
    EXPECT_EQ(4u, m_renderer->getDrawnBatches()) << "three runs and the primitive";
    EXPECT_EQ(3u * 3u + 6u, m_renderer->getDrawnVertices());

    texture->release();
    primitive->release();
    atlas->release();
    program->release();
}

TEST_F(RendererTest, MergesNeighbouringTrianglesOfEqualMaterial)
{
    // Tokens: A or B a triangle of that material, "!" after it skip-batching, "|" a custom command.
    struct Case
    {
        const char* commands;
        std::vector<std::string> draws;
    };
    // A skip-batching command is cut off on both sides, so "A A! A" takes three draws, while in
    // "A! A A" the last two still merge into 6 indices starting behind the first 3. Equal
    // materials merge just when adjacent: "A B A" is not reordered.
    const Case cases[] = {
        {"A A A", {drawCall(9, 0)}},
        {"A B A", {drawCall(3, 0), drawCall(3, 3), drawCall(3, 6)}},
        {"A A! A", {drawCall(3, 0), drawCall(3, 3), drawCall(3, 6)}},
        {"A! A A", {drawCall(3, 0), drawCall(6, 3)}},
        // The second run's indices go behind the first's in the same buffer.
        {"A | A", {drawCall(3, 0), drawCall(3, 3)}},
        {"A A B B", {drawCall(6, 0), drawCall(6, 6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        // A renderer of its own: its buffers start empty, so the offsets are the case's.
        std::unique_ptr<Renderer> renderer = makeRenderer(false);
        std::istringstream tokens(c.commands);
        for (std::string token; tokens >> token;) {
            if (token == "|")
                queueCustom("custom", 0, renderer.get());
            else
                queueTriangles(token[0] == 'A' ? kMaterialA : kMaterialB, token.size() > 1, renderer.get());
        }
        // The state is shared by all cases, so its apply counter keeps growing and the difference
        // is what counts.
        const int appliedBefore = m_state->getApplyCount();
        GLCallRecorder recorder;
        renderer->render();
        EXPECT_EQ(c.draws, recorder.callsTo({"glDrawElements"}));
        EXPECT_EQ(c.draws.size(), renderer->getDrawnBatches());
        EXPECT_EQ(static_cast<int>(c.draws.size()), m_state->getApplyCount() - appliedBefore)
            << "one material apply per draw";
    }
}

TEST_F(RendererTest, FlushesOnlyWhenTheNextCommandWouldOverflowTheBuffers)
{
    // The limits are 65536 vertices and 98304 indices. 65532 + 4 vertices fill the buffer exactly
    // and give one draw, while 65533 + 4 = 65537 need two. For the indices, 98301 + 3 fit and
    // 98304 + 3 do not. A 16-bit index reaches vertex 65535 at most, which is the last one of a
    // full buffer.
    struct Case
    {
        const char* title;
        int firstVertices;
        int firstIndices;
        int draws;
    };
    // The second command always has 4 vertices and 3 indices.
    const Case cases[] = {
        {"65536 vertices fit", Renderer::kMaxBatchVertices - 4, 3, 1},
        {"65537 vertices flush first", Renderer::kMaxBatchVertices - 3, 3, 2},
        {"98304 indices fit", 3, Renderer::kMaxBatchIndices - 3, 1},
        {"98307 indices flush first", 3, Renderer::kMaxBatchIndices, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Geometry big(c.firstVertices, c.firstIndices);
        Geometry small(4, 3);
        queueTriangles(kMaterialA, big);
        queueTriangles(kMaterialA, small);
        GLCallRecorder recorder;
        m_renderer->render();
        // The renderer is shared by the cases, so offsets would depend on what earlier ones left
        // in the buffers. The number of draws does not.
        EXPECT_EQ(static_cast<size_t>(c.draws), recorder.count("glDrawElements"));
    }
}

TEST_F(RendererTest, RefusesATrianglesCommandLargerThanTheBuffers)
{
    // One vertex over the limit can never fit, not even in empty buffers, so flushing first would
    // not help.
    Geometry tooMany(Renderer::kMaxBatchVertices + 1, 3);
    queueTriangles(kMaterialA, tooMany);
    queueTriangles(kMaterialA);

    test::LogCapture log;
    GLCallRecorder recorder;
    m_renderer->render();
    // The small command is still drawn, and from offset 0: the refused one took no room in the
    // buffers.
    EXPECT_EQ(std::vector<std::string>{drawCall(3, 0)}, recorder.callsTo({"glDrawElements"}));
    EXPECT_NE(std::string::npos, log.text().find("65537 vertices and 3 indices does not fit"));
}

// ---- Pixels

TEST_F(RendererTest, DrawsMergedQuadsWithTheirOwnModelViewsInBothBufferModes)
{
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "Mesa offers GL_OES_vertex_array_object";
    V3F_C4B_T2F_Quad red = square(Color4B(255, 0, 0, 255));
    V3F_C4B_T2F_Quad green = square(Color4B(0, 255, 0, 255));

    for (const bool clientBuffers : {false, true}) {
        SCOPED_TRACE(clientBuffers ? "client buffers" : "VAO with mapped buffer");
        std::unique_ptr<Renderer> renderer = makeRenderer(clientBuffers);
        // With the extension present, the force flag alone decides between the modes.
        EXPECT_EQ(!clientBuffers, renderer->isUsingVAO());
        renderer->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
        renderer->clear();

        QuadCommand left;
        QuadCommand right;
        left.init(0.0f, 0u, m_state, kMaterialA, &red, 1, translation(2, 2), 0);
        right.init(0.0f, 0u, m_state, kMaterialA, &green, 1, translation(10, 2), 0);
        // Equal material ids are what allows the two quads to merge; without them the single draw
        // expected below could not happen.
        ASSERT_EQ(left.getMaterialID(), right.getMaterialID());
        renderer->addCommand(&left);
        renderer->addCommand(&right);

        GLCallRecorder recorder;
        renderer->render();
        // Two quads of 6 indices make one draw of 12. One draw cannot switch model views midway,
        // so each quad's translation has to be applied to its vertices beforehand.
        EXPECT_EQ(std::vector<std::string>{drawCall(12, 0)}, recorder.callsTo({"glDrawElements"}));
        // Mapped: one range of the vertex buffer and one of the index buffer.
        EXPECT_EQ(clientBuffers ? 0u : 2u, recorder.count("glMapBufferRangeEXT"));
        // Client buffers need the position, colour and texture coordinate pointers set during the
        // frame. A VAO already stores them, so none are set while rendering.
        EXPECT_EQ(clientBuffers ? 3u : 0u, recorder.count("glVertexAttribPointer"));
        EXPECT_EQ(GL_NO_ERROR, glGetError());

        // Red covers x 2 to 6 and green x 10 to 14, both y 2 to 6. The samples are the two
        // centres, the gap at x = 8 and a point above red at y = 7; the last two must still show
        // the blue clear colour.
        EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), test::readPixel(4, 4));
        EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), test::readPixel(12, 4));
        EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(8, 4));
        EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(4, 7));
    }
}

TEST_F(RendererTest, FlushesAppendToTheMappedBuffersWhichAreOrphanedOnlyWhenFull)
{
    ASSERT_TRUE(Configuration::getInstance()->checkForGLExtension("GL_EXT_map_buffer_range"))
        << "Mesa offers GL_EXT_map_buffer_range";
    ASSERT_TRUE(m_renderer->isUsingVAO());
    constexpr int kQuadBytes = 4 * static_cast<int>(sizeof(V3F_C4B_T2F));
    // Calling glBufferData with the full size gives the buffer fresh storage, so draws still
    // pending on the old contents are not disturbed.
    const std::string orphanVertices =
        gl("glBufferData", GL_ARRAY_BUFFER, Renderer::kMaxBatchVertices * sizeof(V3F_C4B_T2F), GL_STREAM_DRAW);
    const std::string orphanIndices =
        gl("glBufferData", GL_ELEMENT_ARRAY_BUFFER, Renderer::kMaxBatchIndices * 2, GL_STREAM_DRAW);
    // Unsynchronized mapping means GL does not wait for pending draws. That holds up because each
    // flush writes to a range no earlier draw reads, or to newly orphaned storage.
    constexpr GLbitfield kAccess =
        GL_MAP_WRITE_BIT_EXT | GL_MAP_INVALIDATE_RANGE_BIT_EXT | GL_MAP_UNSYNCHRONIZED_BIT_EXT;
    const Color4B colours[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(255, 255, 0, 255)};

    // Three frames of one quad each, every quad in its own place: the first orphans, the others write after it.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        V3F_C4B_T2F_Quad quad = square(colours[frame]);
        QuadCommand command;
        // The quads start at x = 1, 6 and 11, so they do not overlap, the last one ends at 15
        // within the 16 pixels, and their centres are at x = 3, 8 and 13.
        command.init(0.0f, 0u, m_state, kMaterialA, &quad, 1, translation(1.0f + 5.0f * frame, 2), 0);
        m_renderer->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
        m_renderer->clear();
        m_renderer->addCommand(&command);
        GLCallRecorder recorder;
        m_renderer->render();
        std::vector<std::string> expected;
        if (frame == 0)
            expected = {orphanVertices, orphanIndices};
        // Offsets advance by one quad per frame. In frame 2 the vertices start at twice kQuadBytes
        // and the 12 bytes of indices at byte 24, which is index 12 in the draw call.
        expected.push_back(gl("glMapBufferRangeEXT", GL_ARRAY_BUFFER, kQuadBytes * frame, kQuadBytes, kAccess));
        expected.push_back(gl("glMapBufferRangeEXT", GL_ELEMENT_ARRAY_BUFFER, 12 * frame, 12, kAccess));
        expected.push_back(drawCall(6, 6 * frame));
        EXPECT_EQ(expected, recorder.callsTo({"glBufferData", "glMapBufferRangeEXT", "glDrawElements"}));
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        EXPECT_EQ(test::readPixel(3 + 5 * frame, 4), (std::array<int, 4>{colours[frame].r, colours[frame].g,
                                                                          colours[frame].b, 255}));
        // Where the last frame's quad stood: cleared, nothing of it drawn again.
        if (frame > 0) {
            EXPECT_EQ(test::readPixel(3 + 5 * (frame - 1), 4), (std::array<int, 4>{0, 0, 255, 255}));
        }
    }

    // A flush that no longer fits behind them orphans the buffers again and starts at their beginning.
    Geometry big(Renderer::kMaxBatchVertices - 8, 3);
    // The three quads occupy 12 vertices, and 65528 + 12 = 65540 exceeds 65536. The index buffer
    // has plenty of room left, yet both buffers are orphaned together.
    queueTriangles(kMaterialA, big);
    GLCallRecorder recorder;
    m_renderer->render();
    EXPECT_EQ((std::vector<std::string>{orphanVertices, orphanIndices, drawCall(3, 0)}),
              recorder.callsTo({"glBufferData", "glDrawElements"}));
}

// ---- GL state

TEST_F(RendererTest, SetsTheGroupsGLStateAndPutsTheQueuesStateBack)
{
    const std::string depthOff = gl("glDisable", GL_DEPTH_TEST);
    const std::string depthOn = gl("glEnable", GL_DEPTH_TEST);
    struct Case
    {
        const char* title;
        bool opaque3D;
        bool depthTestFor2D;
        std::vector<std::string> calls;
    };
    // GL starts with depth test, culling and depth writes as the fixture sets them below: off, off, on.
    const std::vector<std::string> restore = {gl("glDisable", GL_CULL_FACE), depthOff, gl("glDepthMask", 1)};
    // The recorded calls are compared in exact order. The restoring calls do not include GL_BLEND,
    // so blending stays as the last group set it.
    const Case cases[] = {
        {"2D group",
         false,
         false,
         {depthOff, gl("glDepthMask", 0), gl("glEnable", GL_BLEND), gl("glDisable", GL_CULL_FACE)}},
        {"2D group with depth testing",
         false,
         true,
         {depthOn, gl("glDepthMask", 1), gl("glEnable", GL_BLEND), gl("glDisable", GL_CULL_FACE)}},
        {"opaque 3D group",
         true,
         false,
         {depthOn, gl("glDepthMask", 1), gl("glDisable", GL_BLEND), gl("glEnable", GL_CULL_FACE)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m_renderer->setDepthTest(c.depthTestFor2D);
        // These raw calls come after setDepthTest() and before the recorder exists, so they settle
        // the starting state without showing up in the expected calls.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        CustomCommand command;
        command.init(0.0f);
        // Not transparent matters for the 3D case, which then lands in the opaque group. The 2D
        // cases expect blending on regardless.
        command.set3D(c.opaque3D);
        command.setTransparent(false);
        m_renderer->addCommand(&command);
        GLCallRecorder recorder;
        m_renderer->render();
        std::vector<std::string> expected = c.calls;
        expected.insert(expected.end(), restore.begin(), restore.end());
        EXPECT_EQ(expected, recorder.callsTo({"glEnable", "glDisable", "glDepthMask"}));

        // The default state block mirrors what was put back.
        RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState();
        ASSERT_NE(nullptr, mirror);
        // The mirror has to agree with GL's real state, or code that consults it would work from
        // wrong values.
        EXPECT_FALSE(mirror->isDepthTest());
        EXPECT_FALSE(mirror->isCullFace());
        EXPECT_TRUE(mirror->isDepthWrite());
    }
    m_renderer->setDepthTest(false);
}

// ---- Failed uploads

TEST_F(RendererTest, DropsARunWhoseUploadFailedAndDrawsTheNextFrame)
{
    struct Case
    {
        const char* title;
        bool clientBuffers;
        const char* logged;
    };
    // The two modes fail at different places: 0x0502 is GL_INVALID_OPERATION, injected as a
    // pending error, and 0x0505 is GL_OUT_OF_MEMORY, reported for the failed mapping.
    const Case cases[] = {
        {"client buffers: a GL error pending at the vertex upload", true, "OpenGL error 0x0502 in "},
        {"VAO: the buffer mapping fails", false, "OpenGL error 0x0505 in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<Renderer> renderer = makeRenderer(c.clientBuffers);
        // Two triangles of one material form a single run, so one failed upload has to drop both.
        queueTriangles(kMaterialA, false, renderer.get());
        queueTriangles(kMaterialA, false, renderer.get());

        test::LogCapture log;
        GLCallRecorder recorder;
        if (c.clientBuffers)
            recorder.injectErrors({GL_INVALID_OPERATION});
        else
            recorder.failNextMapBuffer();
        renderer->render();
        EXPECT_EQ(0u, recorder.count("glDrawElements"));
        EXPECT_NE(std::string::npos, log.text().find(c.logged));
        EXPECT_NE(std::string::npos, log.text().find("drawBatchedTriangles"));

        // Forgets the calls of the failed frame so that the next comparison sees the second frame
        // alone.
        recorder.clear();
        queueTriangles(kMaterialA, false, renderer.get());
        renderer->render();
        // A count of 3 at offset 0 shows that the failed run's 6 indices were neither kept for
        // this draw nor counted as used buffer space.
        EXPECT_EQ(std::vector<std::string>{drawCall(3, 0)}, recorder.callsTo({"glDrawElements"}))
            << "the failed run is not drawn later";
    }
}

// ---- Frame

TEST_F(RendererTest, AnnouncesBeforeRenderEvenWithoutAGLViewAndCleansTheQueues)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    ASSERT_NE(nullptr, dispatcher);
    // The dispatcher belongs to the Director singleton and outlives this test, so its enabled flag
    // is saved here and put back at the end.
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    Renderer* announced = nullptr;
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener("renderer_before_render", [&](EventCustom* event) {
            // The event's user data is the renderer itself, which tells which of the two renderers
            // made the announcement.
            announced = static_cast<Renderer*>(event->getUserData());
        });

    Renderer withoutView;
    queueCustom("dropped", 0, &withoutView);
    withoutView.render();
    EXPECT_EQ(&withoutView, announced);
    EXPECT_TRUE(m_log.empty()) << "nothing is drawn before a GL view is assigned";
    EXPECT_FALSE(withoutView.isRendering());
    // With a view assigned, a command left over from the first render would now run and log
    // "dropped".
    withoutView.initGLView();
    withoutView.render();
    EXPECT_TRUE(m_log.empty()) << "the queues were cleaned";

    queueCustom("command", 0);
    m_renderer->render();
    EXPECT_EQ(m_renderer.get(), announced);
    EXPECT_EQ(std::vector<std::string>{"command"}, m_log);

    // The callback writes to a local variable by reference, so the listener has to be gone before
    // the test returns.
    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(wasEnabled);
}

TEST_F(RendererTest, CleanDropsQueuedCommands)
{
    queueCustom("dropped", 0);
    // One command of each sort is queued, because a custom command shows up in the log and a
    // triangle in the recorded draws.
    queueTriangles(kMaterialA);
    m_renderer->clean();
    GLCallRecorder recorder;
    m_renderer->render();
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(0u, recorder.count("glDrawElements"));
}

TEST_F(RendererTest, ClearFillsTheSurfaceWithTheClearColour)
{
    m_renderer->setClearColor(Color4F(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Color4F(1.0f, 0.5f, 0.0f, 1.0f), m_renderer->getClearColor());
    m_renderer->clear();

    const std::array<int, 4> pixel = test::readPixel(2, 2);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_EQ(255, pixel[0]);
    // 0.5 times 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
    EXPECT_NEAR(128, pixel[1], 1);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(255, pixel[3]);

    // Starts as GL_TRUE so that a query that wrote nothing would fail the check instead of passing
    // it.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(GL_FALSE, depthWrite) << "depth writes are on only for the clear";
    EXPECT_FALSE(RenderState::StateBlock::defaultState()->isDepthWrite());
}

} // namespace
} // namespace gx
