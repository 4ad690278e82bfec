// TextBMFont and TextAtlas: the label stretch table for both, the string rules (the same text changes nothing, even
// on a fresh label), odd start characters, missing files, the factory and clones, and the drawn text.
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"

#include "gx/base/object_factory.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/ui/layout.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gx::ui {
namespace {

class TextWidgetsTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        write("font.png", test::bitmapFontImage());
        write("font.fnt", test::textFnt());
        // Four 8 × 8 cells: '0' red, '1' green, '2' blue, '3' white.
        write("digits.png", test::rgbaPng(32, 8, [](int x, int) {
                  const Color4B cells[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                                           Color4B(0, 0, 255, 255), Color4B(255, 255, 255, 255)};
                  return cells[x / 8];
              }));
    }

    // Visits the widget once, which adapts its label; the widget outlives the frame's pool.
    void visit(Widget* widget)
    {
        widget->retain();
        Scene* scene = Scene::create();
        scene->addChild(widget);
        render(scene);
        widget->removeFromParent();
        widget->autorelease();
    }
};

// One of the two widgets, seen through what the stretch table needs.
struct TextCase
{
    const char* what;
    std::function<Widget*()> make;
    std::function<void(Widget*, const std::string&)> setString;
};

std::vector<TextCase> textCases()
{
    return {
        {"bitmap font", [] { return TextBMFont::create("AV", "font.fnt"); },
         [](Widget* w, const std::string& s) { static_cast<TextBMFont*>(w)->setString(s); }},
        {"char map", [] { return TextAtlas::create("01", "digits.png", 8, 8, "0"); },
         [](Widget* w, const std::string& s) { static_cast<TextAtlas*>(w)->setString(s); }},
    };
}

TEST_F(TextWidgetsTest, TheLabelStretchesOverTheWidget)
{
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.what);
        Widget* widget = c.make();
        ASSERT_NE(widget, nullptr);
        Node* label = widget->getVirtualRenderer();
        const Size natural = label->getContentSize();
        ASSERT_GT(natural.width, 0.0f);
        EXPECT_TRUE(widget->getContentSize().equals(natural));

        // Taking the label's size: scale 1, centred.
        visit(widget);
        EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
        EXPECT_EQ(label->getPosition(), Vec2(natural.width / 2, natural.height / 2));

        // A size of its own: stretched to fill it.
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(natural.width * 2, natural.height * 3));
        visit(widget);
        EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(label->getScaleY(), 3.0f);
        EXPECT_EQ(label->getPosition(), Vec2(natural.width, natural.height * 1.5f));

        // An empty label keeps scale 1 and stays where it was.
        label->setPosition(Vec2(3, 4));
        c.setString(widget, "");
        widget->setContentSize(Size(50, 50));
        visit(widget);
        EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);
        EXPECT_EQ(label->getPosition(), Vec2(3, 4));
    }
}

TEST_F(TextWidgetsTest, StringRules)
{
    TextBMFont* text = TextBMFont::create("AV", "font.fnt");
    EXPECT_EQ(text->getString(), "AV");
    EXPECT_EQ(text->getStringLength(), 2);
    EXPECT_EQ(text->getRenderFile().file, "font.fnt");
    // A fresh label already shows the empty text, so the stored text stays.
    text->resetRender();
    text->setString("");
    EXPECT_EQ(text->getString(), "AV");
    EXPECT_EQ(text->getStringLength(), 0);
    // An empty font name keeps the font; the text is not set again by a font change.
    text->setFntFile("font.fnt");
    text->setFntFile("");
    EXPECT_EQ(text->getRenderFile().file, "font.fnt");
    text->setString("A");
    EXPECT_GT(text->getContentSize().width, 0.0f);

    TextAtlas* atlas = TextAtlas::create("012", "digits.png", 8, 8, "0");
    EXPECT_EQ(atlas->getString(), "012");
    EXPECT_TRUE(atlas->getContentSize().equals(Size(24, 8)));
    atlas->setString("3");
    EXPECT_TRUE(atlas->getContentSize().equals(Size(8, 8)));
    EXPECT_EQ(atlas->getRenderFile().file, "digits.png");
}

TEST_F(TextWidgetsTest, OddStartCharactersAndMissingFiles)
{
    const struct
    {
        const char* what;
        std::string start;
        std::string text;
        float width;
    } cases[] = {
        // An empty start is code 0, so byte 1 is the second cell.
        {"empty start", "", std::string(1, '\x01'), 8.0f},
        // Bytes from 0x80 read as negative codes that no text reaches.
        {"high start", "\x80", "01", 0.0f},
        {"high start, high text", "\xff", "\xc3\xbf", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextAtlas* atlas = TextAtlas::create(c.text, "digits.png", 8, 8, c.start);
        ASSERT_NE(atlas, nullptr);
        EXPECT_FLOAT_EQ(atlas->getContentSize().width, c.width);
        visit(atlas);
    }
    // Missing files are logged by the label, and the widgets stay usable.
    test::LogCapture logs;
    TextAtlas* atlas = TextAtlas::create("01", "missing.png", 8, 8, "0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "01");
    visit(atlas);
    TextBMFont* text = TextBMFont::create("AV", "missing.fnt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "AV");
    visit(text);
    EXPECT_NE(logs.text().find("missing.png"), std::string::npos);
    EXPECT_NE(logs.text().find("missing.fnt"), std::string::npos);
}

TEST_F(TextWidgetsTest, FactoryAndClones)
{
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    for (const char* name : {"TextBMFont", "TextAtlas"}) {
        SCOPED_TRACE(name);
        auto* made = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getDescription(), name);
    }
    auto* text = dynamic_cast<TextBMFont*>(TextBMFont::create("AV", "font.fnt")->clone());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "AV");
    EXPECT_EQ(text->getRenderFile().file, "font.fnt");
    auto* atlas = dynamic_cast<TextAtlas*>(TextAtlas::create("12", "digits.png", 8, 8, "0")->clone());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "12");
    EXPECT_TRUE(atlas->getContentSize().equals(Size(16, 8)));
}

TEST_F(TextWidgetsTest, DrawsTheStretchedCells)
{
    TextAtlas* atlas = TextAtlas::create("02", "digits.png", 8, 8, "0");
    atlas->ignoreContentAdaptWithSize(false);
    atlas->setContentSize(Size(64, 64));
    atlas->setPosition(Vec2(32, 32));
    Scene* scene = Scene::create();
    scene->addChild(atlas);
    render(scene);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(16, 32)));
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(48, 32)));
}

} // namespace
} // namespace gx::ui
