// Renderer: command order, counters, dropping queued work, and the GL clear.
#include "gx/renderer/renderer.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/custom_command.h"
#include "gx/runtime/director.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        m_renderer.initGLView();
    }

    // Queues a custom command that logs its name and counts one draw of four vertices.
    void queue(const std::string& name, float globalZOrder)
    {
        m_commands.push_back(std::make_unique<CustomCommand>());
        CustomCommand* command = m_commands.back().get();
        command->init(globalZOrder);
        command->func = [this, name] {
            m_log.push_back(name);
            m_renderer.addDrawnBatches(1);
            m_renderer.addDrawnVertices(4);
        };
        m_renderer.addCommand(command);
    }

    test::HeadlessGL m_gl{4, 4};
    Renderer m_renderer;
    std::vector<std::unique_ptr<CustomCommand>> m_commands;
    std::vector<std::string> m_log;
};

TEST_F(RendererTest, RunsCommandsByGlobalZOrderThenArrival)
{
    const struct
    {
        const char* name;
        float z;
    } commands[] = {{"a", 0.0f}, {"b", -1.0f}, {"c", 2.0f}, {"d", 0.0f}, {"e", -1.0f}, {"f", 1.0f}, {"g", -3.0f}};
    for (const auto& c : commands)
        queue(c.name, c.z);

    m_renderer.clearDrawStats();
    m_renderer.render();
    EXPECT_EQ((std::vector<std::string>{"g", "b", "e", "a", "d", "f", "c"}), m_log);
    EXPECT_EQ(7u, m_renderer.getDrawnBatches());
    EXPECT_EQ(28u, m_renderer.getDrawnVertices());
    EXPECT_FALSE(m_renderer.isRendering());

    m_log.clear();
    m_renderer.render();
    EXPECT_TRUE(m_log.empty()) << "render empties the queues";
    m_renderer.clearDrawStats();
    EXPECT_EQ(0u, m_renderer.getDrawnBatches());
    EXPECT_EQ(0u, m_renderer.getDrawnVertices());
}

TEST_F(RendererTest, CleanDropsQueuedCommandsAndGroupsCollectTheirOwn)
{
    queue("dropped", 0.0f);
    m_renderer.clean();
    m_renderer.render();
    EXPECT_TRUE(m_log.empty());

    // Commands queued while another group is on top stay out of the default queue.
    const int group = m_renderer.appendRenderQueue();
    m_renderer.pushGroup(group);
    queue("grouped", 0.0f);
    m_renderer.popGroup();
    queue("default", 0.0f);
    m_renderer.render();
    EXPECT_EQ(std::vector<std::string>{"default"}, m_log);
}

TEST_F(RendererTest, AnnouncesBeforeRenderThroughTheDirectorsDispatcher)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    ASSERT_NE(nullptr, dispatcher);
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener("renderer_before_render", [this](EventCustom* event) {
            m_log.push_back(event->getUserData() == &m_renderer ? "before:this" : "before:other");
        });
    queue("command", 0.0f);

    m_renderer.render();
    EXPECT_EQ((std::vector<std::string>{"before:this", "command"}), m_log);

    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(wasEnabled);
}

TEST_F(RendererTest, ClearFillsTheSurfaceWithTheClearColour)
{
    m_renderer.setClearColor(Color4F(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Color4F(1.0f, 0.5f, 0.0f, 1.0f), m_renderer.getClearColor());
    m_renderer.clear();

    unsigned char pixel[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_EQ(255, pixel[0]);
    EXPECT_NEAR(128, pixel[1], 1);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(255, pixel[3]);

    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(GL_FALSE, depthWrite) << "depth writes are on only for the clear";
}

} // namespace
} // namespace gx
