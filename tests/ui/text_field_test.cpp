// TextField: the maximum length on setting and typing, password masks, the order and count of the per-frame
// events, the touch area, font kinds by file name, and a field removed from inside its own event.
#include "gx/ui/text_field.h"

#include "gx/base/object_factory.h"
#include "gx/scene/ime_dispatcher.h"
#include "gx/ui/layout.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/touch_scene_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::ui {
namespace {

using Event = TextField::EventType;

// Keeps one 200 by 40 text field centred at (240, 160) in the touch scene, and records each event
// it reports. Events are gathered during a frame and reported when the frame is drawn, so a test
// must call m_screen.drawFrame() before it looks at m_events.
class TextFieldTest : public test::TouchSceneTest
{
protected:
    TextFieldTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_field = TextField::create("name", "sans-serif", 20);
        ASSERT_NE(m_field, nullptr);
        // Makes the field keep the size set next instead of its label's size; the touch test
        // counts on a width of exactly 200.
        m_field->ignoreContentAdaptWithSize(false);
        m_field->setContentSize(Size(200.0f, 40.0f));
        m_field->setPosition(Vec2(240.0f, 160.0f));
        m_field->addEventListener([this](Ref*, Event type) { m_events.push_back(type); });
        m_scene->addChild(m_field);
        m_screen.drawFrame();
    }

    void TearDown() override
    {
        // Null when SetUp stopped early, or when a test has removed the field and cleared the
        // pointer.
        if (m_field)
            m_field->didNotSelectSelf();
        TouchSceneTest::TearDown();
    }

    // Types the way the keyboard does: the shared dispatcher passes the text to whichever field is
    // attached, so nothing names m_field here. The length passed is in bytes.
    static void type(const std::string& text)
    {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
    }

    // Not retained here: the scene keeps the field alive, so a test that removes it must also
    // clear this pointer.
    TextField* m_field = nullptr;
    std::vector<Event> m_events;
};

TEST_F(TextFieldTest, TheMaximumLengthCutsSetAndTypedText)
{
    EXPECT_EQ(m_field->getDescription(), "TextField");
    m_field->setMaxLengthEnabled(true);
    m_field->setMaxLength(3);
    m_field->setString("abcdef");
    EXPECT_EQ(m_field->getString(), "abc");

    m_field->setMaxLength(5);
    // Six bytes but two characters: a limit counted in bytes would cut this at 5, while one
    // counted in characters leaves room for "xyz".
    m_field->setString("\xE4\xB8\xAD\xE6\x96\x87");  // two characters
    m_field->attachWithIME();
    type("xyz");
    EXPECT_EQ(m_field->getString(), "\xE4\xB8\xAD\xE6\x96\x87xyz");
    type("q");  // at the limit: nothing, and no event
    // Flushes the events of attaching and of "xyz", so that after the clear only "r" could add
    // one.
    m_screen.drawFrame();
    m_events.clear();
    type("r");
    m_screen.drawFrame();
    EXPECT_TRUE(m_events.empty());

    m_field->setString("abcd");
    // Lowering the limit cuts the text already held, with no new setString.
    m_field->setMaxLength(2);
    EXPECT_EQ(m_field->getString(), "ab");

    // Off: nothing is cut any more.
    m_field->setMaxLengthEnabled(false);
    m_field->setString("abcdef");
    EXPECT_EQ(m_field->getString(), "abcdef");
}

TEST_F(TextFieldTest, PasswordsShowOneMarkPerCharacterAndANewMaskRedraws)
{
    m_field->setPasswordEnabled(true);
    m_field->setString("ab\xE5\xAF\x86");
    EXPECT_EQ(m_field->getString(), "ab\xE5\xAF\x86");
    // The qualified call reads the text the label draws; the field's own getString still returns
    // what was entered. Five bytes give three marks, one per character.
    EXPECT_EQ(m_field->getRenderer()->Label::getString(), "•••");
    m_field->setPasswordStyleText("*");
    EXPECT_EQ(m_field->getRenderer()->Label::getString(), "***");
    EXPECT_EQ(m_field->getStringLength(), 3);
    // A null mask is ignored and the last one stays.
    m_field->setPasswordStyleText(nullptr);
    EXPECT_STREQ(m_field->getPasswordStyleText(), "*");
}

