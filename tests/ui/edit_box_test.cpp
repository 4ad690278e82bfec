// EditBox over the headless text views: the editing cycle from a tap, the length rule in UTF-16 units with
// compositions, the mapping tables, the view-kind switch, end actions, labels, masks, keyboard avoidance, script
// events, and boxes removed from inside their own events.
#include "gx/ui/edit_box.h"

#include "gx/platform/linux/native_text_input_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/ui/edit_box_impl_ios.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/ui_edit_box_impl_ios.h"
#include "gx/renderer/renderer.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/touch_scene_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::ui {
namespace {

using Mode = EditBox::InputMode;
using Flag = EditBox::InputFlag;
using Return = EditBox::KeyboardReturnType;
using EndAction = EditBoxDelegate::EditBoxEndAction;

// It is one character in four UTF-8 bytes, so counts by byte, by character and by UTF-16 unit all
// differ, which is what the length tests need.
const char kEmoji[] = "\xF0\x9F\x98\x80";  // two UTF-16 units

// Writes the callbacks as strings into one list in the order they arrive, so a test can compare a
// whole editing cycle at once. The tests keep it on the stack while the box lives on in the scene,
// so they set the delegate back to null before they return.
class RecordingDelegate : public EditBoxDelegate
{
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("ended"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("changed " + text); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    // The action is logged as its number: an end with action 3 reads "action 3".
    void editBoxEditingDidEndWithAction(EditBox*, EndAction action) override
    {
        calls.push_back("action " + std::to_string(static_cast<int>(action)));
    }

    std::vector<std::string> calls;
};

// Puts a 200 × 40 box at (240, 160) in the scene. It covers x 140 to 340 and y 140 to 180, and the
// expected frames and keyboard overlaps in the tests are worked out from these numbers.
class EditBoxTest : public test::TouchSceneTest
{
protected:
    EditBoxTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        // A stop inside the base set-up returns from that function alone, so it has to be checked
        // here before the scene is used.
        if (gx::test::setUpStopped())
            return;
        m_engine = test::RecordingScriptEngine::install();
        m_box = EditBox::create(Size(200.0f, 40.0f), "");
        ASSERT_NE(m_box, nullptr);
        m_box->setPosition(Vec2(240.0f, 160.0f));
        // From here the scene keeps the box alive. A test that takes it out and still needs it
        // must retain it first.
        m_scene->addChild(m_box);
        // The native view's frame follows the box when a frame is drawn, so one is drawn before a
        // test begins.
        m_screen.drawFrame();
    }

    void TearDown() override
    {
        // The engine is removed last, because a box destroyed with a script handler set still
        // reports that handler to the engine.
        TouchSceneTest::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    // The casts are unchecked, so this is for boxes that were initialised. A box made with plain
    // new has no implementation to reach through.
    static UIEditBoxImplIOS* bridgeOf(EditBox* box)
    {
        return static_cast<EditBoxImplIOS*>(box->getImpl())->getSystemControl();
    }
    // Call this again after a change of input mode instead of keeping the pointer, since the mode
    // decides the kind of view the box uses.
    static NativeTextInputLinux* viewOf(EditBox* box)
    {
        return static_cast<NativeTextInputLinux*>(bridgeOf(box)->getTextInput());
    }
    static EditBoxImplCommon* implOf(EditBox* box) { return static_cast<EditBoxImplCommon*>(box->getImpl()); }

    void tap(const Vec2& point)
    {
        sendTouch(EventTouch::EventCode::BEGAN, point);
        sendTouch(EventTouch::EventCode::ENDED, point);
    }

    // Gives the names alone, in order of arrival. The handler and source of an event have to be
    // checked on the engine's own records.
    std::vector<std::string> eventNames() const
    {
        std::vector<std::string> names;
        for (const auto& event : m_engine->commonEvents)
            names.push_back(event.name);
        return names;
    }

    // Borrowed from the installed engine, and null until the set-up has got past the base class.
    test::RecordingScriptEngine* m_engine = nullptr;
    EditBox* m_box = nullptr;
};

TEST_F(EditBoxTest, DefaultsWithAndWithoutAnImplementation)
{
    EXPECT_EQ(m_box->getDescription(), "EditBox");
    EXPECT_EQ(m_box->getInputMode(), Mode::ANY);
    EXPECT_EQ(m_box->getInputFlag(), Flag::INITIAL_CAPS_ALL_CHARACTERS);
    EXPECT_EQ(m_box->getMaxLength(), -1);
    EXPECT_TRUE(m_box->isTouchEnabled());
    // A new bridge: a multi-line view, no capitals (flag 5), the default return key.
    const NativeTextInputLinux* view = viewOf(m_box);
    EXPECT_EQ(view->getKind(), NativeTextInput::Kind::MULTI_LINE);
    EXPECT_EQ(view->getAutocapitalizationType(), NativeTextInput::kCapitalizationNone);
    EXPECT_EQ(view->getReturnKeyType(), NativeTextInput::kReturnKeyDefault);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->hasSuperview());

