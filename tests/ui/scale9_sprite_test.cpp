// Nine-slice sprite: cap insets turned into the sprite's centre (thirds, clamping, trimmed frames), drawn and read
// back with unscaled corners, SIMPLE against SLICE, the grey state, and ".9.png" pictures with their own insets.
#include "gx/ui/scale9_sprite.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/geometry_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::ui {
namespace {

using test::Pixel;
using test::sameRect;
using RenderingType = Scale9Sprite::RenderingType;

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kBlack(0, 0, 0, 255);
const Color4B kClear(0, 0, 0, 0);
const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kGreenPixel{0, 255, 0, 255};
const Pixel kBluePixel{0, 0, 255, 255};

// A 12 × 12 picture: 4 × 4 red corners, green edges, a blue centre.
std::string framedPng()
{
    return test::rgbaPng(12, 12, [](int x, int y) {
        const bool edgeX = x < 4 || x >= 8;
        const bool edgeY = y < 4 || y >= 8;
        return edgeX && edgeY ? kRed : edgeX || edgeY ? kGreen : kBlue;
    });
}

// A 14 × 14 nine-patch picture: a green inside, stretch marks over columns and rows 5–8 of the top row and left
// column, and opaque black content marks down the right column and along the bottom row. Without marks, none.
std::string ninePatchPng(bool withMarks)
{
    return test::rgbaPng(14, 14, [withMarks](int x, int y) {
        const bool top = y == 0;
        const bool left = x == 0;
        if (top && left)
            return kClear;
        if (top)
            return withMarks && x >= 5 && x <= 8 ? kBlack : kClear;
        if (left)
            return withMarks && y >= 5 && y <= 8 ? kBlack : kClear;
        if (x == 13 || y == 13)
            return x == 13 && y == 13 ? kClear : kBlack;
        return kGreen;
    });
}

class Scale9SpriteTest : public test::SpriteFixture
{
protected:

    // The sprite at (8, 12), anchored at its bottom-left, in a fresh scene.
    Scene* sceneWith(Sprite* sprite)
    {
        Scene* scene = Scene::create();
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(8, 12));
        scene->addChild(sprite);
        return scene;
    }

    void expectPixels(const std::vector<std::pair<Vec2, Pixel>>& probes, const char* what)
    {
        for (const auto& probe : probes)
            EXPECT_TRUE(test::near(probe.second,
                                   test::readPixel(static_cast<int>(probe.first.x), static_cast<int>(probe.first.y))))
                << what << " at (" << probe.first.x << ", " << probe.first.y << ")";
    }
};

TEST_F(Scale9SpriteTest, CapInsetsBecomeTheCentreOfTheUntrimmedPicture)
{
    write("pic.png", test::rgbaPng(30, 30, [](int, int) { return kGreen; }));
    struct Case
    {
        Rect insets;
        Rect capInsets;
        Rect centre;
    };
    const Case cases[] = {
        // Zero insets cut into thirds.
        {Rect::ZERO, {10, 10, 10, 10}, {10, 10, 10, 10}},
        {{4, 5, 22, 20}, {4, 5, 22, 20}, {4, 5, 22, 20}},
        // Too wide or too high: a centre 1 point across; an origin past the picture: 0.
        {{5, 6, 100, 200}, {5, 6, 1, 1}, {5, 6, 1, 1}},
        {{40, 2, 5, 5}, {0, 2, 5, 5}, {0, 2, 5, 5}},
    };
    for (const Case& c : cases) {
        Scale9Sprite* sprite = Scale9Sprite::create(c.insets, "pic.png");
        ASSERT_NE(nullptr, sprite);
        EXPECT_TRUE(sameRect(c.capInsets, sprite->getCapInsets()));
        EXPECT_TRUE(sameRect(c.centre, sprite->getCenterRect()));
        EXPECT_EQ(SpriteRenderMode::Slice9, sprite->getRenderMode());
        EXPECT_FLOAT_EQ(30.0f - c.capInsets.origin.x - c.capInsets.size.width, sprite->getInsetRight());
    }

    // A trimmed frame: 20 × 20 of a 30 × 30 picture, offset (3, -2) from the centre. The centre rectangle moves by
    // the trim; insets reaching past the trimmed picture are clamped to it, here to the whole of it.
    Texture2D* texture = m_screen.director()->getTextureCache()->addImage("pic.png");
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 20, 20), false, Vec2(3, -2), Size(30, 30));
    Scale9Sprite* trimmed = Scale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(nullptr, trimmed);
    EXPECT_TRUE(sameRect(Rect(2, 3, 10, 10), trimmed->getCenterRect()));
    trimmed->setCapInsets(Rect(2, 2, 26, 26));
    EXPECT_EQ(SpriteRenderMode::Quad, trimmed->getRenderMode()) << "the whole trimmed picture is one piece";

    // An empty sprite has nothing to cut.
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(sameRect(Rect::ZERO, empty->getCapInsets()));
    EXPECT_EQ(SpriteRenderMode::Quad, empty->getRenderMode());
}