TEST_F(TextFieldTest, EventsArriveOncePerFrameInTheirFixedOrder)
{
    // Several operations of a frame: one event each, in the order detach, attach, delete, insert.
    m_field->attachWithIME();
    type("a");
    type("b");
    // Removes "b" and leaves "a". Although the delete comes last, its event is expected before the
    // insert, and the two inserts share one event.
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    m_screen.drawFrame();
    EXPECT_EQ(m_events, (std::vector<Event>{Event::ATTACH_WITH_IME, Event::DELETE_BACKWARD, Event::INSERT_TEXT}));
    EXPECT_EQ(m_field->getString(), "a");

    // A typed newline detaches without an insert of its own.
    m_events.clear();
    type("\n");
    m_screen.drawFrame();
    EXPECT_EQ(m_events, (std::vector<Event>{Event::DETACH_WITH_IME}));
    EXPECT_FALSE(m_field->getRenderer()->isAttachedWithIME());
    // A second frame must not report the same detach again.
    m_screen.drawFrame();
    EXPECT_EQ(m_events.size(), 1u);
}

TEST_F(TextFieldTest, TouchesAttachAndDetachThroughTheTouchArea)
{
    m_field->setTouchAreaEnabled(true);
    m_field->setTouchSize(Size(100.0f, 40.0f));
    EXPECT_TRUE(m_field->getTouchSize().equals(Size(100.0f, 40.0f)));
    // The field spans x 140 to 340; its touch area keeps the anchor: node x 50 to 150.
    const struct
    {
        float nodeX;
        bool hits;
    } cases[] = {{20.0f, false}, {60.0f, true}, {149.0f, true}, {160.0f, false}};
    // The cases share one field, so order matters: 149 leaves it attached, and the miss at 160
    // must then detach it. Both misses lie inside the 200 wide field, which shows that the touch
    // area replaces its bounds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodeX);
        sendTouch(EventTouch::EventCode::BEGAN, Vec2(140.0f + c.nodeX, 160.0f));
        sendTouch(EventTouch::EventCode::ENDED, Vec2(140.0f + c.nodeX, 160.0f));
        EXPECT_EQ(m_field->getRenderer()->isAttachedWithIME(), c.hits);
    }
}

TEST_F(TextFieldTest, ExistingFntFilesAreBitmapFontsInAnyCase)
{
    test::TempDir dir;
    dir.write("Font.FNT", test::textFnt());
    dir.write("font.png", test::bitmapFontImage());
    // Unreadable as a font, yet still expected to count as TTF: the kind follows the existing
    // file, not a successful load.
    dir.write("face.ttf", "not a font at all");
    const struct
    {
        std::string name;
        TextField::FontType type;
    } cases[] = {
        {dir.at("Font.FNT"), TextField::FontType::BMFONT},
        {dir.at("face.ttf"), TextField::FontType::TTF},
        {"fnt", TextField::FontType::SYSTEM},
        {"missing.fnt", TextField::FontType::SYSTEM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same field goes through all the names, so each must replace the kind left by the one
        // before. "missing.fnt" has the right ending but no file, so it is taken as a system name.
        m_field->setFontName(c.name);
        EXPECT_EQ(m_field->getFontType(), c.type);
        EXPECT_EQ(m_field->getFontName(), c.name);
    }
}

TEST_F(TextFieldTest, TheFactoryMakesItAndClonesCarryItsSettings)
{
    registerObjectTypes();
    Ref* made = ObjectFactory::getInstance()->createObject("TextField");
    ASSERT_NE(dynamic_cast<TextField*>(made), nullptr);

    m_field->setMaxLengthEnabled(true);
    m_field->setMaxLength(4);
    m_field->setPasswordEnabled(true);
    m_field->setString("secret");
    auto* copy = dynamic_cast<TextField*>(m_field->clone());
    ASSERT_NE(copy, nullptr);
    // The limit had already cut "secret" to four characters before the clone was made.
    EXPECT_EQ(copy->getString(), "secr");
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_EQ(copy->getPlaceHolder(), "name");
}

TEST_F(TextFieldTest, AFieldRemovedByItsOwnEventGoesCleanly)
{
    // Held by the scene alone: the removal frees it once its frame's events are out.
    m_field->addEventListener([this](Ref*, Event type) {
        // This listener replaces the one from SetUp; with both in place the attach would be
        // recorded twice.
        m_events.push_back(type);
        if (type == Event::ATTACH_WITH_IME && m_field) {
            m_field->removeFromParent();
            // Keeps TearDown from using the freed field.
            m_field = nullptr;
        }
    });
    m_field->attachWithIME();
    type("a");
    m_screen.drawFrame();
    // The insert still arrives after the removal, so the field has to outlive the delivery of its
    // frame's events.
    EXPECT_EQ(m_events, (std::vector<Event>{Event::ATTACH_WITH_IME, Event::INSERT_TEXT}));
    // Destroyed while attached: the keyboard went with it.
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    // Nothing is attached now; a dispatcher still holding the destroyed field would call into it
    // here.
    type("b");
}

} // namespace
} // namespace gx::ui