    // Plain new skips the initialisation that create() does, so the getters answer from the member
    // defaults. The mode differs between the two: SINGLE_LINE here, ANY after create().
    EditBox* bare = new EditBox();
    EXPECT_EQ(bare->getInputMode(), Mode::SINGLE_LINE);
    EXPECT_EQ(bare->getInputFlag(), Flag::LOWERCASE_ALL_CHARACTERS);
    EXPECT_EQ(bare->getMaxLength(), -1);
    EXPECT_EQ(bare->getFontSize(), -1);
    EXPECT_STREQ(bare->getText(), "");
    // With no implementation there is nowhere to keep the text, so it is dropped and the getter
    // still gives an empty string.
    bare->setText("ignored");
    EXPECT_STREQ(bare->getText(), "");
    bare->release();

    // Null texts are ignored.
    m_box->setText("kept");
    m_box->setText(nullptr);
    m_box->setPlaceHolder(nullptr);
    m_box->setFont(nullptr, 12);
    EXPECT_STREQ(m_box->getText(), "kept");
}

TEST_F(EditBoxTest, TheBackgroundShowsThePressedImageWhileEditing)
{
    test::TempDir dir;
    // Images of one flat colour let a single pixel tell which background is showing.
    const auto solid = [](const Color4B& colour) {
        return test::rgbaPng(16, 16, [colour](int, int) { return colour; });
    };
    dir.write("normal.png", solid(Color4B(255, 0, 0, 255)));
    dir.write("pressed.png", solid(Color4B(0, 255, 0, 255)));
    EditBox* box = EditBox::create(Size(60.0f, 30.0f), dir.at("normal.png"), dir.at("pressed.png"));
    ASSERT_NE(box, nullptr);
    // The 60 × 30 box then spans x 30 to 90 and y 45 to 75, so the pixel read at (60, 60) lies in
    // its middle.
    box->setPosition(Vec2(60.0f, 60.0f));
    m_scene->addChild(box);
    // Draws a frame so that the box takes up its new state, then clears and renders the scene
    // again by hand, and reads the pixel from that second rendering.
    const auto centre = [this] {
        m_screen.drawFrame();
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        m_scene->render(renderer, Mat4::IDENTITY, nullptr);
        return test::readPixel(60, 60);
    };
    EXPECT_TRUE(test::near({255, 0, 0, 255}, centre()));
    box->openKeyboard();
    EXPECT_TRUE(test::near({0, 255, 0, 255}, centre()));
    StandInControl::tapOutsideEditBox();
    EXPECT_TRUE(test::near({255, 0, 0, 255}, centre()));
}

TEST_F(EditBoxTest, ATapEditsInTheTextViewOverTheBoxAndTheEndShowsTheText)
{
    // The number is arbitrary; it has to come back as the handler of every event recorded below.
    m_box->registerScriptEditBoxHandler(7);
    m_box->setPlaceHolder("name");
    m_screen.drawFrame();
    tap(Vec2(240.0f, 160.0f));

    NativeTextInputLinux* view = viewOf(m_box);
    ASSERT_EQ(StandInControl::getEditingTextView(), view);
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->hasSuperview());
    // While the native view is editing it shows the text itself, so both labels are hidden to keep
    // the text from appearing twice.
    EXPECT_FALSE(implOf(m_box)->getTextLabel()->isVisible());
    EXPECT_FALSE(implOf(m_box)->getPlaceholderLabel()->isVisible());
    EXPECT_TRUE(m_box->getImpl()->isEditing());
    // The box's screen rectangle: frame pixels from the top left.
    const Rect frame = view->getFrame();
    // The left edge is 240 - 100 = 140. The top edge of the box is at 180 in the scene, and in a
    // frame 320 high that is 320 - 180 = 140 from the top.
    EXPECT_FLOAT_EQ(frame.origin.x, 140.0f);
    EXPECT_FLOAT_EQ(frame.origin.y, 140.0f);
    EXPECT_FLOAT_EQ(frame.size.width, 200.0f);
    EXPECT_FLOAT_EQ(frame.size.height, 40.0f);