TEST_F(Scale9SpriteTest, StretchedSpriteKeepsItsCornersAndSimpleStretchesThemAll)
{
    write("framed.png", framedPng());
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(4, 4, 4, 4), "framed.png");
    ASSERT_NE(nullptr, sprite);
    sprite->setPreferredSize(Size(52, 40));
    Scene* scene = sceneWith(sprite);
    render(scene);
    // The sprite covers (8, 12)–(60, 52). A plain stretch would make the corners 17 points wide and 13 high, so
    // every edge probe below would be red. (Probes keep clear of the slice seams, where filtering blends.)
    expectPixels({{{9, 13}, kRedPixel},
                  {{11, 15}, kRedPixel},
                  {{20, 13}, kGreenPixel},
                  {{9, 20}, kGreenPixel},
                  {{30, 30}, kBluePixel},
                  {{58, 50}, kRedPixel},
                  {{50, 50}, kGreenPixel},
                  {{58, 42}, kGreenPixel}},
                 "sliced");

    // Insets set while SIMPLE are kept and applied when the type is SLICE again.
    sprite->setRenderingType(RenderingType::SIMPLE);
    EXPECT_EQ(SpriteRenderMode::Quad, sprite->getRenderMode());
    sprite->setInsetLeft(2);
    EXPECT_FLOAT_EQ(2.0f, sprite->getInsetLeft());
    EXPECT_EQ(SpriteRenderMode::Quad, sprite->getRenderMode());
    render(scene);
    expectPixels({{{14, 13}, kRedPixel}, {{52, 50}, kRedPixel}, {{30, 30}, kBluePixel}}, "simple");

    sprite->setRenderingType(RenderingType::SLICE);
    EXPECT_TRUE(sameRect(Rect(2, 4, 6, 4), sprite->getCenterRect()));
    sprite->setScale9Enabled(false);
    EXPECT_EQ(RenderingType::SIMPLE, sprite->getRenderingType());
    EXPECT_FALSE(sprite->isStretchEnabled());
    sprite->setScale9Enabled(true);
    EXPECT_TRUE(sprite->isScale9Enabled());
    EXPECT_EQ(SpriteRenderMode::Slice9, sprite->getRenderMode());
}

TEST_F(Scale9SpriteTest, GreyStateSwapsTheProgramAndNormalRestoresIt)
{
    write("framed.png", framedPng());
    Scale9Sprite* sprite = Scale9Sprite::create("framed.png");
    ASSERT_NE(nullptr, sprite);
    sprite->setPreferredSize(Size(36, 36));
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* normal = programs->getGLProgram(GLProgram::kShaderPositionTextureColorNoMVP);
    ASSERT_EQ(normal, sprite->getGLProgram());
    Scene* scene = sceneWith(sprite);

    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(programs->getGLProgram(GLProgram::kShaderUIGrayScale), sprite->getGLProgram());
    render(scene);
    const Pixel grey = test::readPixel(26, 30);
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], grey[2], 2);
    EXPECT_GT(grey[2], 0);

    sprite->setState(Scale9Sprite::State::NORMAL);
    EXPECT_EQ(normal, sprite->getGLProgram());
    render(scene);
    expectPixels({{{26, 30}, kBluePixel}}, "normal again");

    // Unknown states are stored but change no program.
    sprite->setState(static_cast<Scale9Sprite::State>(7));
    EXPECT_EQ(normal, sprite->getGLProgram());
}

