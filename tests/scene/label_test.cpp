// Label fonts and configuration: creation with missing or unusable fonts, the automatic scale-down, effects and
// their stored values, the shrink search, font-atlas purges and fonts that lack glyphs.

#include "gx/scene/label.h"

#include "gx/platform/gl_view.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/label_letter.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using test::LabelFixture;
using test::OpenLabel;

/** Square glyphs half an em wide: at size S a letter is S / 2 pixels and advances S / 2; the space has no image. */
test::TestFont halfEmFont()
{
    // The space has zeros for its image but the same 32 as the letters at the end, so each
    // character of a text takes an equal step: nine of them at size 40 make 9 × 20 = 180.
    return test::squareFont({test::square('a', 32), test::square('b', 32), test::TestGlyph{' ', 0, 0, 0, 0, 32}});
}

class LabelFonts : public LabelFixture
{
protected:
    /** A TrueType label on the half-em font. */
    OpenLabel* halfEmLabel(float size, const std::string& text)
    {
        // The file is written again with the same content on each call, so a test can ask for
        // several labels.
        const std::string path = m_screen.write(halfEmFont(), "half.ttf");
        OpenLabel* label = OpenLabel::create();
        // An expectation and not an assertion: fatal googletest macros return without a value and
        // do not compile in a function that returns a pointer.
        EXPECT_TRUE(label->setTTFConfig(TTFConfig(path, size)));
        label->setString(text);
        return label;
    }

    /** The director's switch on and the GL view at half scale, as on a small screen with a large design. */
    void halveTheView()
    {
        Director* director = Director::getInstance();
        director->setFontAutoScaleDownEnabled(true);
        GLView* view = director->getOpenGLView();
        ASSERT_NE(nullptr, view);
        const Size frame = view->getFrameSize();
        // A design twice the frame in both directions gives the same ratio across and down, so
        // SHOW_ALL settles on a scale of 0.5.
        view->setDesignResolutionSize(frame.width * 2.0f, frame.height * 2.0f, ResolutionPolicy::SHOW_ALL);
        ASSERT_FLOAT_EQ(0.5f, view->getScaleX());
    }
};

TEST_F(LabelFonts, MissingAndUnusableFonts)
{
    test::LogCapture log;
    EXPECT_EQ(nullptr, Label::createWithTTF("x", "missing.ttf", 20));
    EXPECT_NE(std::string::npos, log.text().find("missing.ttf"));
    EXPECT_EQ(nullptr, Label::createWithTTF(TTFConfig("missing.ttf", 20), "x"));
    EXPECT_EQ(nullptr, Label::createWithBMFont("missing.fnt", "x"));
    EXPECT_EQ(nullptr, Label::createWithCharMap("missing.plist"));

    // A file that is no font: the text form still hands out an empty system-font label (scripts rely on it).
    m_screen.dir.write("bad.ttf", "this is not a font");
    // Two creation forms treat the same unusable file differently: this one returns a label
    // without text or atlas, the one that takes a TTFConfig returns null. A missing file gives
    // null in both.
    Label* kept = Label::createWithTTF("x", "bad.ttf", 20);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, kept->getLabelType());
    EXPECT_EQ("", kept->getString());
    EXPECT_EQ(nullptr, kept->getFontAtlas());
    EXPECT_EQ(nullptr, Label::createWithTTF(TTFConfig("bad.ttf", 20), "x"));

    Label* label = Label::createWithTTF("Hi", test::kDejaVuSans, 20);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(Label::LabelType::TRUE_TYPE, label->getLabelType());
    EXPECT_EQ("Hi", label->getString());
    // With no scale-down in force, the size reported is the size asked for.
    EXPECT_FLOAT_EQ(20.0f, label->getRenderingFontSize());
    EXPECT_GT(label->getContentSize().width, 0.0f);
    EXPECT_EQ("<Label | Tag = -1, Label = >Hi", label->getDescription());
}

