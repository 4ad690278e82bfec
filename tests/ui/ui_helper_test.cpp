// Widget helpers: pre-order searches through widget children only, UTF-8 cutting by code point, cap-inset
// clamping and a node's box in the GL view's frame pixels under a design scale.
#include "gx/ui/ui_helper.h"

#include "gx/platform/gl_view.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/ui/widget.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/geometry_checks.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::ui {
namespace {

using test::sameRect;

// The Director exists before each test body runs. Nodes from create() are held by the autorelease
// pool and by their parent, so clearing the pool afterwards lets whole trees go without any
// release call in the tests.
class UiHelperTest : public ::testing::Test
{
protected:
    void SetUp() override { Director::getInstance(); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// The pointer handed back is not retained: the parent's reference keeps the widget alive, so it is
// valid only as long as the parent is.
Widget* widgetUnder(Node* parent, int tag, const std::string& name, int actionTag)
{
    Widget* widget = Widget::create();
    widget->setTag(tag);
    widget->setName(name);
    widget->setActionTag(actionTag);
    parent->addChild(widget);
    return widget;
}

TEST_F(UiHelperTest, SearchesArePreOrderThroughWidgetChildrenOnly)
{
    // root(1) > [plain node > hidden(5)], first(2) > [deep(5, "x")], second(5, "x")
    Widget* root = Widget::create();
    root->setTag(1);
    root->setName("root");
    Node* plain = Node::create();
    // Three widgets share tag 5, name "x" and action tag 9, so only the visiting order decides
    // which one is found. The plain node is root's first child, so a search that entered it would
    // return the hidden widget before deep.
    root->addChild(plain);
    widgetUnder(plain, 5, "x", 9);
    Widget* first = widgetUnder(root, 2, "", 7);
    Widget* deep = widgetUnder(first, 5, "x", 9);
    Widget* second = widgetUnder(root, 5, "x", 9);

    EXPECT_EQ(root, Helper::seekWidgetByTag(root, 1));
    EXPECT_EQ(deep, Helper::seekWidgetByTag(root, 5)) << "depth first, and not below the plain node";
    EXPECT_EQ(deep, Helper::seekWidgetByName(root, "x"));
    EXPECT_EQ(first, Helper::seekWidgetByName(root, "")) << "the empty name matches the empty name";
    EXPECT_EQ(nullptr, Helper::seekWidgetByName(root, "X"));
    EXPECT_EQ(deep, Helper::seekActionWidgetByActionTag(root, 9));
    // The widget a search starts from is itself compared, before its children.
    EXPECT_EQ(second, Helper::seekWidgetByTag(second, 5));
    EXPECT_EQ(nullptr, Helper::seekWidgetByTag(root, 42));
    EXPECT_EQ(nullptr, Helper::seekWidgetByTag(nullptr, 1));
    EXPECT_EQ(nullptr, Helper::seekWidgetByName(nullptr, ""));
}

TEST_F(UiHelperTest, SubstringsCountCodePoints)
{
    struct Case
    {
        const char* text;
        size_t start;
        size_t length;
        const char* expected;
    };
    // Start 3 is the end of "abc" and start 4 lies past it; both give the empty text, and a length
    // of 100 is cut to what is left. The accented letter takes two bytes, so three code points
    // from 1 come out as four bytes.
    const Case cases[] = {
        {"abc", 0, 2, "ab"},
        {"abc", 1, 100, "bc"},
        {"abc", 3, 1, ""},
        {"abc", 4, 1, ""},
        {"abc", 1, 0, ""},
        {"h\xC3\xA9llo", 1, 3, "\xC3\xA9ll"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 1, 5, "\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"\xF0\x9F\x98\x80x", 0, 1, "\xF0\x9F\x98\x80"},
        {"", 0, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Helper::getSubStringOfUTF8String(c.text, c.start, c.length))
            << c.text << " from " << c.start;

    // Invalid UTF-8 (a lone continuation byte, a cut sequence) gives the empty text and says why.
    for (const char* bad : {"ab\x80", "\xE6\x97"}) {
        test::LogCapture log;
        // The first two code points of the first text are plain "ab", yet the result is empty: bad
        // bytes after the requested part refuse the whole text.
        EXPECT_EQ("", Helper::getSubStringOfUTF8String(bad, 0, 2));
        EXPECT_NE(std::string::npos, log.text().find("not valid UTF-8")) << log.text();
    }
}

TEST_F(UiHelperTest, CapInsetsShrinkToTheTexture)
{
    struct Case
    {
        Rect insets;
        Size texture;
        Rect expected;
    };
    // Each axis is judged alone by comparing sizes. A width of 30 on a texture 20 wide becomes 1,
    // while the height of 30 fits in 40 and stays. On 30 × 30 nothing changes although 10 + 30
    // passes the edge, as the origin is not added in. An axis of zero or negative texture size
    // gives 0 for both origin and size.
    const Case cases[] = {
        {{10, 10, 30, 30}, {20, 40}, {10, 10, 1, 30}},
        {{10, 10, 30, 30}, {40, 20}, {10, 10, 30, 1}},
        {{10, 10, 30, 30}, {30, 30}, {10, 10, 30, 30}},
        {{2, 3, 30, 30}, {0, 0}, {0, 0, 0, 0}},
        {{2, 3, 30, 30}, {-8, 50}, {0, 3, 0, 30}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameRect(c.expected, Helper::restrictCapInsetRect(c.insets, c.texture)))
            << c.texture.width << " x " << c.texture.height;
}

TEST_F(UiHelperTest, ScreenBoxIsInFramePixelsFromTheTopLeft)
{
    test::ScreenDirector screen(480, 320);
    GX_REQUIRE_GL(screen.isValid());
    // A design area of 240 × 160 on a 480 × 320 frame: two pixels a point.
    Director::getInstance()->getOpenGLView()->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);
    // The numbers below rest on this scale, so the test stops here if it differs. The holder's
    // offset counts: 4 + 6 = 10 and 8 + 12 = 20 in world points. The result is x = 20, y = 200 and
    // a size of 60 × 80, with y taken from the box's top edge because frame pixels count
    // downwards.
    ASSERT_FLOAT_EQ(2.0f, Director::getInstance()->getOpenGLView()->getScaleX());
    Node* holder = Node::create();
    holder->setPosition(Vec2(4, 8));
    Node* node = Node::create();
    node->setContentSize(Size(30, 40));
    node->setPosition(Vec2(6, 12));
    holder->addChild(node);
    // World box (10, 20)–(40, 60): x = 240 + (10 − 120) × 2, y = 160 − (60 − 80) × 2.
    EXPECT_TRUE(sameRect(Rect(20, 200, 60, 80), Helper::convertBoundingBoxToScreen(node)));
    EXPECT_TRUE(sameRect(Rect::ZERO, Helper::convertBoundingBoxToScreen(nullptr)));
}

} // namespace
} // namespace gx::ui
