// Labels drawn off-screen and read back: text inside its box, outline rings, shadow offsets, underlines, tints and
// system-font sprites.

#include "gx/scene/label.h"

#include "gx/renderer/renderer.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/director_test_access.h"
#include "tests/support/gl_call_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace gx {
namespace {

// Draws labels into a 96 × 64 frame off-screen and judges them by the pixels read back. The
// fixture puts a label into a new scene, runs it, draws one frame and returns its bytes, four to a
// pixel. A colour test then reduces the frame to the box around the accepted pixels, which is
// compared with the label's bounding box or with another colour's box. Other tests count draw
// calls, or read the director's dirty-draw count around a visit. A label that is drawn twice must
// be retained and taken off its parent in between.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

using Box = std::array<int, 4>;

// A box around no pixel comes back with its left side beyond its right one. A single pixel gives
// equal sides and so is not empty.
bool isEmpty(const Box& box)
{
    return box[0] > box[2];
}

class LabelDrawing : public test::LabelFixture
{
protected:
    /** Draws the label centred on the screen and reads the frame. */
    std::vector<unsigned char> draw(Label* label)
    {
        // The label must have no parent when it gets here, since it is added to a new scene on
        // each call.
        Scene* scene = Scene::create();
        label->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
        scene->addChild(label);
        m_screen.screen.run(scene);
        m_screen.screen.drawFrame();
        return test::readFrame(kWidth, kHeight);
    }

    static Box boxOf(const std::vector<unsigned char>& frame, bool (*accept)(int r, int g, int b))
    {
        // The shared helper hands over four channels; the adapter drops alpha. Because accept is a
        // plain function pointer, callers can pass only functions and lambdas without captures.
        return test::boxOf(frame, kWidth, kHeight,
                           [accept](int r, int g, int b, int /*a*/) { return accept(r, g, b); });
    }

    // One channel above half is enough, so this also takes in coloured text and the brighter part
    // of smoothed edges.
    static bool lit(int r, int g, int b) { return r > 128 || g > 128 || b > 128; }
    static bool white(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
    // Red and blue both need the other two channels low, so white text is never counted as outline
    // or shadow.
    static bool red(int r, int g, int b) { return r > 150 && g < 90 && b < 90; }
    static bool blue(int r, int g, int b) { return b > 150 && r < 90 && g < 90; }
};

TEST_F(LabelDrawing, TextLiesInsideItsContentBox)
{
    Label* label = Label::createWithTTF("Hi", test::kDejaVuSans, 24);
    ASSERT_NE(nullptr, label);
    const auto frame = draw(label);
    const Box text = boxOf(frame, lit);
    ASSERT_FALSE(isEmpty(text)) << "nothing drawn";
    const Rect bounds = label->getBoundingBox();
    // One pixel of slack on each side allows for fractional box sides, which the casts cut off,
    // and for smoothed glyph edges.
    EXPECT_GE(text[0], static_cast<int>(bounds.getMinX()) - 1);
    EXPECT_GE(text[1], static_cast<int>(bounds.getMinY()) - 1);
    EXPECT_LE(text[2], static_cast<int>(bounds.getMaxX()) + 1);
    EXPECT_LE(text[3], static_cast<int>(bounds.getMaxY()) + 1);
    // "H" is wider than a stroke and taller than half the box.
    EXPECT_GT(text[2] - text[0], 10);
    EXPECT_GT(text[3] - text[1], static_cast<int>(bounds.size.height / 2));
}

TEST_F(LabelDrawing, TintReachesTheGlyphs)
{
    Label* label = Label::createWithTTF("H", test::kDejaVuSans, 32);
    ASSERT_NE(nullptr, label);
    label->setTextColor(Color4B(0, 255, 0, 255));
    // Text colour and tint multiply channel by channel: (0, 255, 0) times (0, 0, 255) is black,
    // which does not show on the black frame.
    label->setColor(Color3B(0, 0, 255));
    const auto frame = draw(label);
    EXPECT_TRUE(isEmpty(boxOf(frame, lit))) << "green text under a blue tint leaves nothing";

    // White multiplies by one, so the text colour comes through unchanged. The label is still in
    // the running scene, and another frame is all it needs.
    label->setColor(Color3B::WHITE);
    m_screen.screen.drawFrame();
    const auto green = test::readFrame(kWidth, kHeight);
    EXPECT_FALSE(isEmpty(boxOf(green, [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; })));
}

TEST_F(LabelDrawing, OutlineFormsARingAroundTheText)
{
    Label* label = Label::createWithTTF("H", test::kDejaVuSans, 32);
    ASSERT_NE(nullptr, label);
    label->enableOutline(Color4B::RED, 2);
    const auto frame = draw(label);
    const Box text = boxOf(frame, white);
    const Box ring = boxOf(frame, red);
    ASSERT_FALSE(isEmpty(text));
    ASSERT_FALSE(isEmpty(ring));
    // The outline reaches past the glyph on every side.
    EXPECT_LT(ring[0], text[0]);
    EXPECT_LT(ring[1], text[1]);
    EXPECT_GT(ring[2], text[2]);
    EXPECT_GT(ring[3], text[3]);
    // Across the middle row the first coloured pixel from the left is outline, not glyph.
    const int row = (text[1] + text[3]) / 2;
    for (int x = 0; x < kWidth; ++x) {
        // Pixels lie row by row, four bytes each, so a pixel starts at (row * width + x) * 4.
        const unsigned char* p = &frame[(static_cast<size_t>(row) * kWidth + static_cast<size_t>(x)) * 4];
        if (p[0] > 60 || p[1] > 60) {
            // A white glyph pixel has equal red and green and would fail here; outline red has far
            // more red than green. Only the first lit pixel is judged, hence the break.
            EXPECT_TRUE(p[0] > 2 * p[1]) << "first lit pixel at x " << x << " is not outline";
            break;
        }
    }
}

TEST_F(LabelDrawing, ShadowIsDrawnAtItsOffset)
{
    Label* label = Label::createWithTTF("H", test::kDejaVuSans, 32);
    ASSERT_NE(nullptr, label);
    label->enableShadow(Color4B(0, 0, 255, 255), Size(4.0f, -4.0f));
    const auto frame = draw(label);
    const Box text = boxOf(frame, white);
    const Box shadow = boxOf(frame, blue);
    ASSERT_FALSE(isEmpty(text));
    ASSERT_FALSE(isEmpty(shadow));
    // Rows count upwards from the bottom of the frame, so an offset of (4, -4) moves the shadow's
    // right edge 4 columns out and its bottom edge 4 rows down.
    EXPECT_NEAR(text[2] + 4, shadow[2], 1) << "right edge";
    EXPECT_NEAR(text[1] - 4, shadow[1], 1) << "bottom edge";
    EXPECT_GT(shadow[0], text[0]) << "the text covers the shadow's left edge";
}

TEST_F(LabelDrawing, UnderlineAndStrikethroughLines)
{
    // Counts lit pixels of a row across the label's box.
    auto litInRow = [](const std::vector<unsigned char>& frame, int row) {
        int count = 0;
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = &frame[(static_cast<size_t>(row) * kWidth + static_cast<size_t>(x)) * 4];
            // The text is white, so the red channel alone tells whether a pixel is lit.
            count += p[0] > 128 ? 1 : 0;
        }
        return count;
    };
    Label* label = Label::createWithTTF("HH", test::kDejaVuSans, 24);
    ASSERT_NE(nullptr, label);
    // Taking the label off its scene drops the scene's reference; this one keeps it alive between
    // the three draws, until the release at the end.
    label->retain();
    const auto plain = draw(label);
    // These bounds serve for the later frames too, because draw() puts the label at the same
    // position each time.
    const Rect bounds = label->getBoundingBox();
    const int bottom = static_cast<int>(bounds.getMinY());
    EXPECT_LT(litInRow(plain, bottom), 3) << "nothing sits on the descender line";

