#pragma once
// gx::test::WidgetTouchTest: the 480 × 320 touch scene with a temporary folder as the only search path, for widgets
// that are tapped and dragged by the device's touches.

#include "gx/files/file_utils.h"
#include "gx/renderer/renderer.h"
#include "gx/scene/node.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/touch_scene_test.h"

#include <string>

namespace gx::test {

class WidgetTouchTest : public TouchSceneTest
{
protected:
    WidgetTouchTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
    }

    void TearDown() override
    {
        TouchSceneTest::TearDown();
        FileUtils::destroyInstance();
    }

    void write(const std::string& name, const std::string& bytes) { m_dir.write(name, bytes); }

    /** Adds the node to the running scene at the position and draws a frame, which fits its renderers. */
    void show(Node* node, const Vec2& position)
    {
        node->setPosition(position);
        m_scene->addChild(node);
        m_screen.drawFrame();
    }

    /** The GL point of a point in the node's space. */
    static Vec2 at(const Node* node, const Vec2& local) { return node->convertToWorldSpace(local); }

    static Vec2 centreOf(const Node* node)
    {
        const Size& size = node->getContentSize();
        return at(node, Vec2(size.width / 2.0f, size.height / 2.0f));
    }

    /** Began and ended at the same GL point. */
    void tap(const Vec2& point)
    {
        sendTouch(EventTouch::EventCode::BEGAN, point);
        sendTouch(EventTouch::EventCode::ENDED, point);
    }

    /** Draws the running scene once more into the buffer that readPixel reads. */
    void renderScene()
    {
        m_screen.drawFrame();
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        m_scene->render(renderer, Mat4::IDENTITY, nullptr);
    }

    TempDir m_dir;
};

} // namespace gx::test
