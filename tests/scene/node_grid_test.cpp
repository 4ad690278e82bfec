// Grid nodes: content bracketed by the grid's capture and blit while a grid is active, drawn directly otherwise.
#include "gx/scene/node_grid.h"

#include "gx/actions/grabber.h"
#include "gx/actions/grid_base.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "tests/scene/sprite_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace gx {
namespace {

using Log = std::vector<std::string>;
using InitWithTexture = bool (GridBase::*)(const Size&, Texture2D*, bool);

// The frame buffer bound now: the screen's, outside a capture.
GLint boundFrameBuffer()
{
    // Asked of GL each time, so the tests need not assume that the screen's frame buffer is 0.
    GLint frameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
    return frameBuffer;
}

// A grid whose blit draws the captured texture 32 pixels to the right, logging the blit steps.
class ShiftingGrid : public GridBase
{
public:
    // The log is set before the init runs. The cast picks the overload of initWithSize() that
    // takes a size, a texture and a flag.
    static ShiftingGrid* create(Texture2D* texture, Log* log)
    {
        auto* grid = new (std::nothrow) ShiftingGrid();
        if (grid)
            grid->m_log = log;
        return detail::finishCreate(grid, static_cast<InitWithTexture>(&GridBase::initWithSize), Size(4, 4),
                                    texture, false);
    }

    // Reads 0 as long as the grid has no grabber.
    uint32_t frameBuffer() const { return m_grabber ? m_grabber->getFrameBuffer() : 0; }

    void beforeBlit() override { m_log->push_back("beforeBlit"); }
    void afterBlit() override { m_log->push_back("afterBlit"); }
    void blit() override
    {
        m_log->push_back("blit");
        // The corners are in triangle strip order: two at the bottom, then two at the top. The
        // whole texture lands on x from 32 to 96, so what was captured at (6, 6) appears at (38,
        // 6).
        const GLfloat vertices[] = {32, 0, 96, 0, 32, 64, 96, 64};
        const GLfloat coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
        m_shaderProgram->use();
        m_shaderProgram->setUniformsForBuiltins();
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
        // With no buffer bound, GL reads the vertices straight from the local arrays. They have to
        // live until the draw call, which they do.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
        // Overwrites what is there instead of mixing with it, so the pixels read back are the
        // texture's own.
        GL::blendFunc(GL_ONE, GL_ZERO);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    Log* m_log = nullptr;
};

// Logs its name and the frame buffer bound when its command runs.
class CommandProbe : public Node
{
public:
    static CommandProbe* create(const std::string& name, Log* log)
    {
        auto* probe = new CommandProbe();
        probe->setName(name);
        probe->m_log = log;
        probe->autorelease();
        return probe;
    }

    // Drawing only queues the command. The function runs later, when the renderer works through
    // its queue, so the logged frame buffer is the one bound at that time and not during the
    // visit.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        m_command.init(getGlobalZOrder(), transform, flags);
        m_command.func = [this] {
            m_log->push_back(getName() + "@" + std::to_string(boundFrameBuffer()));
        };
        renderer->addCommand(&m_command);
    }

private:
    Log* m_log = nullptr;
    // A member and not a local, because the renderer is given its address and uses it after draw()
    // has returned.
    CustomCommand m_command;
};

class NodeGridTest : public test::SpriteFixture
{
protected:
    Texture2D* captureTexture()
    {
        // Four zero bytes per pixel, 16384 in all: the texture starts out transparent, so red in
        // it can only come from the capture.
        const std::vector<unsigned char> zeros(64 * 64 * 4, 0);
        auto* texture = new Texture2D();
        texture->initWithData(zeros.data(), static_cast<int64_t>(zeros.size()), Texture2D::PixelFormat::RGBA8888,
                              64, 64, Size(64, 64));
        texture->autorelease();
        return texture;
    }
};

TEST_F(NodeGridTest, ActiveGridCapturesTheContentAndBlitsItAfterwards)
{
    enum class GridState { None, Inactive, Active };
    const test::Pixel red{255, 0, 0, 255}, black{0, 0, 0, 255};
    // The content covers 4 to 12 on both axes, so (6, 6) lies inside it and (38, 6) is the same
    // spot moved by the blit. With an active grid the red must show only at the second.
    const struct
    {
        const char* what;
        GridState grid;
        bool captured;
        test::Pixel atContent, shifted;
    } cases[] = {
        {"no grid", GridState::None, false, red, black},
        {"inactive grid", GridState::Inactive, false, red, black},
        {"active grid", GridState::Active, true, black, red},
    };
    for (const auto& c : cases) {
        Log log;
        ShiftingGrid* grid = ShiftingGrid::create(captureTexture(), &log);
        ASSERT_NE(nullptr, grid) << c.what;
        Scene* scene = Scene::create();
        NodeGrid* node = NodeGrid::create(Rect(0, 0, 64, 64));
        EXPECT_TRUE(Rect(0, 0, 64, 64).equals(node->getGridRect()));
        scene->addChild(node);
        LayerColor* content = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);
        content->setPosition(4, 4);
        node->addChild(content);
        node->addChild(CommandProbe::create("child", &log));
        // The target is not a child, but it is drawn with the content and before the children, so
        // its entry comes first in the log.
        node->setTarget(CommandProbe::create("target", &log));
        if (c.grid != GridState::None)
            node->setGrid(grid);
        grid->setActive(c.grid == GridState::Active);

        m_screen.run(scene);
        // Running the scene may already have drawn and logged a frame. From here one frame is
        // rendered by hand, so each entry appears once.
        log.clear();
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        scene->render(renderer, Mat4::IDENTITY, nullptr);

        // Captured content must have been drawn into the grid's own frame buffer. Otherwise the
        // expected buffer is the one bound now, after rendering.
        const std::string bound =
            "@" + std::to_string(c.captured ? static_cast<GLint>(grid->frameBuffer()) : boundFrameBuffer());
        Log expected = {"target" + bound, "child" + bound};
        if (c.captured)
            expected.insert(expected.end(), {"beforeBlit", "blit", "afterBlit"});
        EXPECT_EQ(expected, log) << c.what;
        EXPECT_TRUE(test::near(c.atContent, test::readPixel(6, 6))) << c.what;
        EXPECT_TRUE(test::near(c.shifted, test::readPixel(38, 6))) << c.what;
    }
}

