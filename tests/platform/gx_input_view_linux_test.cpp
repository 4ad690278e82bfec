/*
 * Exercises the text input overlay from both ends. StandInControl plays the user and the system,
 * typing, pressing keys, touching and posting keyboard notices, while an IME delegate plays the
 * engine's text field and logs the edits it receives. The overlay copies the engine's text when
 * shown and reports back through deletions and one insertion when closed, so the engine field has
 * to be attached before showInView(). The remaining tests cover layout: where the field rests, how
 * far a keyboard pushes it, and which overlays react at all.
 */
#include "gx/platform/linux/gx_input_view_linux.h"

#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/ime_dispatcher.h"
#include "tests/support/held_gl_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::ScopedMainScreen;

// An engine text field holding the keyboard: it edits its content and records what reached it.
class EngineField : public IMEDelegate
{
public:
    // The text is stored before attaching, so the field already has its content when the
    // dispatcher learns of it. Attaching inside the constructor body works because the overrides
    // of this class are already in effect there.
    explicit EngineField(std::string text) : content(std::move(text)) { attachWithIME(); }

    std::string content;
    // Edits in order of arrival, as "insert <text>" or "delete".
    std::vector<std::string> received;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override
    {
        content.append(text, length);
        received.push_back("insert " + std::string(text, length));
    }
    // Continuation bytes have the form 10xxxxxx, so they go first and the lead byte after them:
    // "é" (C3 A9) loses A9, then C3. On empty content nothing is removed, yet the call is still
    // logged, which lets tests count surplus deletions.
    void deleteBackward() override
    {
        // One UTF-8 character off the end.
        while (!content.empty() && (static_cast<unsigned char>(content.back()) & 0xC0) == 0x80)
            content.pop_back();
        if (!content.empty())
            content.pop_back();
        received.push_back("delete");
    }
    const std::string& getContentText() override { return content; }
};

std::vector<std::string> deletions(int count)
{
    return std::vector<std::string>(static_cast<size_t>(count), "delete");
}

// Joins two expected logs; the left one is taken by value and extended, so the caller's list stays
// as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 667 × 375 point screen without insets, unless a test says otherwise.
class GXInputViewTest : public ::testing::Test
{
protected:
    void SetUp() override { StandInControl::setWindowSafeAreaInsets(0.0f, 0.0f, 0.0f, 0.0f); }
    void TearDown() override { StandInControl::setWindowSafeAreaInsets(0.0f, 0.0f, 0.0f, 0.0f); }

    ScopedMainScreen m_screen{667.0f, 375.0f, 2.0f};
};