    // One call is one edit whatever its length, so "ab" and then "c" give two "changed" events,
    // not three.
    EXPECT_TRUE(StandInControl::typeEditBoxText("ab"));
    EXPECT_TRUE(StandInControl::typeEditBoxText("c"));
    EXPECT_TRUE(StandInControl::tapOutsideEditBox());

    // "return" closes the cycle even though the return key was never pressed: it follows "ended"
    // however the edit ends.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"began", "changed", "changed", "ended", "return"}));
    for (const auto& event : m_engine->commonEvents) {
        EXPECT_EQ(event.handler, 7);
        EXPECT_EQ(event.source, m_box);
    }
    EXPECT_EQ(StandInControl::getEditingTextView(), nullptr);
    EXPECT_TRUE(view->isHidden());
    EXPECT_STREQ(m_box->getText(), "abc");
    EXPECT_TRUE(implOf(m_box)->getTextLabel()->isVisible());
    EXPECT_EQ(implOf(m_box)->getTextLabel()->getString(), "abc");
    EXPECT_FALSE(implOf(m_box)->getPlaceholderLabel()->isVisible());

    // Leaving the scene closes the keyboard and takes the view out of the platform view.
    m_box->openKeyboard();
    EXPECT_TRUE(view->hasSuperview());
    // The scene holds the only reference, so without this the removal would free the box while it
    // is still needed. The release comes after the scene has taken it back.
    m_box->retain();
    m_box->removeFromParent();
    EXPECT_FALSE(view->hasSuperview());
    EXPECT_EQ(StandInControl::getEditingTextView(), nullptr);
    m_scene->addChild(m_box);
    m_box->release();

    // An empty text shows the placeholder.
    m_box->setText("");
    EXPECT_TRUE(implOf(m_box)->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(implOf(m_box)->getTextLabel()->isVisible());
}

TEST_F(EditBoxTest, EndActionsFollowTheReturnTypeOnlyWhenReturnWasPressed)
{
    RecordingDelegate delegate;
    m_box->setDelegate(&delegate);
    // In a multi-line view the return key adds a line break and the edit goes on, so the end by
    // return needs a single-line mode.
    m_box->setInputMode(Mode::SINGLE_LINE);
    // Indexed by return type, with the number of the end action as the value. It counts only when
    // return was pressed: type 5 ends with action 1 then, but with action 0 after a tap elsewhere.
    const int byReturn[] = {0, 0, 3, 3, 3, 1};
    for (int type = 0; type <= 5; ++type) {
        for (bool pressReturn : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (pressReturn ? " return" : " tap elsewhere"));
            m_box->setReturnType(static_cast<Return>(type));
            delegate.calls.clear();
            m_box->openKeyboard();
            ASSERT_TRUE(pressReturn ? StandInControl::pressEditBoxReturn() : StandInControl::tapOutsideEditBox());
            const int expected = pressReturn ? byReturn[type] : 0;
            // The action arrives before the plain "ended" call, so a delegate already knows why
            // the edit stopped when "ended" comes.
            EXPECT_EQ(delegate.calls, (std::vector<std::string>{"began", "action " + std::to_string(expected),
                                                                "ended", "return"}));
        }
    }
    // Without a handler no script event is built; the delegate still hears everything.
    EXPECT_TRUE(m_engine->commonEvents.empty());
    // The delegate is a local of this test and the box outlives it.
    m_box->setDelegate(nullptr);
}

