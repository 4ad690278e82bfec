// TextureFrame on a drawn sprite: a sprite-frame name or an image file changes the picture, and an additive
// sprite keeps adding over what lies under it.
#include "gx/studio/timeline/timeline_frame.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

using studio::timeline::TextureFrame;

class TextureFrameTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        SpriteFrameCache::destroyInstance();
        // An 8 × 8 sheet: the left half red, the right half green, one frame each.
        write("sheet.png", test::rgbaPng(8, 8, [](int x, int) { return x < 4 ? Color4B::RED : Color4B::GREEN; }));
        write("sheet.plist", test::plist("<key>frames</key><dict>" + frame("left", 0) + frame("right", 4) + "</dict>" +
                                         test::plistKey("metadata", "dict", test::plistKey("format", "integer", "2"))));
        write("blue.png", test::rgbaPng(4, 8, [](int, int) { return Color4B::BLUE; }));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    }

    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        SpriteFrameCache::destroyInstance();
    }

    static std::string frame(const std::string& name, int x)
    {
        return "<key>" + name + "</key><dict>" +
               test::plistKey("frame", "string", "{{" + std::to_string(x) + ",0},{4,8}}") +
               test::plistKey("offset", "string", "{0,0}") + test::plistKey("sourceSize", "string", "{4,8}") +
               "</dict>";
    }
};

TEST_F(TextureFrameTest, ChangingThePictureKeepsAdditiveBlending)
{
    Scene* scene = Scene::create();
    Sprite* under = Sprite::create();
    under->setTextureRect(Rect(0, 0, 4, 8));
    under->setColor(Color3B(255, 0, 0));
    under->setPosition(32, 32);
    scene->addChild(under);
    Sprite* over = Sprite::createWithSpriteFrameName("left");
    ASSERT_NE(nullptr, over);
    over->setBlendFunc(BlendFunc::ADDITIVE);
    over->setPosition(32, 32);
    scene->addChild(over);

    const struct
    {
        const char* texture;
        test::Pixel expected;
    } cases[] = {
        {"right", {255, 255, 0, 255}},   // green frame added over red
        {"blue.png", {255, 0, 255, 255}}, // an image file, added over red
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture);
        TextureFrame* frame = TextureFrame::create();
        frame->setTextureName(c.texture);
        frame->setNode(over);
        frame->onEnter(frame, 0);
        EXPECT_EQ(BlendFunc::ADDITIVE, over->getBlendFunc());
        render(scene);
        EXPECT_TRUE(test::near(c.expected, test::readPixel(32, 32)));
    }

    // A node that is no sprite is left alone.
    Node* plain = Node::create();
    TextureFrame* frame = TextureFrame::create();
    frame->setTextureName("right");
    frame->setNode(plain);
    frame->onEnter(frame, 0);
    EXPECT_EQ(plain, frame->getNode());
}

} // namespace
} // namespace gx
