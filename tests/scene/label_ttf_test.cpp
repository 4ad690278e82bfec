// LabelTTF: every call reaches the render label, and the wrapper takes the render label's size when it changed.
#include "gx/scene/label_ttf.h"

#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/director_test_access.h"

#include <functional>
#include <string>

namespace gx {
namespace {

/** A LabelTTF that shows its render label and content-dirty flag. */
class OpenLabelTTF : public LabelTTF
{
public:
    static OpenLabelTTF* create()
    {
        auto* label = new OpenLabelTTF();
        label->autorelease();
        return label;
    }
    Label* renderLabel() const { return m_renderLabel; }
    bool contentDirty() const { return m_contentDirty; }
    void clearDirty() { m_contentDirty = false; }
};

class LabelTTFTest : public test::LabelFixture
{
};

TEST_F(LabelTTFTest, CallsReachTheRenderLabel)
{
    struct Case
    {
        const char* what;
        std::function<void(LabelTTF*)> call;
        std::function<bool(const Label*)> reached;
        bool dirties;
    };
    const Case cases[] = {
        {"setString", [](LabelTTF* l) { l->setString("abc"); },
         [](const Label* r) { return r->getString() == "abc"; }, true},
        {"setFontName", [](LabelTTF* l) { l->setFontName("Serif"); },
         [](const Label* r) { return r->getSystemFontName() == "Serif"; }, true},
        {"setFontSize", [](LabelTTF* l) { l->setFontSize(31.0f); },
         [](const Label* r) { return r->getSystemFontSize() == 31.0f; }, true},
        {"setDimensions", [](LabelTTF* l) { l->setDimensions(Size(40, 20)); },
         [](const Label* r) { return r->getDimensions().equals(Size(40, 20)); }, true},
        {"setHorizontalAlignment keeps the vertical one",
         [](LabelTTF* l) {
             l->setVerticalAlignment(TextVAlignment::BOTTOM);
             l->setHorizontalAlignment(TextHAlignment::RIGHT);
         },
         [](const Label* r) {
             return r->getHorizontalAlignment() == TextHAlignment::RIGHT &&
                    r->getVerticalAlignment() == TextVAlignment::BOTTOM;
         },
         true},
        {"enableShadow: black, opacity and blur truncated",
         [](LabelTTF* l) { l->enableShadow(Size(3, -3), 0.5f, 2.7f); },
         [](const Label* r) {
             return r->isShadowEnabled() && r->getShadowOffset().equals(Size(3, -3)) &&
                    r->getShadowColor().a == 127.0f / 255.0f && r->getShadowColor().r == 0.0f;
         },
         true},
        {"enableStroke: opaque, size truncated", [](LabelTTF* l) { l->enableStroke(Color3B::RED, 2.9f); },
         [](const Label* r) {
             return r->getLabelEffectType() == LabelEffect::OUTLINE && r->getOutlineSize() == 2.0f &&
                    r->getEffectColor() == Color4F(1, 0, 0, 1);
         },
         true},
        {"disableShadow removes every effect",
         [](LabelTTF* l) {
             l->enableStroke(Color3B::RED, 2.0f);
             l->enableShadow(Size(2, -2), 1.0f, 0.0f);
             l->disableShadow();
         },
         [](const Label* r) { return !r->isShadowEnabled() && r->getLabelEffectType() == LabelEffect::NORMAL; },
         true},
        {"disableStroke removes every effect",
         [](LabelTTF* l) {
             l->enableShadow(Size(2, -2), 1.0f, 0.0f);
             l->disableStroke();
         },
         [](const Label* r) { return !r->isShadowEnabled(); }, true},
        {"setFontFillColor: opaque, content size unchanged",
         [](LabelTTF* l) { l->setFontFillColor(Color3B::GREEN); },
         [](const Label* r) { return r->getTextColor() == Color4B(0, 255, 0, 255); }, false},
        {"setFlippedX", [](LabelTTF* l) { l->setFlippedX(true); },
         [](const Label* r) { return r->getScaleX() == -1.0f && r->getScaleY() == 1.0f; }, false},
        {"setFlippedY then back", [](LabelTTF* l) { l->setFlippedY(true); l->setFlippedY(false); },
         [](const Label* r) { return r->getScaleY() == 1.0f; }, false},
        {"setBlendFunc", [](LabelTTF* l) { l->setBlendFunc(BlendFunc::ADDITIVE); },
         [](const Label* r) { return r->getBlendFunc() == BlendFunc::ADDITIVE; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenLabelTTF* label = OpenLabelTTF::create();
        label->clearDirty();
        c.call(label);
        EXPECT_TRUE(c.reached(label->renderLabel()));
        EXPECT_EQ(c.dirties, label->contentDirty());
    }
}

TEST_F(LabelTTFTest, ShapeOfTheWrapper)
{
    LabelTTF* label =
        LabelTTF::create("Hi", "Sans", 18.0f, Size(60, 30), TextHAlignment::RIGHT, TextVAlignment::CENTER);
    ASSERT_NE(nullptr, label);
    ASSERT_EQ(1u, label->getChildrenCount());
    auto* render = dynamic_cast<Label*>(label->getChildren().at(0));
    ASSERT_NE(nullptr, render);
    EXPECT_EQ(Vec2(0.5f, 0.5f), label->getAnchorPoint());
    EXPECT_EQ(Vec2::ZERO, render->getAnchorPoint());
    EXPECT_TRUE(label->isCascadeColorEnabled());
    EXPECT_TRUE(label->isCascadeOpacityEnabled());
    EXPECT_EQ("Hi", label->getString());
    EXPECT_EQ("Sans", label->getFontName());
    EXPECT_EQ(18.0f, label->getFontSize());
    EXPECT_EQ(TextHAlignment::RIGHT, label->getHorizontalAlignment());
    EXPECT_EQ(TextVAlignment::CENTER, label->getVerticalAlignment());
    EXPECT_TRUE(test::sameSize(Size(60, 30), label->getContentSize()));
    EXPECT_TRUE(test::sameSize(render->getContentSize(), label->getBoundingBox().size));
    EXPECT_EQ("<LabelTTF | FontName = Sans, FontSize = 18.000000, Label = 'Hi'>", label->getDescription());

    FontDefinition definition;
    definition.fontName = "Serif";
    definition.fontSize = 12.0f;
    LabelTTF* defined = LabelTTF::createWithFontDefinition("x", definition);
    ASSERT_NE(nullptr, defined);
    EXPECT_EQ("Serif", defined->getTextDefinition().fontName);
    EXPECT_EQ(12.0f, defined->getTextDefinition().fontSize);
    EXPECT_EQ("x", defined->getString());

    // The colour and opacity reach the render label.
    label->setColor(Color3B(0, 0, 255));
    label->setOpacity(100);
    EXPECT_EQ(Color3B(0, 0, 255), render->getDisplayedColor());
    EXPECT_EQ(100, render->getDisplayedOpacity());
}

TEST_F(LabelTTFTest, VisitTakesTheNewSizeAndMarksTheFrame)
{
    OpenLabelTTF* label = OpenLabelTTF::create();
    label->initWithString("Hi", "Sans", 18.0f, Size(40, 20));
    Scene* scene = Scene::create();
    scene->addChild(label);
    m_screen.screen.run(scene);
    EXPECT_FALSE(label->contentDirty());

    label->setDimensions(Size(70, 25));
    EXPECT_TRUE(label->contentDirty());
    const int32_t before = detail::DirectorTestAccess::dirtyDrawCount(Director::getInstance());
    label->visit();
    EXPECT_FALSE(label->contentDirty());
    EXPECT_GT(detail::DirectorTestAccess::dirtyDrawCount(Director::getInstance()), before);
    EXPECT_TRUE(test::sameSize(Size(70, 25), label->Node::getContentSize()));
}

} // namespace
} // namespace gx
