// Draw-order batching through real visits: items of a batching list whose sprites and labels alternate textures
// reach GL in fewer draws with the same pixels, the list's suspension after an in-order frame, and the director dropping a
// preparation that no visit took up.
#include "gx/scene/draw_order_merger.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/label_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/batching_list.h"
#include "tests/support/gl_call_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

class BatchedSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_files.isValid());
        m_red = solid("batch_red", 255, 0, 0);
        m_green = solid("batch_green", 0, 255, 0);
        m_blue = solid("batch_blue", 0, 0, 255);
    }

    Texture2D* solid(const std::string& key, unsigned char r, unsigned char g, unsigned char b)
    {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 8 * 8; ++i)
            pixels.insert(pixels.end(), {r, g, b, 255});
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 8, 8, 8);
        Texture2D* texture = m_screen.director()->getTextureCache()->addImage(image, key);
        image->release();
        return texture;
    }

    // An item at x: a red square under a green one under a blue one, each 8 × 8 and offset by 4 points, with a
    // label below them drawn between the red and the green square.
    Node* item(float x)
    {
        Node* node = Node::create();
        node->setPosition(x, 20.0f);
        Texture2D* textures[] = {m_red, m_green, m_blue};
        for (int i = 0; i < 3; ++i) {
            Sprite* s = Sprite::createWithTexture(textures[i]);
            s->setPosition(4.0f * i, 4.0f * i);
            node->addChild(s);
            if (i == 0) {
                Label* label = Label::createWithTTF("Hi", test::kDejaVuSans, 10);
                EXPECT_NE(nullptr, label);
                if (label) {
                    label->setPosition(4.0f, -12.0f);
                    node->addChild(label);
                }
            }
        }
        return node;
    }

    // Clears the surface, renders the scene and returns the number of draw calls.
    size_t render(Scene* scene)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        test::GLCallRecorder recorder;
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        return recorder.count("glDrawElements");
    }

    std::vector<test::Pixel> samples()
    {
        std::vector<test::Pixel> pixels;
        for (const int dx : {0, 30}) {
            // Red alone, red under green, green under blue, and outside everything.
            for (const auto& p : {std::pair<int, int>{9, 17}, {13, 21}, {17, 25}, {10, 27}})
                pixels.push_back(test::readPixel(dx + p.first, p.second));
        }
        return pixels;
    }

    // Every pixel of the 64 × 64 surface.
    static std::vector<unsigned char> surface()
    {
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    test::LabelScreen m_files{64.0f, 64.0f};
    test::ScreenDirector& m_screen = m_files.screen;
    Texture2D* m_red = nullptr;
    Texture2D* m_green = nullptr;
    Texture2D* m_blue = nullptr;
};

TEST_F(BatchedSceneTest, MergedItemsDrawTheSamePixelsWithFewerDraws)
{
    Scene* scene = Scene::create();
    test::BatchingList* list = test::BatchingList::create();
    list->addItem(item(12.0f));
    list->addItem(item(42.0f));
    scene->addChild(list);
    m_screen.run(scene);

    list->setRenderHint(0);
    EXPECT_EQ(8u, render(scene)) << "item after item: the textures alternate";
    const std::vector<test::Pixel> inOrder = samples();
    EXPECT_TRUE(test::near({255, 0, 0, 255}, inOrder[0]));
    EXPECT_TRUE(test::near({0, 255, 0, 255}, inOrder[1]));
    EXPECT_TRUE(test::near({0, 0, 255, 255}, inOrder[2]));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, inOrder[3]));

    const std::vector<unsigned char> inOrderSurface = surface();

    list->setRenderHint(1);
    // TrueType labels draw through a command of their own each: the squares merge around them.
    EXPECT_EQ(5u, render(scene)) << "one draw per square texture and one per label";
    EXPECT_FALSE(list->isSuspended()) << "merged frames keep the batching on";
    EXPECT_TRUE(inOrderSurface == surface()) << "the same pixels";
}

TEST_F(BatchedSceneTest, AListWithOneDrawingItemReplaysInOrderAndSuspends)
{
    Scene* scene = Scene::create();
    test::BatchingList* list = test::BatchingList::create();
    list->addItem(item(12.0f));
    Node* hidden = item(42.0f);
    hidden->setVisible(false);  // records nothing (a visible node records even its empty draw)
    list->addItem(hidden);
    scene->addChild(list);
    m_screen.run(scene);

    EXPECT_EQ(4u, render(scene));
    EXPECT_TRUE(list->isSuspended());
    EXPECT_TRUE(test::near({0, 255, 0, 255}, samples()[1]));
}

TEST_F(BatchedSceneTest, TheDirectorDropsAPreparationNoVisitTookUp)
{
    Scene* scene = Scene::create();
    test::BatchingList* hidden = test::BatchingList::create();
    hidden->addItem(item(12.0f));
    hidden->addItem(item(42.0f));
    hidden->inner()->setVisible(false);
    scene->addChild(hidden);
    m_screen.run(scene);
    m_screen.drawFrame();
    EXPECT_FALSE(DrawOrderMerger::getInstance()->hasPendingPreparation());

    // A visible list prepared next is batched.
    hidden->removeFromParent();
    test::BatchingList* shown = test::BatchingList::create();
    shown->addItem(item(12.0f));
    shown->addItem(item(42.0f));
    scene->addChild(shown);
    EXPECT_EQ(5u, render(scene));
}

} // namespace
} // namespace gx