TEST_F(LabelFonts, BitmapFontsAndCharacterMapsComeFromTheAtlasCache)
{
    m_screen.dir.write("font.png", test::bitmapFontImage());
    m_screen.dir.write("font.fnt", test::textFnt());
    // An image 160 wide holds ten cells of 16 in a single row, one for each digit from '0', whose
    // character code is the 48 in the .plist.
    m_screen.dir.write("digits.png", test::rgbaPng(160, 20, [](int, int) { return Color4B::WHITE; }));
    m_screen.dir.write("digits.plist", test::plist(test::plistKey("textureFilename", "string", "digits.png") +
                                                   test::plistKey("itemWidth", "integer", "16") +
                                                   test::plistKey("itemHeight", "integer", "20") +
                                                   test::plistKey("firstChar", "integer", "48")));

    Label* bitmap = Label::createWithBMFont("font.fnt", "AV");
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(Label::LabelType::BITMAP_FONT, bitmap->getLabelType());
    // Equal pointers show that the label uses the cached atlas for this file and a zero offset,
    // not one of its own.
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("font.fnt", Vec2::ZERO), bitmap->getFontAtlas());
    EXPECT_FLOAT_EQ(16.0f, bitmap->getBMFontSize()) << "the .fnt size";
    EXPECT_TRUE(test::sameSize(Size(15, 20), bitmap->getContentSize()));
    // Twice the .fnt size of 16 doubles the line height as well, from 20 to 40.
    bitmap->setBMFontSize(32.0f);
    // Advances scale from the .fnt size (18 + 16); the kerning of -2 is added as it stands.
    EXPECT_TRUE(test::sameSize(Size(32, 40), bitmap->getContentSize()));

    Label* plist = Label::createWithCharMap("digits.plist");
    ASSERT_NE(nullptr, plist);
    EXPECT_EQ(Label::LabelType::CHAR_MAP, plist->getLabelType());
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("digits.plist"), plist->getFontAtlas());
    plist->setString("0123");
    // Four digits of one cell each: 4 × 16 = 64.
    EXPECT_TRUE(test::sameSize(Size(64, 20), plist->getContentSize()));
    Label* file = Label::createWithCharMap("digits.png", 16, 20, '0');
    ASSERT_NE(nullptr, file);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("digits.png");
    Label* byTexture = Label::createWithCharMap(texture, 16, 20, '0');
    ASSERT_NE(nullptr, byTexture);
    // The label draws from the very texture it was given and not from a copy.
    EXPECT_EQ(texture, byTexture->getFontAtlas()->getTexture(0));

    // Unusable maps leave no label.
    EXPECT_EQ(nullptr, Label::createWithCharMap("digits.png", 0, 20, '0'));
    EXPECT_EQ(nullptr, Label::createWithCharMap(texture, 16, 0, '0'));
}

TEST_F(LabelFonts, AutoScaleDownHalvesLargeEvenSizesOnHalfScaleViews)
{
    // Comes before the first label, so that the switch and the view's scale are in place when the
    // font sizes are set.
    halveTheView();
    struct Case
    {
        float size;
        float factor;
    };
    // At 40 the glyphs are made at 20 and the node is scaled by 2. The odd 31 and the even but
    // smaller 30 are made at full size with a factor of 1.
    for (const Case c : {Case{40.0f, 2.0f}, Case{31.0f, 1.0f}, Case{30.0f, 1.0f}}) {
        SCOPED_TRACE(c.size);
        OpenLabel* label = halfEmLabel(c.size, "ab");
        EXPECT_FLOAT_EQ(c.factor, label->getAutoScaleDown());
        EXPECT_FLOAT_EQ(c.size / c.factor, label->getTTFConfig().fontSize);
        EXPECT_FLOAT_EQ(c.size, label->getTTFConfig().requestedFontSize);
        EXPECT_FLOAT_EQ(c.size, label->getRenderingFontSize());
        // getScale leaves the factor out and reports the caller's scale; the node below it holds
        // the scale used for drawing.
        EXPECT_FLOAT_EQ(1.0f, label->getScale());
        EXPECT_FLOAT_EQ(c.factor, label->Node::getScale());
        const Size size = label->getContentSize();
        // For "ab" at 40 the node stores two letters of 10 at size 20, a width of 20, and the
        // label reports it doubled, as 40.
        EXPECT_TRUE(test::sameSize(label->Node::getContentSize() * c.factor, size));
    }

    // Lengths given to a factor-2 label are stored halved and reported whole.
    OpenLabel* label = halfEmLabel(40.0f, "ab");
    label->setDimensions(200.0f, 100.0f);
    EXPECT_FLOAT_EQ(100.0f, label->storedLabelWidth());
    EXPECT_FLOAT_EQ(50.0f, label->storedLabelHeight());
    EXPECT_TRUE(test::sameSize(Size(200.0f, 100.0f), label->getDimensions()));
    EXPECT_FLOAT_EQ(200.0f, label->getWidth());
    label->enableShadow(Color4B::BLACK, Size(4.0f, -4.0f));
    EXPECT_TRUE(test::sameSize(Size(2.0f, -2.0f), label->storedShadowOffset()));
    EXPECT_TRUE(test::sameSize(Size(4.0f, -4.0f), label->getShadowOffset()));
    label->enableOutline(Color4B::RED, 3);
    // Outline sizes are halved and cut to whole numbers: 3 / 2 gives 1 and 5 / 2 gives 2. The size
    // reported is the stored one doubled, so an outline of 5 reads back as 4.
    EXPECT_EQ(1, label->getTTFConfig().outlineSize);
    label->enableOutline(Color4B::RED, 5);
    EXPECT_EQ(2, label->getTTFConfig().outlineSize);
    EXPECT_FLOAT_EQ(4.0f, label->getOutlineSize());

    // A system font puts the factor back to 1 and keeps the logical scale.
    label->setSystemFontSize(18);
    EXPECT_FLOAT_EQ(1.0f, label->getAutoScaleDown());
    // The node must lose its factor of 2 here, or the system-font text, which is not made at half
    // size, would show twice as large.
    EXPECT_FLOAT_EQ(1.0f, label->Node::getScale());
}

