// ImageView: stretched and nine-sliced pictures read back, frames from the cache, the nine-slice rules on content
// adaptation, texture rectangles and cap insets, bad sources, the factory and clones.
#include "gx/ui/image_view.h"

#include "gx/base/object_factory.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/layout.h"
#include "gx/ui/scale9_sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

namespace gx::ui {
namespace {

// Each test starts with one small picture and ends without a sprite frame cache, so no test can
// find a frame that another one registered.
class ImageViewTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A fatal failure or a skip in the base setup returns only from the base function, so the
        // state is asked for here before anything is written.
        if (gx::test::setUpStopped())
            return;
        // 8 × 8: a red frame two pixels wide round a green middle.
        write("framed.png", test::rgbaPng(8, 8, [](int x, int y) {
                  // Columns and rows 0, 1, 6 and 7 are red, which leaves 2 to 5 green: the same 4
                  // × 4 square that Rect(2, 2, 4, 4) names in the tests below.
                  const bool border = x < 2 || y < 2 || x > 5 || y > 5;
                  return border ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
              }));
    }

    void TearDown() override { SpriteFrameCache::destroyInstance(); }
};

TEST_F(ImageViewTest, DrawsItsImageStretchedOrSliced)
{
    ImageView* image = ImageView::create("framed.png");
    ASSERT_NE(image, nullptr);
    // While adaptation is ignored the view takes the size of its picture, 8 × 8, so this has to be
    // off for the 64 × 64 size to hold.
    image->ignoreContentAdaptWithSize(false);
    image->setContentSize(Size(64, 64));
    image->setPosition(Vec2(32, 32));
    Scene* scene = Scene::create();
    scene->addChild(image);
    const test::Pixel red{255, 0, 0, 255};
    const test::Pixel green{0, 255, 0, 255};

    // Stretched eight times: the frame is 16 pixels wide.
    render(scene);
    // One texture pixel covers eight on screen: column 8 falls in texture column 1, which is red,
    // and column 32 in column 4, which is green.
    EXPECT_TRUE(test::near(red, test::readPixel(8, 32)));
    EXPECT_TRUE(test::near(green, test::readPixel(32, 32)));

    // Sliced: the frame keeps its two pixels.
    image->setScale9Enabled(true);
    image->setCapInsets(Rect(2, 2, 4, 4));
    render(scene);
    EXPECT_TRUE(test::near(red, test::readPixel(0, 32)));
    // Column 12 would be red when stretched, since 12 / 8 lies in texture column 1; it is green
    // only because the frame is now two pixels wide. Row 52 checks the same across the height.
    EXPECT_TRUE(test::near(green, test::readPixel(12, 32)));
    EXPECT_TRUE(test::near(green, test::readPixel(32, 52)));
}

TEST_F(ImageViewTest, TakesSpriteFramesFromTheCache)
{
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create("framed.png", Rect(2, 2, 4, 4)), "middle");
    ImageView* image = ImageView::create("middle", Widget::TextureResType::PLIST);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->getVirtualRendererSize().equals(Size(4, 4)));
    EXPECT_EQ(image->getRenderFile().type, 1);
    EXPECT_EQ(image->getRenderFile().file, "middle");
    image->setPosition(Vec2(32, 32));
    // Eight times 4 × 4 gives a 32 × 32 square from 16 to 48 round the centre, so the pixel read
    // at (20, 20) lies inside it.
    image->setScale(8.0f);
    Scene* scene = Scene::create();
    scene->addChild(image);
    render(scene);
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(20, 20)));
}

TEST_F(ImageViewTest, NineSliceRulesOnSizeRectAndInsets)
{
    ImageView* image = ImageView::create("framed.png");
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(image->getContentSize().equals(Size(8, 8)));

    // Nine-slice drawing switches adaptation off and refuses it back on; switching off restores it.
    image->setScale9Enabled(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    image->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    image->setContentSize(Size(30, 20));
    image->setScale9Enabled(false);
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(image->getContentSize().equals(Size(8, 8)));

    // A texture rectangle reaches the sprite only without nine-slice drawing.
    image->setScale9Enabled(true);
    image->setTextureRect(Rect(0, 0, 2, 2));
    EXPECT_TRUE(image->getImageRenderer()->getTextureRect().equals(Rect(0, 0, 8, 8)));
    image->setScale9Enabled(false);
    image->setTextureRect(Rect(0, 0, 2, 2));
    EXPECT_TRUE(image->getImageRenderer()->getTextureRect().equals(Rect(0, 0, 2, 2)));

    image->loadTexture("framed.png");
    // Insets wider than the texture collapse to its middle; they reach the renderer only while slicing.
    image->setCapInsets(Rect(1, 1, 20, 2));
    // Only the width of 20 exceeds the texture's 8, so that axis becomes 8 / 2 = 4 with extent 1,
    // while y 1 and height 2 fit and stay as given.
    EXPECT_TRUE(image->getCapInsets().equals(Rect(4, 1, 1, 2)));
    EXPECT_FALSE(image->getImageRenderer()->getCapInsets().equals(image->getCapInsets()));
    image->setScale9Enabled(true);
    EXPECT_TRUE(image->getImageRenderer()->getCapInsets().equals(Rect(4, 1, 1, 2)));
}

TEST_F(ImageViewTest, BadSourcesLoadNothing)
{
    const struct
    {
        const char* what;
        const char* name;
        int type;
    } cases[] = {
        {"missing file", "missing.png", 0},
        {"missing frame", "missing", 1},
        {"unknown type", "framed.png", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageView* image = ImageView::create(c.name, static_cast<Widget::TextureResType>(c.type));
        // A source that cannot be loaded still yields a view: its sizes are zero, yet it remembers
        // the name and type it was asked for.
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->getVirtualRendererSize().equals(Size::ZERO));
        EXPECT_TRUE(image->getContentSize().equals(Size::ZERO));
        EXPECT_EQ(image->getRenderFile().file, c.name);
        EXPECT_EQ(image->getRenderFile().type, c.type);
    }
    // An empty name keeps the image there is.
    ImageView* image = ImageView::create("framed.png");
    image->loadTexture("");
    EXPECT_EQ(image->getRenderFile().file, "framed.png");
    EXPECT_TRUE(image->getVirtualRendererSize().equals(Size(8, 8)));
}

TEST_F(ImageViewTest, FactoryAndClones)
{
    // The factory is a singleton, so it is rebuilt with its registrations here and does not depend
    // on what ran before.
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    auto* made = dynamic_cast<ImageView*>(ObjectFactory::getInstance()->createObject("ImageView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "ImageView");

    ImageView* image = ImageView::create("framed.png");
    image->setScale9Enabled(true);
    image->setCapInsets(Rect(2, 2, 4, 4));
    // Set after slicing is on, because adaptation would otherwise tie the view to 8 × 8. The clone
    // must carry the switch as well as the size to end at 40 × 30.
    image->setContentSize(Size(40, 30));
    auto* copy = dynamic_cast<ImageView*>(image->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(2, 2, 4, 4)));
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(8, 8)));
    EXPECT_TRUE(copy->getContentSize().equals(Size(40, 30)));
}

} // namespace
} // namespace gx::ui
