// Text fields: typing through the IME dispatcher, newlines and vetoes, deleting UTF-8 characters, the cursor and its
// control keys and blinking, secure entry and the placeholder, touches that place the cursor, and what is drawn.
#include "gx/scene/text_field_ttf.h"

#include "gx/platform/linux/stand_in_control.h"
#include "gx/renderer/renderer.h"
#include "gx/scene/ime_dispatcher.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// These tests drive a text field by two routes: typing and backspaces sent to the shared IME
// dispatcher, which passes them to the attached field, and direct calls for keys, touches, text
// and passing time. They compare two strings, the text the field holds and the text its label
// shows, which can be the placeholder, a mask, or the text with the cursor in it. A shown cursor
// is a \b followed by the cursor character, standing at the cursor's position. Delegates are
// locals of a test, so each test takes its delegate off the field before it ends.
const std::string kBullet = "\xE2\x80\xA2";

// Squares of 32 units at font size 32: letters 16 pixels wide and high, advancing 16, on a 32-pixel line.
test::TestFont fieldFont()
{
    std::vector<test::TestGlyph> glyphs;
    // Beside the letters, the font has the cursor bar, the asterisk and the bullet (0x2022) that
    // mask secure text, and é (0xE9) and 中 (0x4E2D) as characters of two and three UTF-8 bytes.
    for (uint32_t code : {uint32_t('a'), uint32_t('b'), uint32_t('c'), uint32_t('d'), uint32_t('x'), uint32_t('|'),
                          uint32_t('*'), 0x2022u, 0xE9u, 0x4E2Du})
        glyphs.push_back(test::square(code, 32));
    return test::squareFont(glyphs);
}

// Records the hooks it hears; vetoes what its flags say.
class RecordingFieldDelegate : public TextFieldDelegate
{
public:
    // A hook that returns true vetoes the action, so with all flags at false the delegate only
    // listens.
    bool onAttachWithIME(TextFieldTTF*) override { return vetoAttach; }
    bool onDetachWithIME(TextFieldTTF*) override { return vetoDetach; }
    bool onInsertText(TextFieldTTF*, const char* text, size_t length) override
    {
        // The hooks pass a pointer and a length, and the string is built from both, so a zero byte
        // would not cut it short. Recording comes before the veto: the lists show what the field
        // asked, not what it then did.
        inserts.emplace_back(text, length);
        // The field reports a newline in a call of its own, so it can be vetoed apart from
        // ordinary text.
        return std::string(text, length) == "\n" ? vetoNewline : vetoInsert;
    }
    bool onDeleteBackward(TextFieldTTF*, const char* text, size_t length) override
    {
        deletes.emplace_back(text, length);
        return vetoDelete;
    }
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override { return vetoVisit; }

    bool vetoAttach = false;
    bool vetoDetach = false;
    bool vetoInsert = false;
    bool vetoNewline = false;
    bool vetoDelete = false;
    bool vetoVisit = false;
    std::vector<std::string> inserts;
    std::vector<std::string> deletes;
};

class TextFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The check comes first because everything below needs a working screen. When it skips the
        // test, m_field stays null, and GoogleTest still calls TearDown().
        GX_REQUIRE_GL(m_screen.isValid());
        m_fontPath = m_screen.write(fieldFont(), "field.ttf");
        m_field = TextFieldTTF::textFieldWithPlaceHolder("name", m_fontPath, 32);
        ASSERT_NE(nullptr, m_field);
        ASSERT_EQ(Label::LabelType::TRUE_TYPE, m_field->getLabelType());
    }

    void TearDown() override
    {
        // The dispatcher is shared by the tests, so a field left attached would still be its
        // target when the next test types.
        if (m_field && m_field->isAttachedWithIME())
            m_field->detachWithIME();
    }

    // What the label shows (the field's getString is the typed text).
    std::string shown() const { return m_field->Label::getString(); }
    static IMEDispatcher* dispatcher() { return IMEDispatcher::sharedDispatcher(); }
    // The text goes to the dispatcher and not to the field, so it reaches whichever field is
    // attached. Passing the size keeps zero bytes inside the text.
    static void type(const std::string& text) { dispatcher()->dispatchInsertText(text.c_str(), text.size()); }

    // The screen is declared before the members that depend on it, so it is built first and
    // destroyed last.
    test::LabelScreen m_screen{128.0f, 64.0f};
    std::string m_fontPath;
    TextFieldTTF* m_field = nullptr;
};