TEST_F(LabelFonts, EffectsAndTheirStoredValues)
{
    OpenLabel* label = halfEmLabel(20.0f, "ab");
    label->enableBold();
    // Bold adds a kerning step and a shadow. The repeated call must not add a second step, because
    // disabling the effect has to bring the kerning back to 0.
    label->enableBold();
    EXPECT_FLOAT_EQ(1.0f, label->getAdditionalKerning()) << "one kerning step however often";
    EXPECT_TRUE(label->isShadowEnabled());
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_FLOAT_EQ(0.0f, label->getAdditionalKerning());
    EXPECT_FALSE(label->isShadowEnabled()) << "the bold shadow goes too";

    label->enableOutline(Color4B::RED, 0);
    EXPECT_EQ(LabelEffect::NORMAL, label->getLabelEffectType()) << "outline 0 without an outline";
    EXPECT_FLOAT_EQ(0.0f, label->getOutlineSize());

    GLProgramCache* programs = GLProgramCache::getInstance();
    // Programs are shared through the cache, so comparing pointers tells which shader an effect
    // has chosen.
    EXPECT_EQ(programs->getGLProgram(GLProgram::kShaderLabelNormal), label->getGLProgram());
    label->enableOutline(Color4B::RED, 2);
    EXPECT_EQ(LabelEffect::OUTLINE, label->getLabelEffectType());
    EXPECT_EQ(2, label->getTTFConfig().outlineSize);
    EXPECT_EQ(programs->getGLProgram(GLProgram::kShaderLabelOutline), label->getGLProgram());
    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(LabelEffect::NORMAL, label->getLabelEffectType());
    // The outline size is part of the font configuration, so disabling the effect has to reset it
    // there as well as in the effect type.
    EXPECT_EQ(0, label->getTTFConfig().outlineSize);

    label->enableGlow(Color4B::YELLOW);
    EXPECT_EQ(LabelEffect::GLOW, label->getLabelEffectType());
    // The glow shader works on distance-field glyphs, so enabling the glow also switches the font
    // configuration over to them.
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(programs->getGLProgram(GLProgram::kShaderLabelDFGlow), label->getGLProgram());
    label->disableEffect(LabelEffect::GLOW);
    // The glyphs stay distance fields when the glow goes, so the label falls back to the plain
    // distance-field program and not to the normal one used before.
    EXPECT_EQ(programs->getGLProgram(GLProgram::kShaderLabelDFNormal), label->getGLProgram());

    label->enableItalics();
    EXPECT_FLOAT_EQ(12.0f, label->getRotationSkewX());
    label->enableStrikethrough();
    ASSERT_NE(nullptr, label->underline());
    EXPECT_EQ(label, label->underline()->getParent());
    // The line is a child of the label; its very high local order draws it over letters that are
    // children too.
    EXPECT_EQ(100000, label->underline()->getLocalZOrder());
    // Without an argument all effects go at once, here the italics and the strikethrough. The
    // line's node is removed from the children, not merely hidden.
    label->disableEffect();
    EXPECT_FLOAT_EQ(0.0f, label->getRotationSkewX());
    EXPECT_EQ(nullptr, label->underline());
    EXPECT_EQ(0u, label->getChildrenCount());

    // Kinds that ignore some settings.
    OpenLabel* fixed = OpenLabel::createFixed();
    fixed->enableGlow(Color4B::YELLOW);
    EXPECT_EQ(LabelEffect::NORMAL, fixed->getLabelEffectType());
    // The request is dropped and the mode stays NONE, as the glyphs of a fixed atlas cannot be
    // made again at a smaller size.
    fixed->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(Label::Overflow::NONE, fixed->getOverflow());
    fixed->setDimensions(50.0f, 0.0f);
    fixed->setMaxLineWidth(20.0f);
    EXPECT_FLOAT_EQ(50.0f, fixed->getMaxLineWidth()) << "a label with a width keeps it as its line width";
    Label* system = Label::createWithSystemFont("ab", "DejaVu Sans", 12);
    // System-font labels ignore kerning: the call leaves the stored value at 0.
    system->setAdditionalKerning(3.0f);
    EXPECT_FLOAT_EQ(0.0f, system->getAdditionalKerning());
}