TEST_F(EditBoxTest, TheMaximumLengthCountsUTF16UnitsAndRefusesWholeEdits)
{
    struct Step
    {
        const char* what;
        bool paste;
        // The location and length give the range a paste replaces, in UTF-16 units. Typed steps
        // leave them at 0 and do not use them.
        std::size_t location;
        std::size_t length;
        std::string text;
        bool accepted;
    };
    m_box->setMaxLength(5);
    m_box->setInputMode(Mode::SINGLE_LINE);
    m_box->openKeyboard();
    // The steps share one view and build on each other, so their order matters. "abcd" holds 4
    // units; "ef" or the emoji would make 6 and is refused whole. Pasting "xyz" over the 2 units
    // at 1 gives 4 - 2 + 3 = 5, which just fits. The range from 4 to 7 runs past those 5 units,
    // and "g" would again make 6.
    const std::vector<Step> steps = {
        {"paste of 8 into empty", true, 0, 0, "abcdefgh", false},
        {"four letters", false, 0, 0, "abcd", true},
        {"two more", false, 0, 0, "ef", false},
        {"an emoji is two units", false, 0, 0, kEmoji, false},
        {"paste over a selection frees its units", true, 1, 2, "xyz", true},
        {"range past the end", true, 4, 3, "", false},
        {"one more at the limit", false, 0, 0, "g", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const bool accepted = step.paste ? StandInControl::pasteEditBoxText(step.location, step.length, step.text)
                                         : StandInControl::typeEditBoxText(step.text);
        EXPECT_EQ(accepted, step.accepted);
    }
    // "bc" was replaced by "xyz", and none of the refused steps left a part of its text behind.
    EXPECT_EQ(viewOf(m_box)->getText(), u"axyzd");

    // No limit: nothing refused.
    m_box->setMaxLength(-1);
    EXPECT_TRUE(StandInControl::typeEditBoxText("more than five"));
    EXPECT_TRUE(StandInControl::tapOutsideEditBox());
}

TEST_F(EditBoxTest, ACompositionIsReportedOnlyWhenCommittedAndThenCutWithoutSplittingAPair)
{
    RecordingDelegate delegate;
    m_box->setDelegate(&delegate);
    m_box->setMaxLength(5);
    m_box->openKeyboard();
    ASSERT_TRUE(StandInControl::typeEditBoxText("abcd"));
    delegate.calls.clear();

    // The input method's marked text joins without a check and is neither cut nor reported.
    ASSERT_TRUE(StandInControl::composeEditBoxText("x"));
    // A new composition replaces the marked "x" instead of adding to it: 4 units of "abcd", 2 for
    // the emoji and 2 for "yz" make the 8 checked below, over the limit of 5.
    ASSERT_TRUE(StandInControl::composeEditBoxText(std::string(kEmoji) + "yz"));
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(viewOf(m_box)->getText().size(), 8u);

    // Cut to 5 units would split the emoji in half: the cut keeps it out whole.
    ASSERT_TRUE(StandInControl::commitEditBoxComposition());
    // The fifth unit would be the first half of the emoji, so the cut falls back to 4 units. The
    // commit gives a single report, and it carries the text after the cut.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"changed abcd"}));
    EXPECT_EQ(viewOf(m_box)->getText(), u"abcd");

    // One unit still fits after the cut, 4 + 1 = 5, so this composition is committed unchanged.
    ASSERT_TRUE(StandInControl::composeEditBoxText("q"));
    ASSERT_TRUE(StandInControl::commitEditBoxComposition());
    EXPECT_EQ(delegate.calls.back(), "changed abcdq");
    ASSERT_TRUE(StandInControl::tapOutsideEditBox());
    EXPECT_STREQ(m_box->getText(), "abcdq");
    m_box->setDelegate(nullptr);
}

TEST_F(EditBoxTest, InputModesFlagsAndReturnTypesMapToTheViewAsTheTablesSay)
{
    // Mode 0 alone gives a multi-line view. The values 42 and -3 are no named modes and must end
    // up as a single line with the default keyboard.
    const struct
    {
        int mode;
        NativeTextInput::Kind kind;
        int keyboard;
    } modes[] = {
        {0, NativeTextInput::Kind::MULTI_LINE, NativeTextInput::kKeyboardDefault},
        {1, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardEmailAddress},
        {2, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardDecimalPad},
        {3, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardPhonePad},
        {4, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardURL},
        {5, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardDecimalPad},
        {6, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardDefault},
        {42, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardDefault},
        {-3, NativeTextInput::Kind::SINGLE_LINE, NativeTextInput::kKeyboardDefault},
    };
    for (const auto& row : modes) {
        SCOPED_TRACE(row.mode);
        // The rows run on the same box, so each one also has to replace the keyboard type left by
        // the row before.
        m_box->setInputMode(static_cast<Mode>(row.mode));
        EXPECT_EQ(viewOf(m_box)->getKind(), row.kind);
        EXPECT_EQ(viewOf(m_box)->getKeyboardType(), row.keyboard);
    }

    // Indexed by return type. Type 6 lies past the 0 to 5 that the end action test walks through,
    // and gets the same key as type 0.
    const int returnKeys[] = {0, 9, 7, 6, 1, 4, 0};
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        m_box->setReturnType(static_cast<Return>(type));
        EXPECT_EQ(viewOf(m_box)->getReturnKeyType(), returnKeys[type]);
    }

    // Each flag on a fresh view: what it changes; 7 is only stored.
    const struct
    {
        int flag;
        bool secure;
        int autocorrection;
        int capitalization;
    } flags[] = {
        {0, true, 0, 2}, {1, false, 1, 2}, {2, false, 0, 1}, {3, false, 0, 2},
        {4, false, 0, 3}, {5, false, 0, 0}, {7, false, 0, 2},
    };
    for (const auto& row : flags) {
        SCOPED_TRACE(row.flag);
        // This view is never attached to a box; it only supplies the settings a view has before a
        // flag touches it.
        NativeTextInputLinux fresh(NativeTextInput::Kind::MULTI_LINE, Rect());
        UIEditBoxImplIOS* bridge = bridgeOf(m_box);
        NativeTextInputLinux* view = viewOf(m_box);
        // Settings back to the view's own.
        view->setSecureTextEntry(fresh.isSecureTextEntry());
        view->setAutocorrectionType(fresh.getAutocorrectionType());
        view->setAutocapitalizationType(fresh.getAutocapitalizationType());
        bridge->setInputFlag(row.flag);
        // Despite its name, this getter gives back the input flag that was last stored, not the
        // input mode.
        EXPECT_EQ(bridge->getDataInputMode(), row.flag);
        EXPECT_EQ(view->isSecureTextEntry(), row.secure);
        EXPECT_EQ(view->getAutocorrectionType(), row.autocorrection);
        EXPECT_EQ(view->getAutocapitalizationType(), row.capitalization);
    }
}