TEST_F(TextFieldTest, TypedTextStopsAtANewlineWhichDetachesUnlessVetoed)
{
    EXPECT_EQ("name", shown());
    EXPECT_EQ((Color4B{127, 127, 127, 255}), m_field->Label::getTextColor()) << "the placeholder is grey";
    ASSERT_TRUE(m_field->attachWithIME());
    EXPECT_TRUE(StandInControl::isTextInputShown()) << "attaching opens the keyboard";
    EXPECT_TRUE(m_field->isAttachedWithIME());

    // The text is cut at the newline: "ab" goes in, the newline ends the input, and "cd" is
    // dropped and not kept for later.
    type("ab\ncd");
    EXPECT_EQ("ab", m_field->getString());
    EXPECT_EQ("ab", shown());
    EXPECT_EQ(Color4B::WHITE, m_field->Label::getTextColor());
    EXPECT_EQ(2u, m_field->getCharCount());
    EXPECT_FALSE(m_field->isAttachedWithIME()) << "the newline ends the input";
    EXPECT_FALSE(dispatcher()->isAnyDelegateAttachedWithIME());
    EXPECT_FALSE(StandInControl::isTextInputShown()) << "detaching closes the keyboard";

    RecordingFieldDelegate delegate;
    m_field->setDelegate(&delegate);
    ASSERT_TRUE(m_field->attachWithIME());
    delegate.vetoInsert = true;
    // Both vetoes are on, but only "cd" is recorded. A refused insertion stops the handling there,
    // so the delegate is not asked about the newline.
    delegate.vetoNewline = true;
    type("cd\nef");
    EXPECT_EQ("ab", m_field->getString()) << "a vetoed insertion changes nothing";
    EXPECT_TRUE(m_field->isAttachedWithIME()) << "and the newline is not handled either";
    EXPECT_EQ((std::vector<std::string>{"cd"}), delegate.inserts);

    delegate.vetoInsert = false;
    // This makes two calls to the delegate, one for "c" and one for the newline. Only the second
    // is vetoed, so the text grows and the field stays attached.
    type("c\n");
    EXPECT_EQ("abc", m_field->getString());
    EXPECT_TRUE(m_field->isAttachedWithIME()) << "the delegate kept the field attached";
    EXPECT_EQ((std::vector<std::string>{"cd", "c", "\n"}), delegate.inserts);

    delegate.vetoDetach = true;
    // A vetoed detach is reported by a false return. The flag is lowered again so that the newline
    // below can end the input.
    EXPECT_FALSE(m_field->detachWithIME());
    delegate.vetoDetach = false;
    delegate.vetoNewline = false;
    type("\n");
    EXPECT_FALSE(m_field->isAttachedWithIME());
    delegate.vetoAttach = true;
    EXPECT_FALSE(m_field->attachWithIME());
    // The field outlives the delegate, and TearDown() still asks the field about its attachment,
    // so the pointer is taken away here.
    m_field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, ThePlatformKeyboardTypesIntoTheAttachedField)
{
    // The text is set before attaching because the overlay takes its starting text from the field
    // when it opens.
    m_field->setString("ab");
    ASSERT_TRUE(m_field->attachWithIME());
    ASSERT_TRUE(StandInControl::isTextInputShown());
    EXPECT_EQ("ab", StandInControl::getTextInputFieldText()) << "the overlay starts from the field's text";
    // The new text shares no letter with "ab", so anything left of the old text would show in the
    // comparison below.
    ASSERT_TRUE(StandInControl::setTextInputFieldText("dcx"));
    ASSERT_TRUE(StandInControl::pressTextInputReturn());
    EXPECT_EQ("dcx", m_field->getString()) << "the old text is deleted, the new one typed";
    EXPECT_EQ("dcx", shown());
    EXPECT_FALSE(StandInControl::isTextInputShown());
}