    label->enableUnderline();
    label->removeFromParent();
    const auto underlined = draw(label);

    // The same row had fewer than 3 lit pixels without the line, so 80 % of the width cannot come
    // from the letters.
    EXPECT_GT(litInRow(underlined, bottom), static_cast<int>(bounds.size.width * 0.8f));

    // The underline is still on at this point. The bottom row is dark again afterwards, so the new
    // line takes the place of the old one.
    label->enableStrikethrough();
    label->removeFromParent();
    const auto struck = draw(label);
    // Half a line above the baseline position; the line may land on either row around it.
    const int middle = static_cast<int>(bounds.getMinY() + bounds.size.height / 2.0f);
    EXPECT_GT(std::max(litInRow(struck, middle - 1), litInRow(struck, middle)),
              static_cast<int>(bounds.size.width * 0.8f));
    EXPECT_LT(litInRow(struck, bottom), 3) << "struck through, not underlined";
    label->release();
}

TEST_F(LabelDrawing, AtlasLabelsDrawTheirQuadsWithAndWithoutShadow)
{
    // The fixed atlas's page is alpha only: its letters draw black over the grey layer.
    auto black = [](const std::vector<unsigned char>& frame, int x, int y) {
        // The limit of 20 lies far below the layer's grey of 128, so only pixels well covered by a
        // letter or its shadow pass.
        const unsigned char* p = &frame[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return p[0] < 20 && p[1] < 20 && p[2] < 20;
    };
    test::OpenLabel* label = test::OpenLabel::createFixed();
    label->setString("ab");
    label->setAnchorPoint(Vec2::ZERO);
    // The label moves from scene to scene in the loop and needs a reference of its own in between.
    label->retain();
    // The plain case has to come first, since nothing in the loop turns the shadow off again.
    for (const bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "shadow" : "no shadow");
        if (shadow)
            label->enableShadow(Color4B::BLACK, Size(4.0f, -4.0f));
        Scene* scene = Scene::create();
        // Black letters would not show on a black frame. The layer is added before the label so
        // that it lies beneath it.
        scene->addChild(LayerColor::create(Color4B(128, 128, 128, 255), kWidth, kHeight));
        label->removeFromParent();
        label->setPosition(Vec2(10.0f, 10.0f));
        scene->addChild(label);
        m_screen.screen.run(scene);
        m_screen.screen.drawFrame();
        const auto frame = test::readFrame(kWidth, kHeight);
        // Two letters of 10 × 20 at (10, 10) fill columns and rows 10 to 29, so (11, 11) and (28,
        // 28) are inside, while (8, 20) and (20, 32) are outside. The shadow fills columns 14 to
        // 33 and rows 6 to 25: (32, 8) belongs to it alone, and (36, 20) lies beyond both.
        EXPECT_TRUE(black(frame, 11, 11));
        EXPECT_TRUE(black(frame, 28, 28));
        EXPECT_FALSE(black(frame, 8, 20));
        EXPECT_FALSE(black(frame, 20, 32));
        EXPECT_EQ(shadow, black(frame, 32, 8)) << "the shadow lies 4 right and 4 down";
        EXPECT_FALSE(black(frame, 36, 20));
    }
    label->release();
}

TEST_F(LabelDrawing, EachEffectPassIsOneDrawOfThePage)
{
    struct Case
    {
        const char* what;
        bool outline;
        bool shadow;
        // One draw for the text and one more for each effect, so both effects together make 3.
        size_t draws;
    };
    const Case cases[] = {
        {"text", false, false, 1},
        {"shadow, then text", false, true, 2},
        {"outline, then text", true, false, 2},
        {"shadow, outline, then text", true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Label* label = Label::createWithTTF("Hi", test::kDejaVuSans, 24);
        ASSERT_NE(nullptr, label);
        if (c.outline)
            label->enableOutline(Color4B::RED, 1);
        if (c.shadow)
            label->enableShadow();
        // The first frame is drawn before the recorder exists; the count covers a frame of a label
        // already laid out.
        draw(label);
        test::GLCallRecorder recorder;
        m_screen.screen.drawFrame();
        EXPECT_EQ(c.draws, recorder.count("glDrawElements"));
    }
}

TEST_F(LabelDrawing, ChangesMarkTheFrameAndAStillLabelDoesNot)
{
    Director* director = Director::getInstance();
    Label* label = Label::createWithTTF("Hi", test::kDejaVuSans, 20);
    ASSERT_NE(nullptr, label);
    draw(label);
    // A second frame settles what the first one left pending, so that the measurements start from
    // a still label.
    m_screen.screen.drawFrame();
    // Returns by how much one visit of the label's scene raises the director's dirty-draw count.
    auto marksOfAFrame = [&]() {
        const int32_t before = detail::DirectorTestAccess::dirtyDrawCount(director);
        // Visits the scene without marking it first, as a frame nothing else touched.
        label->getParent()->visit(director->getRenderer(), Mat4::IDENTITY, 0);
        // No render follows this visit, so the renderer is cleaned by hand before the next one.
        director->getRenderer()->clean();
        return detail::DirectorTestAccess::dirtyDrawCount(director) - before;
    };
    EXPECT_EQ(0, marksOfAFrame()) << "nothing changed";
    label->setString("Ho");
    EXPECT_GT(marksOfAFrame(), 0) << "new text";
    // The visit before this has taken up the change, so a second one finds nothing to mark.
    EXPECT_EQ(0, marksOfAFrame());
    label->setTextColor(Color4B::RED);
    label->enableShadow();
    EXPECT_GT(marksOfAFrame(), 0) << "a new shadow";
    EXPECT_EQ(0, marksOfAFrame());
}

TEST_F(LabelDrawing, SystemFontTextIsASprite)
{
    test::OpenLabel* label = test::OpenLabel::create();
    label->setSystemFontName("DejaVu Sans");
    label->setSystemFontSize(20);
    label->setString("Hi");
    const auto frame = draw(label);
    // The sprite is there because drawing the frame brought the label's content up to date.
    ASSERT_NE(nullptr, label->textSprite());
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, label->getLabelType());
    EXPECT_FLOAT_EQ(0.0f, label->getLineHeight()) << "no line height while a text sprite shows";
    const Box text = boxOf(frame, lit);
    ASSERT_FALSE(isEmpty(text));
    const Rect bounds = label->getBoundingBox();
    EXPECT_GE(text[0], static_cast<int>(bounds.getMinX()) - 1);
    EXPECT_LE(text[2], static_cast<int>(bounds.getMaxX()) + 1);
    EXPECT_GE(text[1], static_cast<int>(bounds.getMinY()) - 1);
    EXPECT_LE(text[3], static_cast<int>(bounds.getMaxY()) + 1);
    EXPECT_EQ(1, label->getStringNumLines());
    label->setString("Hi\nthere\n");
    EXPECT_EQ(2, label->getStringNumLines()) << "a final line feed opens no line";
}

} // namespace
} // namespace gx