TEST_F(EditBoxTest, SwitchingTheViewKindKeepsWhatTheViewShowed)
{
    // Everything below is set while the view is still multi-line, so that the change of mode has
    // text, colours, fonts and a flag to carry over.
    m_box->setInputFlag(Flag::SENSITIVE);
    m_box->setText("kept text");
    m_box->setPlaceHolder("kept placeholder");
    m_box->setFontColor(Color4B(1, 2, 3, 255));
    m_box->setPlaceholderFontColor(Color4B(4, 5, 6, 255));
    m_box->setFont("fonts/NoSuchFace.ttf", 18);
    // The fonts are copied before the switch and compared by name afterwards, because the face
    // that the missing file falls back to depends on the machine.
    const NativeFont font = viewOf(m_box)->getFont();
    const NativeFont placeholderFont = viewOf(m_box)->getPlaceholderFont();

    m_box->setInputMode(Mode::EMAIL_ADDRESS);
    // The view is looked up again, since the earlier one was of the other kind.
    const NativeTextInputLinux* view = viewOf(m_box);
    EXPECT_EQ(view->getKind(), NativeTextInput::Kind::SINGLE_LINE);
    EXPECT_EQ(view->getText(), u"kept text");
    EXPECT_EQ(view->getPlaceholder(), "kept placeholder");
    EXPECT_EQ(view->getTextColor(), Color4B(1, 2, 3, 255));
    EXPECT_EQ(view->getPlaceholderTextColor(), Color4B(4, 5, 6, 255));
    EXPECT_EQ(view->getFont().name, font.name);
    EXPECT_EQ(view->getPlaceholderFont().name, placeholderFont.name);
    EXPECT_EQ(view->getKeyboardType(), NativeTextInput::kKeyboardEmailAddress);
    // This comes from the SENSITIVE flag set before the switch: the flag has to reach the
    // single-line view as well.
    EXPECT_EQ(view->getAutocorrectionType(), NativeTextInput::kAutocorrectionNo);
    EXPECT_TRUE(view->isHidden());
}