TEST_F(NodeGridTest, TheDirectorGetsItsProjectionBackAfterTheVisitAndTheBlit)
{
    Log log;
    ShiftingGrid* grid = ShiftingGrid::create(captureTexture(), &log);
    ASSERT_NE(nullptr, grid);
    grid->setActive(true);
    NodeGrid* node = NodeGrid::create();
    node->setGrid(grid);
    node->addChild(CommandProbe::create("child", &log));

    Director* director = m_screen.director();
    // A copy, since the director's matrix is compared with it after the visit and again after the
    // commands have run.
    const Mat4 before = director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection);
    Renderer* renderer = m_screen.renderer();
    renderer->clear();
    node->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(Director::Projection::k2D, director->getProjection());
    // Compared byte for byte: the old matrix has to come back as it was, and a nearly equal one
    // would fail.
    EXPECT_EQ(0, std::memcmp(before.m, director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection).m,
                             sizeof before.m))
        << "the grid's projection stays inside the visit";
    renderer->render();
    EXPECT_EQ(0, std::memcmp(before.m, director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection).m,
                             sizeof before.m))
        << "and inside the capture";
    EXPECT_EQ((Log{"child@" + std::to_string(grid->frameBuffer()), "beforeBlit", "blit", "afterBlit"}), log);

    // Switched off while its commands wait, the grid is left alone when they run.
    log.clear();
    renderer->clear();
    node->visit(renderer, Mat4::IDENTITY, 0);
    // The grid was active during the visit, so its capture and blit were already queued. The child
    // must then draw to the screen's buffer, with no blit step logged.
    grid->setActive(false);
    renderer->render();
    EXPECT_EQ((Log{"child@" + std::to_string(boundFrameBuffer())}), log);
}

TEST_F(NodeGridTest, GridAndTargetAreHeldAcrossReplacement)
{
    Log log;
    // Not autoreleased, so that the last release below destroys it.
    auto* node = new NodeGrid();
    ASSERT_TRUE(node->init());
    ShiftingGrid* grid = ShiftingGrid::create(captureTexture(), &log);
    Node* target = Node::create();
    // The test's own references keep both objects alive after the node is gone, so their counts
    // can still be read.
    grid->retain();
    target->retain();
    const unsigned int gridCount = grid->getReferenceCount();
    const unsigned int targetCount = target->getReferenceCount();

    // Setting the same object again must not free it in between.
    for (int i = 0; i < 2; ++i) {
        node->setGrid(grid);
        node->setTarget(target);
    }
    // One more and not two: the second round must give back the reference taken in the first.
    EXPECT_EQ(gridCount + 1, grid->getReferenceCount());
    EXPECT_EQ(targetCount + 1, target->getReferenceCount());
    EXPECT_EQ(grid, node->getGrid());
    EXPECT_EQ(target, node->getTarget());
    EXPECT_EQ(nullptr, target->getParent()) << "the target is not a child";
    EXPECT_EQ("<NodeGrid | Tag = -1>", node->getDescription());

    // This destroys the node, which has to drop its hold on the grid and the target, so both
    // counts return to where they were.
    node->release();
    EXPECT_EQ(gridCount, grid->getReferenceCount());
    EXPECT_EQ(targetCount, target->getReferenceCount());
    grid->release();
    target->release();
}

} // namespace
} // namespace gx