TEST_F(LabelFonts, SystemFontDefinitionsGoBothWays)
{
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 18;
    definition.alignment = TextHAlignment::RIGHT;
    definition.vertAlignment = TextVAlignment::BOTTOM;
    definition.dimensions = Size(80.0f, 30.0f);
    definition.fontFillColor = Color3B(10, 20, 30);
    definition.fontAlpha = 200;
    definition.stroke.strokeEnabled = true;
    definition.stroke.strokeColor = Color3B(255, 0, 0);
    definition.stroke.strokeSize = 2.5f;
    definition.shadow.shadowEnabled = true;
    definition.shadow.shadowOffset = Size(3.0f, -3.0f);
    definition.shadow.shadowOpacity = 0.5f;

    OpenLabel* label = OpenLabel::create();
    label->setFontDefinition(definition);
    label->setString("Hi");
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, label->getLabelType());
    EXPECT_EQ(LabelEffect::OUTLINE, label->getLabelEffectType());
    EXPECT_FLOAT_EQ(2.0f, label->getOutlineSize()) << "the stroke size truncated";
    EXPECT_TRUE(label->isShadowEnabled());
    // An opacity of 0.5 becomes 0.5 × 255 = 127.5, cut to the byte 127. The 0.5 added here only
    // rounds the float colour back to that byte.
    EXPECT_EQ(127, static_cast<int>(label->getShadowColor().a * 255.0f + 0.5f));

    const FontDefinition back = label->getFontDefinition();
    EXPECT_EQ("DejaVu Sans", back.fontName);
    EXPECT_EQ(18, back.fontSize);
    EXPECT_EQ(TextHAlignment::RIGHT, back.alignment);
    EXPECT_EQ(TextVAlignment::BOTTOM, back.vertAlignment);
    EXPECT_TRUE(test::sameSize(Size(80.0f, 30.0f), back.dimensions));
    EXPECT_EQ(Color3B(10, 20, 30), back.fontFillColor);
    EXPECT_EQ(200, back.fontAlpha);
    EXPECT_TRUE(back.stroke.strokeEnabled);
    EXPECT_EQ(Color3B(255, 0, 0), back.stroke.strokeColor);
    // The definition is built from the label's own values, so the stroke comes back as the
    // truncated 2 and not as the 2.5 that went in.
    EXPECT_FLOAT_EQ(2.0f, back.stroke.strokeSize);
    EXPECT_FALSE(back.shadow.shadowEnabled) << "the label draws the shadow as its own sprite";

    // The text is measured in its box without being drawn; its update renders it into a sprite of the box, and the
    // shadow into a second one at the offset.
    EXPECT_TRUE(test::sameSize(Size(80.0f, 30.0f), label->getContentSize()));
    EXPECT_EQ(nullptr, label->textSprite());
    // Does by hand what a visit would do: up to here the size is known, but no sprite exists.
    label->updateContent();
    EXPECT_TRUE(test::sameSize(Size(80.0f, 30.0f), label->getContentSize()));
    ASSERT_NE(nullptr, label->textSprite());
    ASSERT_NE(nullptr, label->shadowSprite());
    EXPECT_EQ(Vec2(3.0f, -3.0f), label->shadowSprite()->getPosition());
    // Text and shadow are rendered separately, each into a texture of its own.
    EXPECT_NE(label->textSprite()->getTexture(), label->shadowSprite()->getTexture());

    // A new colour renders again; the same one does not.
    label->setTextColor(Color4B(10, 20, 30, 200));
    EXPECT_FALSE(label->contentDirty());
    label->setTextColor(Color4B::WHITE);
    EXPECT_TRUE(label->contentDirty());
}