TEST_F(GXInputViewTest, FieldSitsAtTheBottomClearOfTheSafeArea)
{
    const struct
    {
        Size screen;
        // The side insets are 44 in every row, but they count only along with a positive bottom
        // inset: then the margins grow from 20 to 44 (812 - 88 = 724 wide) and the field rises
        // from 340 to 306. At -5 the plain layout stays, 812 - 40 = 772 wide.
        float bottomInset;
        Rect field;
    } cases[] = {
        {Size(667.0f, 375.0f), 0.0f, Rect(20.0f, 340.0f, 627.0f, 35.0f)},
        {Size(812.0f, 375.0f), 21.0f, Rect(44.0f, 306.0f, 724.0f, 35.0f)},
        {Size(812.0f, 375.0f), -5.0f, Rect(20.0f, 340.0f, 772.0f, 35.0f)},
    };
    for (const auto& c : cases) {
        // Shadows the fixture's screen for one row.
        ScopedMainScreen screen(c.screen.width, c.screen.height, 3.0f);
        StandInControl::setWindowSafeAreaInsets(0.0f, 44.0f, c.bottomInset, 44.0f);
        const GXInputView view(Rect(0.0f, 0.0f, c.screen.width, c.screen.height));
        const Rect& field = view.getTextField().frame;
        EXPECT_TRUE(field.equals(c.field)) << c.screen.width << " wide, inset " << c.bottomInset << ": ("
                                           << field.origin.x << ", " << field.origin.y << ", " << field.size.width
                                           << ", " << field.size.height << ")";
    }

    const GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
    const GXTextField& field = view.getTextField();
    EXPECT_EQ(field.placeholder, "请输入...");
    EXPECT_EQ(field.fontSize, 14.0f);
    EXPECT_EQ(field.borderStyle, GXTextField::kBorderStyleRoundedRect);
    EXPECT_EQ(field.clearButtonMode, GXTextField::kClearButtonAlways);
    EXPECT_EQ(field.returnKeyType, GXTextField::kReturnKeyDone);
    EXPECT_EQ(view.getBackgroundColor(), Color4F(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_TRUE(view.canBecomeFirstResponder());
    EXPECT_FALSE(view.isShown());
}

TEST_F(GXInputViewTest, ReturnReplacesTheEngineTextOnlyWhenChanged)
{
    const struct
    {
        const char* what;
        std::string engineText;
        std::string typed;
        // The old text is deleted one step per UTF-16 unit, then the new text arrives as a single
        // insertion. "abc" to "abd" therefore takes three deletions and "insert abd", not an edit
        // of the last letter. An empty new text sends no insertion.
        std::vector<std::string> received;
    } cases[] = {
        {"unchanged", "abc", "abc", {}},
        {"one letter changed", "abc", "abd", deletions(3) + std::vector<std::string>{"insert abd"}},
        {"emptied", "abc", "", deletions(3)},
        {"typed into an empty field", "", "héllo", {"insert héllo"}},
        // U+1F600 is two UTF-16 units: one deletion too many, which finds nothing.
        {"character outside the basic plane", "a\xF0\x9F\x98\x80", "b",
         deletions(3) + std::vector<std::string>{"insert b"}},
    };
    for (const auto& c : cases) {
        EngineField engine(c.engineText);
        GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
        // The overlay takes its old text from the attached engine field at this moment; later
        // comparison is against this copy.
        view.showInView(nullptr);
        ASSERT_TRUE(StandInControl::isTextInputShown()) << c.what;
        EXPECT_EQ(view.getOldText(), c.engineText) << c.what;
        EXPECT_EQ(StandInControl::getTextInputFieldText(), c.engineText) << c.what;
        EXPECT_TRUE(view.getTextField().isFirstResponder) << c.what;

        ASSERT_TRUE(StandInControl::setTextInputFieldText(c.typed)) << c.what;
        EXPECT_TRUE(StandInControl::pressTextInputReturn()) << c.what;
        EXPECT_EQ(engine.received, c.received) << c.what;
        // Holds for the surplus deletion as well: "a" plus U+1F600 is two characters but three
        // units, and the third deletion meets an empty field.
        EXPECT_EQ(engine.content, c.typed) << c.what;
        EXPECT_FALSE(view.isShown()) << c.what;
        EXPECT_FALSE(view.getTextField().isFirstResponder) << c.what;
        EXPECT_FALSE(StandInControl::isTextInputShown()) << c.what;
    }
}

TEST_F(GXInputViewTest, EveryOtherWayOutSendsNoText)
{
    const struct
    {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing.
        bool (*act)();
        std::vector<std::string> received;
        std::string engineTextAfter;
    } cases[] = {
        {"clear button", [] { return StandInControl::pressTextInputClear(); }, deletions(3), ""},
        {"touch on the dimmed area", [] { return StandInControl::touchTextInputOverlay(300.0f, 100.0f); }, {}, "abc"},
    };
    for (const auto& c : cases) {
        EngineField engine("abc");
        GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
        view.showInView(nullptr);
        // Differs from the engine's text on purpose, so that any leak of unconfirmed text would
        // show up in the log.
        ASSERT_TRUE(StandInControl::setTextInputFieldText("typed but not confirmed"));
        EXPECT_TRUE(c.act()) << c.what;
        EXPECT_EQ(engine.received, c.received) << c.what;
        EXPECT_EQ(engine.content, c.engineTextAfter) << c.what;
        EXPECT_FALSE(view.isShown()) << c.what;
        EXPECT_FALSE(view.getTextField().isFirstResponder) << c.what;
    }

    // A touch on the field itself belongs to the field.
    EngineField engine("abc");
    GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
    view.showInView(nullptr);
    // The point (100, 350) lies inside the field's rectangle, x 20 to 647 and y 340 to 375, so the
    // overlay declines the touch and stays open.
    EXPECT_FALSE(StandInControl::touchTextInputOverlay(100.0f, 350.0f));
    EXPECT_TRUE(view.isShown());
    // The platform view closing the keyboard sends nothing either.
    view.hideKeyboard();
    EXPECT_FALSE(view.isShown());
    EXPECT_TRUE(engine.received.empty());
}

TEST_F(GXInputViewTest, WithoutAnEngineFieldNothingIsSent)
{
    // Guards the premise: a field still attached from another test would supply old text and
    // receive the edits.
    ASSERT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
    view.showInView(nullptr);
    EXPECT_EQ(view.getOldText(), "");
    ASSERT_TRUE(StandInControl::setTextInputFieldText("abc"));
    EXPECT_TRUE(StandInControl::pressTextInputReturn());
    EXPECT_FALSE(view.isShown());

    // With no overlay shown the driver has nothing to act on.
    EXPECT_FALSE(StandInControl::setTextInputFieldText("x"));
    EXPECT_FALSE(StandInControl::pressTextInputReturn());
    EXPECT_FALSE(StandInControl::pressTextInputClear());
    EXPECT_FALSE(StandInControl::touchTextInputOverlay(1.0f, 1.0f));
    EXPECT_EQ(StandInControl::getTextInputFieldText(), "");

    // Text that is not UTF-8 never reaches the field.
    view.showInView(nullptr);
    // The byte FF never occurs in UTF-8. The whole string is refused, valid "ab" included, and the
    // field is empty because showing the overlay again did not bring back the earlier "abc".
    EXPECT_FALSE(StandInControl::setTextInputFieldText("ab\xFF"));
    EXPECT_EQ(StandInControl::getTextInputFieldText(), "");
}

TEST_F(GXInputViewTest, KeyboardPushesTheFieldClearAndLetsItBack)
{
    // The field's bottom edge is at 375 points in the window.
    const struct
    {
        const char* what;
        // Posted one after another. The shift is the overlap plus 10 points of clearance: 375 -
        // 325 = 50 gives -60. Without overlap there is no clearance either, so a top at exactly
        // 375 gives 0.
        std::vector<float> keyboardTops;
        float translation;
    } cases[] = {
        {"top 50 points above the field's bottom", {325.0f}, -60.0f},
        {"top below the field", {380.0f}, 0.0f},
        {"top exactly at the field's bottom", {375.0f}, 0.0f},
        {"a taller keyboard while the field is up", {325.0f, 275.0f}, -110.0f},
        {"a shorter keyboard after a taller one", {275.0f, 325.0f}, -60.0f},
    };
    for (const auto& c : cases) {
        EngineField engine("abc");
        GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
        view.showInView(nullptr);
        for (float top : c.keyboardTops)
            StandInControl::postKeyboardWillShow(Rect(0.0f, top, 667.0f, 375.0f - top), 0.25);
        // The overlap is measured from the field's resting place, not from where an earlier
        // keyboard pushed it. That way 325 then 275 ends at -(100 + 10) = -110, and the reverse
        // order comes back down to -60.
        EXPECT_EQ(view.getTextField().translation, Vec2(0.0f, c.translation)) << c.what;
        // The frame the driver reports includes the shift, for example 340 - 60 = 280.
        EXPECT_EQ(StandInControl::getTextInputFieldFrame().origin.y, 340.0f + c.translation) << c.what;

        StandInControl::postKeyboardWillHide(0.3);
        EXPECT_EQ(view.getTextField().translation, Vec2(0.0f, 0.0f)) << c.what;
        // The field returns at the pace the hide notice gives, not at the 0.25 of the show notice.
        EXPECT_EQ(view.getLastAnimationDuration(), 0.3) << c.what;
    }

    // Only an overlay being edited moves.
    GXInputView idle(Rect(0.0f, 0.0f, 667.0f, 375.0f));
    // This keyboard would overlap the resting field by 175 points, so a zero shift can only come
    // from the overlay not being shown.
    StandInControl::postKeyboardWillShow(Rect(0.0f, 200.0f, 667.0f, 175.0f), 0.25);
    EXPECT_EQ(idle.getTextField().translation, Vec2(0.0f, 0.0f));
}

TEST_F(GXInputViewTest, HostViewPositionCountsInTheWindow)
{
    test::HeldGLView held;
    GXEAGLView* host = held.platform();
    ASSERT_NE(host, nullptr);
    // The host moved up by 100 points: the field's bottom is at 275 in the window.
    Rect frame = host->getFrame();
    frame.origin.y = -100.0f;
    host->setFrame(frame);

    EngineField engine("abc");
    GXInputView view(Rect(0.0f, 0.0f, 667.0f, 375.0f));
    view.showInView(host);
    EXPECT_EQ(view.getSuperview(), host);
    // A top at 300 lies below the field's bottom at 275, so nothing moves. Ignoring the host's
    // offset would see 75 points of overlap here.
    StandInControl::postKeyboardWillShow(Rect(0.0f, 300.0f, 667.0f, 75.0f), 0.25);
    EXPECT_EQ(view.getTextField().translation, Vec2(0.0f, 0.0f));
    StandInControl::postKeyboardWillShow(Rect(0.0f, 250.0f, 667.0f, 125.0f), 0.25);
    // 275 - 250 = 25 points of overlap plus the 10 of clearance.
    EXPECT_EQ(view.getTextField().translation, Vec2(0.0f, -35.0f));
    view.hideKeyboard();
    EXPECT_EQ(view.getSuperview(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(GXInputViewTest, DestroyedOverlaysStopHearingTheKeyboard)
{
    auto view = std::make_unique<GXInputView>(Rect(0.0f, 0.0f, 667.0f, 375.0f));
    // Counted after construction, so the number includes this overlay although it has not been
    // shown yet.
    const size_t live = GXInputView::getLiveViews().size();
    view->showInView(nullptr);
    // Destroyed while still shown, without hideKeyboard(); the destructor has to close the text
    // input and leave the list of live views.
    view.reset();
    EXPECT_EQ(GXInputView::getLiveViews().size(), live - 1);
    EXPECT_FALSE(StandInControl::isTextInputShown());
    // No check follows: the notice only has to pass without reaching the destroyed overlay.
    StandInControl::postKeyboardWillShow(Rect(0.0f, 100.0f, 667.0f, 275.0f), 0.25);
}

} // namespace
} // namespace gx
