// LoadingBar: the part of the texture it shows in each direction (read back), the whole texture coming back for
// nine-slice drawing, the percent table, bad sources, the factory and clones.
#include "gx/ui/loading_bar.h"

#include "gx/base/object_factory.h"
#include "gx/scene/scene.h"
#include "gx/ui/layout.h"
#include "gx/ui/scale9_sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <limits>

namespace gx::ui {
namespace {

const test::Pixel kRed{255, 0, 0, 255};
const test::Pixel kGreen{0, 255, 0, 255};
const test::Pixel kClear{0, 0, 0, 255};

class LoadingBarTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        // 20 × 4: red columns 0-4, green 5-9, blue 10-19.
        write("bar.png", test::rgbaPng(20, 4, [](int x, int) {
                  if (x < 5)
                      return Color4B(255, 0, 0, 255);
                  return x < 10 ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 255, 255);
              }));
    }

    // A 60 × 20 bar from (0, 22) on screen, three screen pixels per texture column.
    LoadingBar* screenBar(Scene* scene)
    {
        LoadingBar* bar = LoadingBar::create("bar.png", 30.0f);
        bar->ignoreContentAdaptWithSize(false);
        bar->setContentSize(Size(60, 20));
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(Vec2(0, 22));
        scene->addChild(bar);
        return bar;
    }
};

TEST_F(LoadingBarTest, ShowsThePercentFromItsDirection)
{
    Scene* scene = Scene::create();
    LoadingBar* bar = screenBar(scene);
    const struct
    {
        LoadingBar::Direction direction;
        struct
        {
            int x;
            test::Pixel colour;
        } probes[5];
    } cases[] = {
        // The left six columns (five red, one green) from the left edge.
        {LoadingBar::Direction::LEFT, {{1, kRed}, {13, kRed}, {16, kGreen}, {20, kClear}, {58, kClear}}},
        // The same six columns mirrored, from the right edge.
        {LoadingBar::Direction::RIGHT, {{58, kRed}, {46, kRed}, {43, kGreen}, {40, kClear}, {1, kClear}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        bar->setDirection(c.direction);
        render(scene);
        for (const auto& probe : c.probes) {
            SCOPED_TRACE(probe.x);
            EXPECT_TRUE(test::near(probe.colour, test::readPixel(probe.x, 32)));
        }
    }
}

TEST_F(LoadingBarTest, NineSliceStretchesTheWholeTexture)
{
    Scene* scene = Scene::create();
    LoadingBar* bar = screenBar(scene);
    render(scene);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 6.0f);

    bar->setScale9Enabled(true);
    EXPECT_TRUE(bar->getBarRenderer()->getTextureRect().equals(Rect(0, 0, 20, 4)));
    EXPECT_TRUE(bar->getBarRenderer()->getContentSize().equals(Size(18, 20)));
    // Red and blue caps of five pixels round the squeezed middle of the whole texture: all three colours show.
    bar->setCapInsets(Rect(5, 0, 10, 4));
    render(scene);
    EXPECT_TRUE(test::near(kRed, test::readPixel(2, 32)));
    EXPECT_TRUE(test::near(kGreen, test::readPixel(6, 32), 40));
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(16, 32)));
    EXPECT_TRUE(test::near(kClear, test::readPixel(20, 32)));
}

TEST_F(LoadingBarTest, PercentIsClampedAndRedrawnOnlyOnChange)
{
    LoadingBar* bar = LoadingBar::create("bar.png");
    const struct
    {
        float in;
        float stored;
        float width;
    } cases[] = {
        {150.0f, 100.0f, 20.0f},
        {-5.0f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
        {50.0f, 50.0f, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        bar->setPercent(c.in);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.stored);
        EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, c.width);
    }
    // The same value again leaves the renderer alone.
    bar->getBarRenderer()->setTextureRect(Rect(0, 0, 1, 4));
    bar->setPercent(50.0f);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 1.0f);
}

TEST_F(LoadingBarTest, BadSourcesLoadNothing)
{
    const struct
    {
        const char* what;
        const char* name;
        int type;
    } cases[] = {
        {"missing file", "missing.png", 0},
        {"missing frame", "missing", 1},
        {"unknown type", "bar.png", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadingBar* bar = LoadingBar::create(c.name, static_cast<Widget::TextureResType>(c.type), 40.0f);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->getVirtualRendererSize().equals(Size::ZERO));
        EXPECT_EQ(bar->getRenderFile().file, c.name);
        EXPECT_FLOAT_EQ(bar->getPercent(), 40.0f);
    }
}

TEST_F(LoadingBarTest, FactoryAndClones)
{
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    auto* made = dynamic_cast<LoadingBar*>(ObjectFactory::getInstance()->createObject("LoadingBar"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "LoadingBar");
    EXPECT_FLOAT_EQ(made->getPercent(), 100.0f);

    LoadingBar* bar = LoadingBar::create("bar.png", 30.0f);
    bar->setDirection(LoadingBar::Direction::RIGHT);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPercent(), 30.0f);
    EXPECT_EQ(copy->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_EQ(copy->getRenderFile().file, "bar.png");
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(20, 4)));
    EXPECT_TRUE(copy->getBarRenderer()->isFlippedX());
}

} // namespace
} // namespace gx::ui