TEST_F(EditBoxTest, FontsResolveByFaceNameAndFallBackToTheSystemFont)
{
    // The system face differs between machines, so the rows are built from its name. The size of
    // 10 does not matter here, as the name is all that is used.
    const NativeFont system = nativeSystemFont(10.0f);
    ASSERT_FALSE(system.isNull());
    const struct
    {
        std::string name;
        int size;
        std::string face;
        // The size is in whole points: the box is 40 high, two thirds of that is 26.67, and 26 is
        // expected for a size of -1. The other rows keep the size they ask for, even when the face
        // falls back.
        float points;
    } cases[] = {
        {"fonts/" + system.name + ".ttf", 20, system.name, 20.0f},
        {"no/such/Face.otf", 12, system.name, 12.0f},
        {"", 12, system.name, 12.0f},
        // -1: two thirds of the frame height.
        {system.name, -1, system.name, 26.0f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_box->setFont(row.name.c_str(), row.size);
        EXPECT_EQ(viewOf(m_box)->getFont().name, row.face);
        EXPECT_FLOAT_EQ(viewOf(m_box)->getFont().size, row.points);
    }
    // The folders and the extension are dropped, but a space inside the name stays.
    EXPECT_EQ(EditBoxImplIOS::fontFaceName("a/b/Marker Felt.ttf"), "Marker Felt");
    // A dot at the very start does not begin an extension; cutting there would leave an empty face
    // name.
    EXPECT_EQ(EditBoxImplIOS::fontFaceName(".hidden"), ".hidden");
}

TEST_F(EditBoxTest, LabelsSitByTheInputModeAndTextIsClampedToTheBox)
{
    EditBoxImplCommon* impl = implOf(m_box);
    m_box->setInputMode(Mode::ANY);
    // The label starts 5 in from the left and 5 below the top of the 40 high box, 40 - 5 = 35, and
    // grows downwards as its lines wrap.
    EXPECT_EQ(impl->getTextLabel()->getPosition(), Vec2(5.0f, 35.0f));
    EXPECT_EQ(impl->getTextLabel()->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_TRUE(impl->getTextLabel()->isWrapEnabled());
    m_box->setInputMode(Mode::SINGLE_LINE);
    // A single line starts at the full height of 40 and is centred vertically within the label.
    EXPECT_EQ(impl->getTextLabel()->getPosition(), Vec2(5.0f, 40.0f));
    EXPECT_EQ(impl->getTextLabel()->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_FALSE(impl->getTextLabel()->isWrapEnabled());

    // 200 wide letters need far more room than the box has. The label stops at 200 - 2 × 5 = 190
    // wide, and at the box's own height.
    m_box->setText(std::string(200, 'W').c_str());
    EXPECT_TRUE(impl->getTextLabel()->getDimensions().equals(Size(190.0f, 40.0f)));
}

TEST_F(EditBoxTest, PasswordsShowOneMarkPerCharacterAndAreNeverLogged)
{
    // The capture starts before the first text is set, so that it covers every step of this test.
    test::LogCapture log;
    m_box->setInputFlag(Flag::PASSWORD);
    EXPECT_TRUE(viewOf(m_box)->isSecureTextEntry());
    // Seven bytes but five characters, so a mark for each byte would show as two marks too many.
    const std::string secret = "s3cr\xE5\xAF\x86";  // four letters and a CJK one
    m_box->setText(secret.c_str());
    EXPECT_EQ(implOf(m_box)->getTextLabel()->getString(), "●●●●●");

    // With a handler set, the script events are built too, so their path runs under the log
    // capture.
    m_box->registerScriptEditBoxHandler(3);
    m_box->openKeyboard();
    ASSERT_TRUE(StandInControl::typeEditBoxText("x"));
    EXPECT_FALSE(StandInControl::typeEditBoxText("\xFF"));  // not UTF-8: refused with a log line
    ASSERT_TRUE(StandInControl::tapOutsideEditBox());
    // Five marks and one for the typed "x"; the refused byte added none.
    EXPECT_EQ(implOf(m_box)->getTextLabel()->getString(), "●●●●●●");
    // A lead byte without the byte that must follow it, which sends bad UTF-8 through setText as
    // well as through typing.
    m_box->setText("\xC3");
    EXPECT_EQ(log.text().find(secret), std::string::npos);
    // This also shows that the capture was receiving lines, without which the search for the
    // password above would prove nothing.
    EXPECT_NE(log.text().find("not UTF-8"), std::string::npos);
}

TEST_F(EditBoxTest, GetTextDropsObjectReplacementCharacters)
{
    m_box->openKeyboard();
    // The text goes straight into the view, past the typing checks, with the character once in the
    // middle and once at the end, so both places have to be stripped.
    viewOf(m_box)->setText(u"a\uFFFCb\uFFFC");
    EXPECT_STREQ(m_box->getText(), "ab");
    StandInControl::tapOutsideEditBox();
}

TEST_F(EditBoxTest, AKeyboardOverTheBoxMovesTheGLViewUpAndBack)
{
    GXEAGLView* platform = static_cast<GXEAGLView*>(m_director->getOpenGLView()->getEAGLView());
    const float originalY = platform->getFrame().origin.y;
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    m_box->openKeyboard();

    // The box spans y 140 to 180, lowered by 4 to 136: a keyboard up to 150 covers 14 of it.
    IMEKeyboardNotificationInfo info{Rect(0, 0, 480, 100), Rect(0, 0, 480, 150), 0.25f};
    ime->dispatchKeyboardWillShow(info);
    EXPECT_FLOAT_EQ(m_box->getAdjustHeight(), 14.0f);
    // The platform view measures y from the top, so moving up makes it smaller.
    EXPECT_FLOAT_EQ(platform->getFrame().origin.y, originalY - 14.0f);
    ime->dispatchKeyboardWillHide(info);
    EXPECT_FLOAT_EQ(platform->getFrame().origin.y, originalY);

    // A keyboard below the box leaves it; the hide still asks for the last distance back.
    info.end = Rect(0, 0, 480, 100);
    ime->dispatchKeyboardWillShow(info);
    // The adjust height keeps the last distance, so 14 here does not mean that the view is
    // shifted. The frame below tells that it is not.
    EXPECT_FLOAT_EQ(m_box->getAdjustHeight(), 14.0f);
    EXPECT_FLOAT_EQ(platform->getFrame().origin.y, originalY);
    StandInControl::tapOutsideEditBox();
}

TEST_F(EditBoxTest, BeginningWhileTheKeyboardShowsRepostsTheKeyboardNotice)
{
    GXEAGLView* platform = static_cast<GXEAGLView*>(m_director->getOpenGLView()->getEAGLView());
    // Sets the platform view up as if a keyboard were already showing, with both the stored notice
    // and the shown flag in place before the edit begins.
    GXKeyboardNotification shown;
    shown.name = GXKeyboardNotification::Name::WillShow;
    // This frame is measured from the top: a keyboard 150 high at the bottom of a 320 high screen
    // starts at 170.
    shown.endFrame = Rect(0, 170, 480, 150);
    platform->setKeyboardShowNotification(shown);
    platform->setKeyboardShown(true);

    m_box->openKeyboard();
    EXPECT_EQ(m_box->getAdjustHeight(), 0.0f);
    // The repost runs after a delay of 0: on the next frame.
    m_screen.drawFrame();
    EXPECT_GT(m_box->getAdjustHeight(), 0.0f);

    // A touch on the platform view closes the edit box's keyboard.
    GXTouchPoint touch;
    touch.id = 1;
    platform->touchesBegan(1, &touch);
    EXPECT_EQ(StandInControl::getEditingTextView(), nullptr);
    // The touch is ended and the keyboard state cleared because they belong to the platform view,
    // not to the box, and could otherwise be found there by later code.
    platform->touchesCancelled(1, &touch);
    platform->setKeyboardShown(false);
    platform->setKeyboardShowNotification(std::nullopt);
}

TEST_F(EditBoxTest, AStillBoxSendsNoFrameUpdates)
{
    NativeTextInputLinux* view = viewOf(m_box);
    // A frame that this box would never give. If any of the hundred frames sent an update, these
    // numbers would be overwritten.
    const Rect sentinel(1.0f, 2.0f, 3.0f, 4.0f);
    view->setFrame(sentinel);
    for (int i = 0; i < 100; ++i)
        m_screen.drawFrame();
    EXPECT_TRUE(view->getFrame().equals(sentinel));
    // Moving the box by 10 shows that updates do still arrive when something changes: 250 - 100 =
    // 150.
    m_box->setPosition(Vec2(250.0f, 160.0f));
    m_screen.drawFrame();
    EXPECT_FLOAT_EQ(view->getFrame().origin.x, 150.0f);
}

TEST_F(EditBoxTest, ScriptHandlersAreReleasedOnReplaceUnregisterAndDestruction)
{
    m_box->registerScriptEditBoxHandler(11);
    m_box->registerScriptEditBoxHandler(12);
    m_box->unregisterScriptEditBoxHandler();
    EXPECT_EQ(m_box->getScriptEditBoxHandler(), 0);
    // The handler is already 0, so this second call must not add another entry to the removed
    // list.
    m_box->unregisterScriptEditBoxHandler();
    // Made with new and initialised by hand so that the test owns the only reference, and
    // release() destroys the box at once instead of when a pool is drained.
    EditBox* other = new EditBox();
    ASSERT_TRUE(other->initWithSizeAndTexture(Size(50.0f, 20.0f), ""));
    other->registerScriptEditBoxHandler(13);
    other->release();
    // 11 went when 12 replaced it, 12 when it was unregistered and 13 with its box, each of them
    // once.
    EXPECT_EQ(m_engine->removedHandlers, (std::vector<int>{11, 12, 13}));
}

TEST_F(EditBoxTest, ABoxRemovedByItsOwnEventsEndsCleanly)
{
    for (const char* when : {"began", "changed", "ended", "return"}) {
        SCOPED_TRACE(when);
        EditBox* box = EditBox::create(Size(100.0f, 30.0f), "");
        m_scene->addChild(box);
        // Held by the scene alone, so removing it frees it.
        m_screen.drawFrame();
        box->registerScriptEditBoxHandler(5);
        // The lambda holds a bare pointer to a box that it frees itself. It is cleared before the
        // next round, so that no later event can reach the old box.
        m_engine->onCommonEvent = [box, when](const test::RecordingScriptEngine::CommonEvent& event) {
            if (event.name == when)
                box->removeFromParent();
        };
        box->openKeyboard();
        StandInControl::typeEditBoxText("a");
        StandInControl::tapOutsideEditBox();
        m_engine->onCommonEvent = nullptr;
        m_screen.drawFrame();
        EXPECT_EQ(StandInControl::getEditingTextView(), nullptr);
    }
}

TEST_F(EditBoxTest, TheMultiLinePlaceholderShowsOnlyOverAnEmptyText)
{
    NativeTextInputLinux* view = viewOf(m_box);
    view->setText(u"x");
    EXPECT_EQ(view->getPlaceholderAlpha(), 0.0f);  // no placeholder: nothing happens
    m_box->setPlaceHolder("hint");
    m_box->openKeyboard();
    // Now that a placeholder is set, emptying the text makes it visible; the next typed letter
    // hides it again.
    view->setText(u"");
    EXPECT_EQ(view->getPlaceholderAlpha(), 1.0f);
    StandInControl::typeEditBoxText("y");
    EXPECT_EQ(view->getPlaceholderAlpha(), 0.0f);
    StandInControl::pressEditBoxReturn();  // a line break, the edit goes on
    EXPECT_EQ(view->getText(), u"y\n");
    EXPECT_EQ(StandInControl::getEditingTextView(), view);
    StandInControl::tapOutsideEditBox();
}

// A box whose nodes of one kind can be counted.
class CountingBox : public EditBox
{
public:
    // Counts the nodes that appendTreeChildren lists for this box. The dynamic cast also accepts
    // classes derived from T.
    template <class T>
    size_t count() const
    {
        std::vector<Node*> below;
        appendTreeChildren(below);
        size_t found = 0;
        for (Node* node : below)
            found += dynamic_cast<T*>(node) != nullptr;
        return found;
    }
};

// Scripts can initialise a made box again: its earlier text view leaves the GL view, its earlier backgrounds and
// labels go.
TEST_F(EditBoxTest, InitialisingAgainReplacesTheTextViewAndTheBackgrounds)
{
    GXEAGLView* platform = static_cast<GXEAGLView*>(m_director->getOpenGLView()->getEAGLView());
    m_box->openKeyboard();
    // Editing has attached exactly one view, so the check after the second initialisation has an
    // old view to look for.
    ASSERT_EQ(platform->getSubviews().size(), 1u);
    // Kept for its address alone. The second initialisation may free the view, so it must not be
    // read through afterwards.
    const NativeTextInput* before = viewOf(m_box);
    ASSERT_TRUE(m_box->initWithSizeAndTexture(Size(100.0f, 30.0f), "n.png", "p.png", "", Widget::TextureResType::PLIST));
    for (const NativeTextInput* view : platform->getSubviews())
        EXPECT_NE(view, before);
    EXPECT_EQ(m_box->getNormalFile().file, "n.png");
    // The 1 is the PLIST type passed in above.
    EXPECT_EQ(m_box->getPressedFile().type, 1);
    EXPECT_EQ(m_box->getDisabledFile().file, "");
    m_box->setText("again");
    EXPECT_STREQ(m_box->getText(), "again");
    StandInControl::tapOutsideEditBox();

    // create() would give a plain EditBox, so the counting class is made by hand. The autorelease
    // comes first so that a failed ASSERT does not leak the box.
    auto* box = new CountingBox();
    box->autorelease();
    for (const char* image : {"n.png", "m.png"}) {
        ASSERT_TRUE(box->initWithSizeAndTexture(Size(100.0f, 30.0f), image));
        // There are three backgrounds, normal, pressed and disabled, even when a single image is
        // given. If the second round left the first ones in place, the count would be 6, and 4 for
        // the labels.
        EXPECT_EQ(box->count<Scale9Sprite>(), 3u);
        EXPECT_EQ(box->count<Label>(), 2u) << "the text and the placeholder";
    }
}

} // namespace
} // namespace gx::ui