TEST_F(LabelFonts, ShrinkSearchesDownwardsAndDimensionsRestore)
{
    // Two words of four letters: 180 pixels at size 40, two lines of 40 in a box 100 × 30.
    OpenLabel* label = halfEmLabel(40.0f, "aaaa aaaa");
    label->setOverflow(Label::Overflow::SHRINK);
    label->setDimensions(100.0f, 30.0f);
    label->layOut();
    const float shrunk = label->getTTFConfig().fontSize;
    EXPECT_LT(shrunk, 40.0f);
    // At 40 two lines are 80 high, so a line is as high as the font size. At 15 two lines make 30
    // and fit the box, so a search downwards has no need to go below that.
    EXPECT_GE(shrunk, 15.0f);
    EXPECT_LE(label->desiredHeight(), 30.0f) << "the text fits at the size found";
    EXPECT_FLOAT_EQ(40.0f, label->getRenderingFontSize()) << "the requested size stays";

    // A longer text searches on from the size found, never above it.
    label->setString("aaaa aaaa aaaa aaaa");
    label->layOut();
    EXPECT_LE(label->getTTFConfig().fontSize, shrunk);
    EXPECT_LE(label->desiredHeight(), 30.0f);

    // New dimensions put the size back, and a box large enough keeps it.
    label->setDimensions(800.0f, 100.0f);
    label->layOut();
    EXPECT_FLOAT_EQ(40.0f, label->getTTFConfig().fontSize);
    EXPECT_EQ(1, label->lines());
}

TEST_F(LabelFonts, ShrinkHidesAGlyphWiderThanTheLabel)
{
    OpenLabel* label = halfEmLabel(40.0f, "a");
    label->setOverflow(Label::Overflow::SHRINK);
    // At size 40 the letter is 20 wide, and it would fit into 8 only at size 16. Instead of
    // shrinking that far, the label keeps its size and hides the letter.
    label->setDimensions(8.0f, 100.0f);
    label->layOut();
    EXPECT_FLOAT_EQ(40.0f, label->getTTFConfig().fontSize) << "no search";
    EXPECT_EQ(0, label->quadCount());
}

TEST_F(LabelFonts, LettersWithoutGlyphsTakeNoRoom)
{
    // The test font has glyphs for a, b and the space only, so the middle character has none.
    OpenLabel* label = halfEmLabel(40.0f, "a\u4E2Da");
    label->layOut();
    EXPECT_EQ(2, label->quadCount());
    ASSERT_EQ(3u, label->letters().size());
    EXPECT_FALSE(label->letters()[1].valid);
    // One step of 20 separates the two a's, as if the character between them were not there. Its
    // record stays, though, so the indices still match the text.
    EXPECT_FLOAT_EQ(20.0f, label->letters()[2].positionX - label->letters()[0].positionX);
    EXPECT_EQ(nullptr, label->getLetter(1));
}

TEST_F(LabelFonts, PurgedAtlasesAreRebuiltForLabelsOffStage)
{
    Label* label = Label::createWithTTF("abc", test::kDejaVuSans, 20);
    ASSERT_NE(nullptr, label);
    // The label is never added to a scene, so this reference alone keeps it alive through the
    // purge.
    label->retain();
    // Taken before the purge, so that a sprite already handed out has to survive the change of
    // atlas.
    Sprite* letter = label->getLetter(1);
    ASSERT_NE(nullptr, letter);
    FontAtlas* before = label->getFontAtlas();
    ASSERT_NE(nullptr, before);

    FontAtlasCache::purgeCachedData();
    FontAtlas* after = label->getFontAtlas();
    ASSERT_NE(nullptr, after);
    // A rebuilt atlas may lie at the address of the old one, so comparing the two pointers would
    // prove nothing; being the one in the cache does.
    EXPECT_EQ(after, FontAtlasCache::getFontAtlasTTF(label->getTTFConfig())) << "the label holds the cached atlas";
    EXPECT_EQ(Label::LabelType::TRUE_TYPE, label->getLabelType());
    // The handed-out letter was rebuilt on the new pages.
    EXPECT_EQ(letter, label->getLetter(1));
    EXPECT_EQ(label, letter->getParent());
    EXPECT_NE(nullptr, letter->getTextureAtlas());
    EXPECT_EQ(after->getTexture(0), letter->getTexture());
    label->release();
}

} // namespace
} // namespace gx