TEST_F(TextFieldTest, BackspaceRemovesOneWholeCharacter)
{
    // In each row the text is what is left followed by what is deleted. The field walks back over
    // continuation bytes to the byte that starts the character: for "a\xE4\xB8\xAD" it passes AD
    // and B8 and stops at E4, removing three bytes. A lone lead byte goes by itself, and a text of
    // continuation bytes alone goes as a whole, since the walk ends at its start.
    const struct
    {
        const char* what;
        std::string text;
        std::string left;
        std::string deleted;
    } cases[] = {
        {"ASCII", "ab", "a", "b"},
        {"two bytes", "a\xC3\xA9", "a", "\xC3\xA9"},
        {"three bytes", "a\xE4\xB8\xAD", "a", "\xE4\xB8\xAD"},
        {"four bytes", "a\xF0\x9F\x98\x80", "a", "\xF0\x9F\x98\x80"},
        {"a stray lead byte", "ab\xE4", "ab", "\xE4"},
        {"only continuation bytes", "\x80\x80\x80", "", "\x80\x80\x80"},
    };
    RecordingFieldDelegate delegate;
    m_field->setDelegate(&delegate);
    for (const auto& c : cases) {
        m_field->setString(c.text);
        // The record is emptied for each row, so it has to hold exactly one deletion, reported as
        // a whole character and not byte by byte.
        delegate.deletes.clear();
        m_field->deleteBackward();
        EXPECT_EQ(c.left, m_field->getString()) << c.what;
        EXPECT_EQ((std::vector<std::string>{c.deleted}), delegate.deletes) << c.what;
    }
    EXPECT_EQ(0u, m_field->getCharCount());
    EXPECT_EQ("name", shown()) << "empty again: the placeholder";

    m_field->setString("ab");
    // With the veto the field must ask before it changes anything, so both letters are still there
    // afterwards.
    delegate.vetoDelete = true;
    m_field->deleteBackward();
    EXPECT_EQ("ab", m_field->getString());
    delegate.vetoDelete = false;
    // An empty field has nothing to offer the delegate, so the hook must stay silent.
    m_field->setString("");
    delegate.deletes.clear();
    m_field->deleteBackward();
    EXPECT_TRUE(delegate.deletes.empty()) << "nothing to delete, nothing asked";
    m_field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, ControlKeysMoveTheCursorAndEditAtIt)
{
    using Key = EventKeyboard::KeyCode;
    m_field->setString("abcd");
    m_field->setCursorEnabled(true);
    EXPECT_EQ(4u, m_field->getCursorPosition()) << "enabling puts the cursor at the end";
    ASSERT_TRUE(m_field->attachWithIME());
    EXPECT_EQ("abcd\b|", shown());

    enum class Step { Key, Type, Backspace };
    // The steps form one sequence, each starting from the text and cursor the last one left. The
    // cursor counts characters and not bytes: typing "x\xC3\xA9" at 1 moves it to 3, though three
    // bytes went in. Backspace removes the character before the cursor, the delete keys the one
    // after it. At either end of the text, a key with nowhere to go changes nothing.
    const struct
    {
        Step step;
        Key key;
        const char* text;
        const char* input;
        size_t cursor;
        const char* shown;
    } steps[] = {
        {Step::Key, Key::KEY_LEFT_ARROW, "", "abcd", 3, "abc\b|d"},
        {Step::Key, Key::KEY_HOME, "", "abcd", 0, "\b|abcd"},
        {Step::Key, Key::KEY_LEFT_ARROW, "", "abcd", 0, "\b|abcd"},
        {Step::Backspace, Key::KEY_NONE, "", "abcd", 0, "\b|abcd"},
        {Step::Key, Key::KEY_RIGHT_ARROW, "", "abcd", 1, "a\b|bcd"},
        {Step::Key, Key::KEY_DELETE, "", "acd", 1, "a\b|cd"},
        {Step::Type, Key::KEY_NONE, "x\xC3\xA9", "ax\xC3\xA9" "cd", 3, "ax\xC3\xA9\b|cd"},
        {Step::Backspace, Key::KEY_NONE, "", "axcd", 2, "ax\b|cd"},
        {Step::Key, Key::KEY_KP_DELETE, "", "axd", 2, "ax\b|d"},
        {Step::Key, Key::KEY_END, "", "axd", 3, "axd\b|"},
        {Step::Key, Key::KEY_RIGHT_ARROW, "", "axd", 3, "axd\b|"},
        {Step::Key, Key::KEY_DELETE, "", "axd", 3, "axd\b|"},
        {Step::Key, Key::KEY_KP_HOME, "", "axd", 0, "\b|axd"},
        {Step::Key, Key::KEY_MENU, "", "axd", 0, "\b|axd"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        if (s.step == Step::Key)
            m_field->onControlKey(s.key);
        else if (s.step == Step::Type)
            type(s.text);
        else
            dispatcher()->dispatchDeleteBackward();
        EXPECT_EQ(s.input, m_field->getString()) << "step " << i;
        EXPECT_EQ(s.cursor, m_field->getCursorPosition()) << "step " << i;
        EXPECT_EQ(s.shown, shown()) << "step " << i;
        // Each step has to leave the cursor with its full second of showing, including those that
        // move nothing, so it does not vanish under the user's hands.
        EXPECT_EQ(1.0f, m_field->getCursorShowingTime()) << "step " << i;
    }

    // One character with the cursor at 0: the backspace empties the field.
    m_field->setString("a");
    m_field->onControlKey(Key::KEY_HOME);
    dispatcher()->dispatchDeleteBackward();
    EXPECT_EQ("", m_field->getString());
    EXPECT_EQ("\b|", shown()) << "attached and empty: only the cursor";

    m_field->onControlKey(Key::KEY_ESCAPE);
    EXPECT_FALSE(m_field->isAttachedWithIME());
    EXPECT_EQ("name", shown()) << "detached and empty: the placeholder";

    // Without the cursor, control keys do nothing.
    m_field->setString("ab");
    // With the cursor off, the position reads 0 although the field holds two characters, and the
    // shown text has no \b pair. Escape, which detached the field a moment ago, is ignored too.
    m_field->setCursorEnabled(false);
    ASSERT_TRUE(m_field->attachWithIME());
    m_field->onControlKey(Key::KEY_ESCAPE);
    m_field->onControlKey(Key::KEY_HOME);
    EXPECT_TRUE(m_field->isAttachedWithIME());
    EXPECT_EQ(0u, m_field->getCursorPosition());
    EXPECT_EQ("ab", shown());
}

TEST_F(TextFieldTest, SecureEntryMasksOnlyWhatIsShown)
{
    m_field->setSecureTextEntry(true);
    EXPECT_EQ("name", shown()) << "the placeholder is not masked";
    ASSERT_TRUE(m_field->attachWithIME());
    type("ab\xC3\xA9");
    EXPECT_EQ("ab\xC3\xA9", m_field->getString());
    // The mask has one bullet for each character, not for each byte: "ab\xC3\xA9" is four bytes
    // but three bullets.
    EXPECT_EQ(kBullet + kBullet + kBullet, shown());
    m_field->setPasswordStyleText("*");
    EXPECT_EQ("***", shown());
    // An empty mask would hide even the length of the text, so it is refused and the asterisk set
    // before stays.
    m_field->setPasswordStyleText("");
    EXPECT_EQ("*", m_field->getPasswordStyleText());
    m_field->setCursorEnabled(true);
    m_field->setCursorPosition(1);
    // Setting the text the field already holds must leave the cursor at 1. The label then shows
    // one masked character before the cursor and two after it.
    m_field->setString(m_field->getString());
    EXPECT_EQ("*\b|**", shown());
    // Turning the mask off refreshes the label at once from the text the field has kept, with the
    // cursor still in its place.
    m_field->setSecureTextEntry(false);
    EXPECT_EQ("a\b|b\xC3\xA9", shown());
}

TEST_F(TextFieldTest, PlaceholderShowsWhileEmptyAndNotEditing)
{
    const Color4B red{255, 0, 0, 255};
    const Color4B green{0, 255, 0, 255};
    // The colour given has no alpha, and the field completes it as opaque.
    m_field->setPlaceHolderColor(Color3B(255, 0, 0));
    EXPECT_EQ(red, m_field->getPlaceHolderColor());
    EXPECT_EQ(red, m_field->Label::getTextColor());
    m_field->setTextColor(green);
    EXPECT_EQ(red, m_field->Label::getTextColor()) << "the text colour waits for text";
    m_field->setPlaceHolder("who");
    EXPECT_EQ("who", shown());

    m_field->setString("ab");
    EXPECT_EQ(green, m_field->Label::getTextColor());
    // A placeholder changed while there is text is only stored. It appears when the text is next
    // emptied.
    m_field->setPlaceHolder("nobody");
    EXPECT_EQ("ab", shown());
    m_field->setString("");
    EXPECT_EQ("nobody", shown());
    EXPECT_EQ(red, m_field->Label::getTextColor());

    // Without the cursor an attached empty field still shows the placeholder; with it, just the cursor.
    ASSERT_TRUE(m_field->attachWithIME());
    EXPECT_EQ("nobody", shown());
    // From here on the cursor stands in for the placeholder while the field is attached, and a new
    // cursor character shows without any typing. Detaching brings the placeholder back.
    m_field->setCursorEnabled(true);
    m_field->setString("");
    EXPECT_EQ("\b|", shown());
    m_field->setCursorChar('x');
    EXPECT_EQ("\bx", shown());
    m_field->detachWithIME();
    EXPECT_EQ("nobody", shown());
}

TEST_F(TextFieldTest, CursorShowsForASecondThenBlinksEveryHalfSecond)
{
    Scene* scene = Scene::create();
    scene->addChild(m_field);
    m_screen.screen.run(scene);
    m_field->setCursorEnabled(true);
    ASSERT_TRUE(m_field->attachWithIME());
    type("ab");
    ASSERT_EQ(1.0f, m_field->getCursorShowingTime());
    // The label shows "ab\b|", so the letters a and b have index 0 and 1, the \b index 2 and the
    // cursor character index 3.
    Sprite* cursor = m_field->getLetter(3);
    ASSERT_NE(nullptr, cursor) << "the cursor character follows the \\b";

    // Quarter seconds: visible through 1 s, hidden for 0.5 s, then shown again at 0.5 s left (through 0), and so on.
    const bool visible[] = {true, true, true, true, false, false, true, true, true, false, false, true};
    for (size_t i = 0; i < std::size(visible); ++i) {
        m_field->update(0.25f);
        // The cursor sprite is fetched again after each update, so the check does not depend on
        // the label keeping the same object.
        cursor = m_field->getLetter(3);
        ASSERT_NE(nullptr, cursor) << i;
        EXPECT_EQ(visible[i] ? 255 : 0, cursor->getOpacity()) << "after " << (i + 1) * 0.25f << " s";
    }

    // The scheduler drives it too: a frame of 1/60 s counts down.
    m_field->setCursorPosition(2);
    m_screen.screen.drawFrame();
    EXPECT_LT(m_field->getCursorShowingTime(), 1.0f);
    EXPECT_GT(m_field->getCursorShowingTime(), 0.9f);

    // Detached, it stops.
    m_field->detachWithIME();
    // The time is read after detaching, and a direct update() must leave it exactly as it is.
    const float stopped = m_field->getCursorShowingTime();
    m_field->update(0.25f);
    EXPECT_EQ(stopped, m_field->getCursorShowingTime());
}

TEST_F(TextFieldTest, TouchesPutTheCursorBeforeTheLetterHit)
{
    Scene* scene = Scene::create();
    m_field->setAnchorPoint(Vec2::ZERO);
    m_field->setPosition(Vec2(8, 8));
    scene->addChild(m_field);
    // The scene has to run before touches are tried, as they are turned into places in the field
    // through the scene's camera.
    m_screen.screen.run(scene);
    m_field->setCursorEnabled(true);
    ASSERT_TRUE(m_field->attachWithIME());
    type("abcd");
    const Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(nullptr, camera);
    const float lineMiddle = 8.0f + m_field->getContentSize().height / 2.0f;

    // With the field's left edge at 8 and letters 16 wide, b covers 24 to 40 and d 56 to 72. The
    // rows run in order, so the last one keeps the 3 of the row before. When d is touched the
    // cursor stands before a, yet d is still expected where it lies without a cursor: the cursor
    // must not push the letters aside.
    const struct
    {
        const char* what;
        Vec2 point;
        size_t cursor;
    } cases[] = {
        {"on the second letter", {8.0f + 16.0f + 4.0f, lineMiddle}, 1},
        {"on the first letter", {8.0f + 2.0f, lineMiddle}, 0},
        {"on the last letter", {8.0f + 3 * 16.0f + 8.0f, lineMiddle}, 3},
        {"outside the field: unchanged", {120.0f, 60.0f}, 3},
    };
    for (const auto& c : cases) {
        m_field->setCursorFromPoint(c.point, camera);
        EXPECT_EQ(c.cursor, m_field->getCursorPosition()) << c.what;
        EXPECT_TRUE(m_field->isAttachedWithIME()) << c.what;
    }
    EXPECT_EQ("abc\b|d", shown());
    // The point lies on the first letter and would move the cursor to 0, so an unchanged 3 shows
    // that the touch was ignored.
    m_field->setCursorFromPoint(Vec2(8.0f + 2.0f, lineMiddle), nullptr);
    EXPECT_EQ(3u, m_field->getCursorPosition()) << "no camera, no hit";
}

TEST_F(TextFieldTest, TypedTextIsDrawnUnlessTheDelegateSkipsTheVisit)
{
    Scene* scene = Scene::create();
    m_field->setAnchorPoint(Vec2::ZERO);
    m_field->setPosition(Vec2(8, 8));
    scene->addChild(m_field);
    ASSERT_TRUE(m_field->attachWithIME());
    type("ab");
    m_screen.screen.run(scene);
    const std::vector<unsigned char> frame = test::readFrame(128, 64);
    // The letters are white on black, so bright pixels are the text. The cursor is off and adds
    // nothing to the box, whose right edge is the last lit column: 8 + 32 - 1 = 39.
    const auto box = test::boxOf(frame, 128, 64, [](int r, int g, int b, int) { return r > 200 && g > 200 && b > 200; });
    EXPECT_EQ(8, box[0]) << "the letters start at the field's left";
    EXPECT_EQ(8 + 32 - 1, box[2]) << "two letters of 16 pixels";

    RecordingFieldDelegate delegate;
    delegate.vetoVisit = true;
    m_field->setDelegate(&delegate);
    // The same scene is drawn again with only the delegate added, so the missing letters can be
    // put down to the vetoed visit.
    m_screen.screen.drawFrame();
    const std::vector<unsigned char> skipped = test::readFrame(128, 64);
    const auto none = test::boxOf(skipped, 128, 64, [](int r, int g, int b, int) { return r > 200 && g > 200 && b > 200; });
    // A box without any matching pixel is recognised by its left edge lying beyond its right one.
    EXPECT_GT(none[0], none[2]) << "nothing drawn";
    m_field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, OddInputIsKeptWithoutHarm)
{
    ASSERT_TRUE(m_field->attachWithIME());
    // The length has to be given, because a string made from the bare literal would stop at the
    // zero byte.
    const std::string withNul("a\0b", 3);
    type(withNul);
    EXPECT_EQ(withNul, m_field->getString());
    EXPECT_EQ(3u, m_field->getCharCount());
    // The first backspace takes the b and the second the zero byte, which counts as a character
    // like the others.
    dispatcher()->dispatchDeleteBackward();
    dispatcher()->dispatchDeleteBackward();
    EXPECT_EQ("a", m_field->getString());

    // More than a label lays out: all of it is kept, the label shows what it can.
    const std::string huge(Label::kMaxStringLength + 100, 'a');
    // The field already holds "a", hence the + 1 in both counts. Only the label's own string is
    // bound by the maximum length, not the text of the field.
    type(huge);
    EXPECT_EQ(huge.size() + 1, m_field->getString().size());
    EXPECT_EQ(huge.size() + 1, m_field->getCharCount());
    EXPECT_LE(m_field->getStringLength(), Label::kMaxStringLength);
    // The size is asked for to make the label lay out its shortened text; the result itself is not
    // of interest.
    m_field->getContentSize();
    m_field->appendString("b");
    EXPECT_EQ('b', m_field->getString().back());

    // A null pointer is ignored even with a length beside it, and so is a length of zero. The
    // count stays at the "a", the long run and the appended "b".
    m_field->insertText(nullptr, 4);
    m_field->insertText("x", 0);
    EXPECT_EQ(huge.size() + 2, m_field->getCharCount());
}

TEST_F(TextFieldTest, FieldsTakeTheKeyboardFromEachOther)
{
    TextFieldTTF* other = TextFieldTTF::textFieldWithPlaceHolder("other", m_fontPath, 32);
    ASSERT_NE(nullptr, other);
    ASSERT_TRUE(m_field->attachWithIME());
    type("ab");
    // Attaching a second field first makes the current one detach, so at most one field receives
    // what is typed. The first field keeps its text.
    ASSERT_TRUE(other->attachWithIME());
    EXPECT_FALSE(m_field->isAttachedWithIME());
    EXPECT_TRUE(other->isAttachedWithIME());
    type("c");
    EXPECT_EQ("ab", m_field->getString());
    EXPECT_EQ("c", other->getString());
    EXPECT_EQ("c", dispatcher()->getContentText());

    RecordingFieldDelegate keeper;
    keeper.vetoDetach = true;
    other->setDelegate(&keeper);
    // The request fails because the field that holds the keyboard refuses to let go, and the
    // holder stays attached.
    EXPECT_FALSE(m_field->attachWithIME());
    EXPECT_TRUE(other->isAttachedWithIME());
    // The delegate goes first, since its veto would block the detach below. TearDown() looks only
    // at m_field, so this second field has to be detached here.
    other->setDelegate(nullptr);
    other->detachWithIME();
}

} // namespace
} // namespace gx