TEST_F(Scale9SpriteTest, NinePatchPicturesBringTheirInsetsAndShowNoMarkers)
{
    write("button.9.png", ninePatchPng(true));
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(1, 1, 1, 1), "button.9.png");
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(sprite->isNinePatch());
    // The marker border is cut away: 1.3 at the origin, 2.6 off the size, the same inset on every side.
    EXPECT_TRUE(sameRect(Rect(1.3f, 1.3f, 11.4f, 11.4f), sprite->getTextureRect()));
    EXPECT_TRUE(sameRect(Rect(5, 5, 4, 4), sprite->getCapInsets())) << "the insets passed are ignored";
    // Later initialisers keep ignoring them.
    sprite->initWithFile(Rect(2, 2, 2, 2), "button.9.png");
    EXPECT_TRUE(sameRect(Rect(5, 5, 4, 4), sprite->getCapInsets()));

    sprite->setPreferredSize(Size(48, 24));
    render(sceneWith(sprite));
    // Every edge of (8, 12)–(56, 36) is the green inside: no black from the marker columns bleeds in.
    expectPixels({{{8, 12}, kGreenPixel},
                  {{55, 12}, kGreenPixel},
                  {{55, 35}, kGreenPixel},
                  {{8, 35}, kGreenPixel},
                  {{55, 24}, kGreenPixel},
                  {{30, 12}, kGreenPixel},
                  {{30, 35}, kGreenPixel},
                  {{8, 24}, kGreenPixel}},
                 "nine-patch edges");

    // Without readable marks the picture is used whole with the insets passed, and that is said.
    write("plain.9.png", ninePatchPng(false));
    test::LogCapture log;
    Scale9Sprite* unmarked = Scale9Sprite::create(Rect(2, 2, 3, 3), "plain.9.png");
    ASSERT_NE(nullptr, unmarked);
    EXPECT_FALSE(unmarked->isNinePatch());
    EXPECT_TRUE(sameRect(Rect(0, 0, 14, 14), unmarked->getTextureRect()));
    EXPECT_TRUE(sameRect(Rect(2, 2, 3, 3), unmarked->getCapInsets()));
    EXPECT_NE(std::string::npos, log.text().find("no readable insets")) << log.text();
}

TEST_F(Scale9SpriteTest, FactoriesCopiesAndResizedSprites)
{
    write("framed.png", framedPng());
    {
        test::LogCapture log;
        EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrameName("no such frame"));
        EXPECT_NE(std::string::npos, log.text().find("Could not allocate Scale9Sprite()")) << log.text();
        EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrame(nullptr));
    }

    Scale9Sprite* model = Scale9Sprite::create("framed.png", Rect(0, 0, 12, 12), Rect(3, 3, 6, 6));
    ASSERT_NE(nullptr, model);
    model->setPreferredSize(Size(40, 20));
    model->setPosition(Vec2(5, 6));
    model->setRotation(30);
    model->setOpacity(128);
    model->setState(Scale9Sprite::State::GRAY);
    Scale9Sprite* copy = Scale9Sprite::create();
    model->copyTo(copy);
    EXPECT_TRUE(sameRect(Rect(3, 3, 6, 6), copy->getCapInsets()));
    EXPECT_TRUE(test::sameSize(Size(40, 20), copy->getPreferredSize()));
    EXPECT_TRUE(test::samePoint(Vec2(5, 6), copy->getPosition()));
    EXPECT_FLOAT_EQ(30.0f, copy->getRotation());
    EXPECT_EQ(128, copy->getOpacity());
    EXPECT_EQ(Scale9Sprite::State::GRAY, copy->getState());

    Scale9Sprite* resized = model->resizableSpriteWithCapInsets(Rect(1, 1, 10, 10));
    ASSERT_NE(nullptr, resized);
    EXPECT_EQ(model->getTexture(), resized->getTexture());
    EXPECT_TRUE(test::sameSize(Size(12, 12), resized->getOriginalSize()));
    EXPECT_TRUE(sameRect(Rect(1, 1, 10, 10), resized->getCapInsets()));

    // A part of another sprite's texture, with its own insets.
    Sprite* source = Sprite::create("framed.png");
    ASSERT_TRUE(resized->updateWithSprite(source, Rect(0, 0, 8, 8), false, Rect(2, 2, 4, 4)));
    EXPECT_TRUE(test::sameSize(Size(8, 8), resized->getOriginalSize()));
    EXPECT_TRUE(sameRect(Rect(2, 2, 4, 4), resized->getCapInsets()));
    EXPECT_FALSE(resized->updateWithSprite(nullptr, Rect(0, 0, 8, 8), false, Rect::ZERO));
}

} // namespace
} // namespace gx::ui
