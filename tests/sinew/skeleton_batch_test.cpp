/*
 * Sends two-colour triangle commands through the shared batch and reads the recorded GL calls to
 * see which commands were merged and what was uploaded. Each step becomes a command that is
 * executed at once, but its triangles wait in the batch until a force-flush, another material or a
 * full buffer causes a draw. The batch is one instance for all tests and keeps its fill level
 * between runs, so a case has to end the frame before the next one starts.
 */
#include "gx/sinew/skeleton_batch.h"

#include "gx/events/event_dispatcher.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/screen_director.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using sinew::SkeletonTwoColorBatch;
using sinew::TwoColorTrianglesCommand;
using sinew::TwoColorVertex;

/** A command of the test: vertex and index counts, blend source (the material), and its two flags. */
struct Step {
    int vertices;
    int indices;
    unsigned blendSource = GL_ONE;
    bool forceFlush = false;
    bool ownUniforms = false;
};

class SinewTwoColorBatch : public testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(screen.isValid());
        batch = SkeletonTwoColorBatch::getInstance();
    }

    /** Runs the steps as the renderer would and answers the index count of every draw. */
    std::vector<int> run(const std::vector<Step>& steps)
    {
        // A program state that carries uniforms of its own, unlike the batch's tint state; it
        // makes a command unfit for merging.
        gx::GLProgramState* uniformState =
            gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::kShaderPositionTextureUColor);
        gx::test::GLCallRecorder recorder;
        for (const Step& step : steps) {
            // Geometry and commands live in deques of the fixture, because emplace_back leaves
            // references to earlier elements valid there. A command may still be waiting in the
            // batch when the next one is added, and even when run returns.
            geometry.emplace_back();
            Geometry& g = geometry.back();
            g.vertices.resize(static_cast<size_t>(step.vertices));
            // Every index is 0: only the counts matter to these tests, not the shapes drawn.
            g.indices.assign(static_cast<size_t>(step.indices), 0);
            commands.emplace_back();
            TwoColorTrianglesCommand& command = commands.back();
            TwoColorTrianglesCommand::Triangles triangles;
            triangles.verts = g.vertices.data();
            triangles.indices = g.indices.data();
            triangles.vertCount = step.vertices;
            triangles.indexCount = step.indices;
            command.init(0, nullptr, step.ownUniforms ? uniformState : batch->getTwoColorTintProgramState(false),
                         gx::BlendFunc{step.blendSource, GL_ONE_MINUS_SRC_ALPHA}, triangles, gx::Mat4::IDENTITY, 0);
            command.setForceFlush(step.forceFlush);
            command.execute();
        }
        std::vector<int> draws;
        for (const std::string& call : recorder.callsTo({"glDrawElements"}))
            draws.push_back(std::stoi(call.substr(call.find(',') + 2)));
        return draws;
    }

    struct Geometry {
        std::vector<TwoColorVertex> vertices;
        std::vector<unsigned short> indices;
    };

    gx::test::ScreenDirector screen{32, 32};
    gx::test::LogCapture log;
    SkeletonTwoColorBatch* batch = nullptr;
    std::deque<Geometry> geometry;
    std::deque<TwoColorTrianglesCommand> commands;
};

TEST_F(SinewTwoColorBatch, RunsOfOneMaterialDrawTogether)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> draws; // index counts, in order
    };
    // The limit of 64,000 is itself out of reach: 63,995 + 4 = 63,999 vertices share a draw of 3 +
    // 3 = 6 indices, while 63,996 + 4 = 64,000 sends the first 3 off alone. For indices, 63,996 +
    // 6 = 64,002 splits likewise. The refused command leaves no draw, and 7 indices become 6. Most
    // cases end with a force-flush, since the last run would otherwise stay in the batch undrawn.
    const Case cases[] = {
        {"equal materials merge", {{4, 6}, {4, 6, GL_ONE, true}}, {12}},
        {"force-flush splits them", {{4, 6, GL_ONE, true}, {4, 6, GL_ONE, true}}, {6, 6}},
        {"a change of material draws the run before it", {{4, 6}, {4, 6, GL_SRC_ALPHA, true}}, {6, 6}},
        {"63,999 vertices still fit", {{63995, 3}, {4, 3, GL_ONE, true}}, {6}},
        {"reaching 64,000 vertices draws first", {{63996, 3}, {4, 3, GL_ONE, true}}, {3, 3}},
        {"reaching 64,000 indices draws first", {{3, 63996}, {3, 6, GL_ONE, true}}, {63996, 6}},
        {"uniforms of its own draw alone", {{4, 6, GL_ONE, false, true}, {4, 6, GL_ONE, false, true}}, {6, 6}},
        {"a command over the buffers is refused", {{64001, 3}, {3, 3, GL_ONE, true}}, {3}},
        {"an index count is cut to whole triangles", {{4, 7, GL_ONE, true}}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.steps), c.draws);
        // Empties the batch, or the vertices of this case would count towards the next one's
        // limit.
        batch->endFrame();
    }
    EXPECT_NE(log.text().find("64001 vertices"), std::string::npos);
}

TEST_F(SinewTwoColorBatch, UniformsOfItsOwnGiveMaterialZero)
{
    run({{4, 6, GL_ONE, false, true}});
    // Zero marks a material that must not be merged even with an equal neighbour, which is why the
    // two such commands in the table above draw 6 and 6 and not 12.
    EXPECT_EQ(commands.back().getMaterialID(), 0u);
    EXPECT_TRUE(commands.back().isSkipBatching());
    run({{4, 6}});
    EXPECT_NE(commands.back().getMaterialID(), 0u);
    EXPECT_FALSE(commands.back().isSkipBatching());
}

TEST_F(SinewTwoColorBatch, TheNextFrameStartsAtVertexZero)
{
    run({{4, 6}}); // left in the buffers when the frame ends
    EXPECT_EQ(batch->getVerticesUsed(), 4);
    // The batch listens for this event and ends its frame on it, without a direct call to
    // endFrame.
    screen.director()->getEventDispatcher()->dispatchCustomEvent("director_after_draw");
    EXPECT_EQ(batch->getVerticesUsed(), 0);
    EXPECT_EQ(batch->getIndicesUsed(), 0);

    gx::test::GLCallRecorder recorder;
    geometry.emplace_back(Geometry{std::vector<TwoColorVertex>(3), {0, 1, 2}});
    TwoColorTrianglesCommand command;
    command.init(0, nullptr, batch->getTwoColorTintProgramState(false), gx::BlendFunc{GL_ONE, GL_ZERO},
                 {geometry.back().vertices.data(), geometry.back().indices.data(), 3, 3}, gx::Mat4::IDENTITY, 0);
    command.setForceFlush(true);
    command.execute();
    const std::vector<std::string> uploads = recorder.callsTo({"glBufferData", "glDrawElements"});
    // 3 vertices of 28 bytes and 3 indices of 2 bytes, drawn from offset 0. Had the 4 vertices
    // left from the last frame stayed, the upload would be 7 * 28 bytes. The order matters as
    // well: both buffers are filled before the draw reads them.
    EXPECT_EQ(uploads, (std::vector<std::string>{gx::test::gl("glBufferData", GL_ARRAY_BUFFER, 3 * 28, GL_DYNAMIC_DRAW),
                                                  gx::test::gl("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 3 * 2,
                                                               GL_STATIC_DRAW),
                                                  gx::test::gl("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0)}));
}

} // namespace
