// gx::Label drawing: content updates, system-font sprites, effects and their programs, letter sprites, visit and
// the two render commands.

#include "gx/scene/label.h"

#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/platform/text_bitmap.h"
#include "gx/scene/camera.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/label_letter.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"

#include <algorithm>
#include <new>

namespace gx {

namespace {

// Uniform values of "u_effectType".
constexpr int kEffectText = 0;
// These values pick the pass within the one outline program. A true-type label with shadow and
// outline draws the same quads three times in onDraw: as shadow, as outline, then as text.
constexpr int kEffectOutline = 1;
constexpr int kEffectShadow = 2;

// Page 0 if the atlas has it, otherwise the first page in the map. The result is null without an
// atlas or without pages, so callers can pass m_fontAtlas unchecked.
Texture2D* firstPage(const FontAtlas* atlas)
{
    if (!atlas)
        return nullptr;
    if (Texture2D* page = atlas->getTexture(0))
        return page;
    const auto& pages = atlas->getTextures();
    return pages.empty() ? nullptr : pages.begin()->second;
}

// Uniforms go to the program in use, so onDraw calls use() before the first colour is set.
void setColorUniform(GLProgram* program, int location, const Color4F& color)
{
    program->setUniformLocationF32(location, color.r, color.g, color.b, color.a);
}

// Whether two definitions size a text's bitmap alike: colours and shadows draw in the same bitmap.
bool sameSizing(const FontDefinition& a, const FontDefinition& b)
{
    // Fill colour, alpha, stroke colour and shadow are left out on purpose: a text that fitted no
    // bitmap in red will not fit in blue either, so recolouring still finds the earlier failure.
    return a.fontName == b.fontName && a.fontSize == b.fontSize && a.alignment == b.alignment &&
           a.vertAlignment == b.vertAlignment && a.lineSpacing == b.lineSpacing && a.dimensions.equals(b.dimensions) &&
           a.stroke.strokeEnabled == b.stroke.strokeEnabled && a.stroke.strokeSize == b.stroke.strokeSize &&
           a.enableWrap == b.enableWrap && a.overflow == b.overflow;
}

// Where a sprite of a system-font text goes in its label so that its text's box lies on the label's.
Vec2 textBoxPlace(const Sprite* sprite)
{
    // The box's origin is its place inside the bitmap. With ink reaching 3 units left of the box
    // and 2 below it, the origin is (3, 2) and the sprite goes to (-3, -2). This holds only for a
    // sprite anchored at its lower left corner, which both creating methods set.
    return -sprite->getTexture()->getTextBox().origin;
}

} // namespace

// ---- Section: content

void Label::leaveFontAtlas()
{
    // The order matters: releaseBatchNodes still uses m_reusedLetter to cut its batch pointer, so
    // the letter may go only afterwards, and the atlas goes last, once nothing here draws from it.
    if (m_fontAtlas) {
        releaseBatchNodes();
        detail::releaseAndClear(m_reusedLetter);
        dropFontAtlas();
    }
    // Cleared even if there was no atlas, since the switch to the system font is complete either
    // way.
    m_systemFontDirty = false;
}

// Finds the content size without drawing a system-font text: the bitmap is only measured here, and
// the next visit creates it through updateContent. An atlas font has no such shortcut and is laid
// out in full.
void Label::measureContent()
{
    if (!m_fontAtlas || m_systemFontDirty) {
        if (m_systemFontDirty)
            leaveFontAtlas();
        int wide = 0;
        int high = 0;
        TextInkMargins ink;
        const FontDefinition definition = getFontDefinition();
        // For an empty text, or one known to fit no bitmap, both sizes stay 0 and control falls
        // through to updateContent, which sets the size to zero.
        if (!m_utf8Text.empty() && !findUnfit(m_utf8Text, definition))
            measureSystemFontText(m_utf8Text, definition, wide, high, &ink);
        if (wide > 0 && high > 0) {
            // What was drawn for the text before goes now: nothing may take it for the text measured.
            detail::releaseAndClear(m_textSprite);
            detail::releaseAndClear(m_shadowNode);
            m_currentLabelType = LabelType::SYSTEM_FONT;
            // The text's box, as the sprite drawn from it sizes the label; the ink past it lies outside.
            const float scale = Director::getInstance()->getContentScaleFactor();
            // Bitmap pixels less the ink margins, turned into points. A bitmap 110 pixels wide
            // with margins of 4 and 6 at a scale factor of 2 gives a width of (110 - 4 - 6) / 2 =
            // 50.
            setContentSize(Size(static_cast<float>(wide - ink.left - ink.right) / scale,
                                static_cast<float>(high - ink.top - ink.bottom) / scale));
            // The size is now right, so the content counts as clean, while m_bitmapPending tells
            // visit that the sprite is still owed. Without that flag the label would have a size
            // but draw nothing.
            m_contentDirty = false;
            m_bitmapPending = true;
            return;
        }
    }
    // Atlas fonts measure by laying out; a system-font text with no bitmap to draw is done at once.
    updateContent();
}

// Rebuilds what the label draws from its text and font: quads for an atlas font, a sprite with an
// optional shadow sprite for a system font. It is reached from measureContent, getLetter and
// visit, so it must cope with a font switch that is still pending.
void Label::updateContent()
{
    if (m_systemFontDirty)
        leaveFontAtlas();
    m_bitmapPending = false;
    // Dropped for both kinds of font. drawSelf takes a text sprite as the sign of a system-font
    // text, so one left over would be drawn in place of the atlas quads.
    detail::releaseAndClear(m_textSprite);
    detail::releaseAndClear(m_shadowNode);

    bool done = true;
    if (m_fontAtlas) {
        convertText(false);
        computeHorizontalKernings(m_utf32Text);
        // If alignText reports failure, m_contentDirty stays set and the next visit tries the
        // layout again.
        done = alignText();
    } else {
        const FontDefinition definition = getFontDefinition();
        createSpriteForSystemFont(definition);
        if (m_shadowEnabled)
            createShadowSpriteForSystemFont(definition);
    }
    // Must follow the layout or the sprite, because the lines are placed from the line widths,
    // offsets and content size that these have just set.
    updateUnderline();
    if (done)
        m_contentDirty = false;
}

void Label::updateUnderline()
{
    if (!m_underlineNode)
        return;
    // The node keeps the lines drawn before, so they are cleared first, even when the new text
    // turns out to have none.
    m_underlineNode->clear();
    const Color4F color(m_textColor);
    if (m_fontAtlas && m_numberOfLines > 0) {
        const float lineHeight = m_textDesiredHeight / static_cast<float>(m_numberOfLines);
        m_underlineNode->setLineWidth(lineHeight * m_autoScaleFactor / 24.0f);
        // Taking the smallest of the three keeps the loop inside both vectors should their lengths
        // differ from the line count.
        const size_t lines = std::min({static_cast<size_t>(m_numberOfLines), m_linesWidth.size(), m_linesOffsetX.size()});
        for (size_t i = 0; i < lines; ++i) {
            float y = static_cast<float>(static_cast<size_t>(m_numberOfLines) - 1 - i) * lineHeight;
            if (m_strikethroughEnabled)
                y += lineHeight / 2.0f;
            const float x = m_linesOffsetX[i];
            m_underlineNode->drawLine(Vec2(x, y), Vec2(x + m_linesWidth[i], y), color);
        }
    } else if (m_textSprite) {
        // A system-font text is a single sprite with no data per line, so it gets one line across
        // the whole box, however many rows the bitmap holds.
        const Size& size = m_contentSize;
        m_underlineNode->setLineWidth(size.height * m_autoScaleFactor / 24.0f);
        const float y = m_strikethroughEnabled ? size.height / 2.0f : 0.0f;
        m_underlineNode->drawLine(Vec2(0.0f, y), Vec2(size.width, y), color);
    }
}

// Measures through the texture code and remembers a failure, so that createSpriteForSystemFont and
// later measurements need not repeat the attempt. On failure the text and definition are recorded
// once only; findUnfit keeps duplicates out.
void Label::measureSystemFontText(const std::string& text, const FontDefinition& definition, int& pixelsWide,
                                  int& pixelsHigh, TextInkMargins* outInk) const
{
    if (Texture2D::stringBitmapSize(text.c_str(), definition, pixelsWide, pixelsHigh, outInk) ||
        findUnfit(text, definition))
        return;
    // At most the natural one and the one in a box are drawn: older ones are let go.
    if (m_unfitTexts.size() == 2)
        m_unfitTexts.erase(m_unfitTexts.begin());
    // The scale factor is stored too, because the same text may well fit at another scale;
    // findUnfit takes an entry only for the scale it was measured at.
    m_unfitTexts.push_back({text, definition, Director::getInstance()->getContentScaleFactor()});
}

// The width in points that a text would take in the current system font, leaving the label's own
// content alone. It is 0 for a label that stays on an atlas font and for a text that cannot be
// measured.
float Label::measureSystemFontWidth(const std::string& text) const
{
    // With m_systemFontDirty set, an atlas may still be present but is about to be dropped, so the
    // system font already counts.
    if (m_fontAtlas && !m_systemFontDirty)
        return 0.0f;
    const FontDefinition definition = getFontDefinition();
    int width = 0;
    int height = 0;
    TextInkMargins ink;
    if (findUnfit(text, definition) || !Texture2D::stringBitmapSize(text.c_str(), definition, width, height, &ink))
        return 0.0f;
    // As the text's box, which the label takes as its size.
    return static_cast<float>(width - ink.left - ink.right) / Director::getInstance()->getContentScaleFactor();
}

// The result points into m_unfitTexts and must not be kept across measureSystemFontText, which
// adds and erases entries there. Null means that no failure is known, not that the text fits.
Label::UnfitText* Label::findUnfit(const std::string& text, const FontDefinition& definition) const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    for (UnfitText& unfit : m_unfitTexts) {
        // The text is compared last, so entries of another scale or font are passed over without
        // comparing strings.
        if (unfit.contentScale == scale && sameSizing(unfit.definition, definition) && unfit.text == text)
            return &unfit;
    }
    return nullptr;
}

// Draws the text into a texture, wraps it in m_textSprite and sizes the label by the text's box.
// updateContent has released the old sprite by then; calling this with one still set would leak
// it, as the pointer is simply overwritten.
void Label::createSpriteForSystemFont(const FontDefinition& fontDefinition)
{
    m_currentLabelType = LabelType::SYSTEM_FONT;
    // A text measured to fit no bitmap (logged then) is not shaped again to learn it.
    if (findUnfit(m_utf8Text, fontDefinition)) {
        setContentSize(Size::ZERO);
        return;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    // An empty or unrenderable text leaves the label without a sprite and without size.
    if (!texture->initWithString(m_utf8Text.c_str(), fontDefinition)) {
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    m_textSprite = Sprite::createWithTexture(texture);
    // The sprite holds its own reference from here on, so this gives up the one from new. If no
    // sprite was made, this frees the texture.
    texture->release();
    if (!m_textSprite) {
        setContentSize(Size::ZERO);
        return;
    }
    // The sprite is no child of the label, so nothing from the node tree reaches it: camera mask,
    // global z order, blending, colour and opacity are copied here and passed on by the label's
    // setters later.
    m_textSprite->setCameraMask(getCameraMask(), true);
    m_textSprite->setGlobalZOrder(getGlobalZOrder());
    m_textSprite->setAnchorPoint(Vec2::ZERO);
    // The label is the text's box; the bitmap's ink past it (a letter past its advance, an outline) lies outside.
    m_textSprite->setPosition(textBoxPlace(m_textSprite));
    setContentSize(m_textSprite->getTexture()->getTextBox().size);
    // Until setBlendFunc has been called on the label, the sprite keeps the blend function it
    // chose for its texture.
    if (m_blendFuncDirty)
        m_textSprite->setBlendFunc(m_blendFunc);
    // create hands out a sprite that the label does not own yet. This reference keeps it beyond
    // the current frame, and releaseAndClear gives it back.
    m_textSprite->retain();
    m_textSprite->updateDisplayedColor(m_displayedColor);
    m_textSprite->updateDisplayedOpacity(m_displayedOpacity);
}

// Makes the shadow as a second sprite behind the text sprite, which must exist first. Without one,
// for example after an empty text, there is no shadow either.
void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDefinition)
{
    if (!m_textSprite)
        return;
    // A shadow that would look exactly like the text can share its texture. White opaque text with
    // a white opaque shadow and no stroke does; a black shadow or any stroke needs a texture of
    // its own.
    if (!fontDefinition.stroke.strokeEnabled && fontDefinition.fontFillColor == m_shadowColor3B &&
        fontDefinition.fontAlpha == m_shadowOpacity) {
        m_shadowNode = Sprite::createWithTexture(m_textSprite->getTexture());
    } else {
        FontDefinition shadowDefinition = fontDefinition;
        shadowDefinition.fontFillColor = m_shadowColor3B;
        shadowDefinition.fontAlpha = m_shadowOpacity;
        // The stroke takes the shadow's colour as well, so that outline and letters merge into one
        // silhouette. Font, size and dimensions are kept, so the shape matches the text's.
        shadowDefinition.stroke.strokeColor = m_shadowColor3B;
        shadowDefinition.stroke.strokeAlpha = m_shadowOpacity;
        auto* texture = new (std::nothrow) Texture2D();
        if (!texture)
            return;
        if (texture->initWithString(m_utf8Text.c_str(), shadowDefinition))
            m_shadowNode = Sprite::createWithTexture(texture);
        // Given back whether or not the text could be drawn; a shadow sprite, if made, holds its
        // own reference.
        texture->release();
    }
    if (!m_shadowNode)
        return;
    if (m_blendFuncDirty)
        m_shadowNode->setBlendFunc(m_blendFunc);
    m_shadowNode->setCameraMask(getCameraMask(), true);
    m_shadowNode->setGlobalZOrder(getGlobalZOrder());
    m_shadowNode->setAnchorPoint(Vec2::ZERO);
    // Same placing as the text sprite plus the offset, so with an offset of (2, -2) each shadow
    // letter lies 2 right of and 2 below its original.
    m_shadowNode->setPosition(textBoxPlace(m_shadowNode) + Vec2(m_shadowOffset.width, m_shadowOffset.height));
    m_shadowNode->retain();
    m_shadowNode->updateDisplayedColor(m_displayedColor);
    m_shadowNode->updateDisplayedOpacity(m_displayedOpacity);
}

void Label::releaseBatchNodes()
{
    // Sprites keep plain pointers into the batch nodes and their atlases: cut them before those go.
    if (m_reusedLetter)
        m_reusedLetter->setBatchNode(nullptr);
    // The letters themselves stay in m_letters and remain children. updateLetterSprites binds them
    // to the new batch nodes once these exist.
    for (auto& entry : m_letters)
        entry.second->setTextureAtlas(nullptr);
    m_batchNodes.clear();
}

// ---- Section: programs and effects

void Label::updateShaderProgram()
{
    switch (m_currLabelEffect) {
    case LabelEffect::NORMAL:
        // The order of the tests decides: distance field comes before alpha-only glyphs, and the
        // shadow matters only for coloured pages, which fall through both.
        if (m_useDistanceField) {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderLabelDFNormal));
        } else if (m_useA8Shader) {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderLabelNormal));
        } else if (m_shadowEnabled) {
            // A shadow means drawing the quads twice with different transforms, and onDraw passes
            // those as uniforms. That needs a program that applies a matrix itself.
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor,
                                                                           firstPage(m_fontAtlas)));
        } else {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
                GLProgram::kShaderPositionTextureColorNoMVP, firstPage(m_fontAtlas)));
        }
        break;
    case LabelEffect::OUTLINE:
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderLabelOutline));
        if (GLProgram* program = getGLProgram()) {
            m_uniformEffectColor = program->getUniformLocationForName("u_effectColor");
            m_uniformEffectType = program->getUniformLocationForName("u_effectType");
        }
        break;
    case LabelEffect::GLOW:
        // Glow needs a distance field. Without one the program stays as it was, and only the text
        // colour's location is looked up again below.
        if (m_useDistanceField) {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderLabelDFGlow));
            if (GLProgram* program = getGLProgram())
                m_uniformEffectColor = program->getUniformLocationForName("u_effectColor");
        }
        break;
    default:
        // The remaining effects have no program of their own, so the current one and its locations
        // stay valid.
        return;
    }
    if (GLProgram* program = getGLProgram())
        m_uniformTextColor = program->getUniformLocationForName("u_textColor");
}

void Label::setTextColor(const Color4B& color)
{
    // A system font renders the colour into its texture.
    if (m_currentLabelType == LabelType::SYSTEM_FONT && color != m_textColor)
        m_contentDirty = true;
    // For a true-type font this is enough: onDraw hands the colour over as a uniform, so no new
    // layout is needed.
    m_textColor = color;
    m_textColorF = Color4F(color);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    // Makes the next visit recompute m_shadowTransform even if the label itself has not moved.
    m_shadowDirty = true;
    m_shadowEnabled = true;
    m_shadowOffset = Size(toAtlasUnits(offset.width), toAtlasUnits(offset.height));
    m_shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    m_shadowOpacity = shadowColor.a;

    // Only a sprite that is up to date gets its shadow changed at once. Otherwise updateContent
    // will create the shadow anyway, from the values stored above.
    if (!m_systemFontDirty && !m_contentDirty && m_textSprite) {
        const FontDefinition definition = getFontDefinition();
        if (m_shadowNode) {
            // A new colour needs a new texture, while a new offset only moves the sprite.
            // m_shadowColor4F still holds the previous colour here, which is why it is assigned
            // only after this block.
            if (Color4F(shadowColor) != m_shadowColor4F) {
                detail::releaseAndClear(m_shadowNode);
                createShadowSpriteForSystemFont(definition);
            } else {
                m_shadowNode->setPosition(textBoxPlace(m_shadowNode) +
                                          Vec2(m_shadowOffset.width, m_shadowOffset.height));
            }
        } else {
            createShadowSpriteForSystemFont(definition);
        }
    }
    m_shadowColor4F = Color4F(shadowColor);
    // These fonts may have been using the program without a matrix, which cannot place the shadow
    // at its own transform.
    if (m_currentLabelType == LabelType::BITMAP_FONT || m_currentLabelType == LabelType::CHAR_MAP) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor,
                                                                       firstPage(m_fontAtlas)));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    if (outlineSize >= 1) {
        // An enlarged label magnifies its outline too, so the size is divided by the scale first
        // and never falls below 1. Size 5 at scale 2 gives 2.5, cut to 2; size 1 at scale 2 gives
        // 0.5, raised to 1.
        if (m_autoScaleFactor > 1.0f) {
            const float scaled = static_cast<float>(outlineSize) / m_autoScaleFactor;
            outlineSize = scaled <= 1.0f ? 1 : static_cast<int>(scaled);
        }
        // Bounded by the size of the glyphs it surrounds, where it is drawn (in atlas units, as the size).
        if (m_currentLabelType == LabelType::TRUE_TYPE || m_currentLabelType == LabelType::SYSTEM_FONT) {
            const float fontSize =
                m_currentLabelType == LabelType::TRUE_TYPE ? m_fontConfig.fontSize : m_systemFontSize;
            outlineSize = static_cast<int>(
                boundedOutline(static_cast<float>(outlineSize), fontSize, "Label::enableOutline"));
        }
    } else if (m_currLabelEffect != LabelEffect::OUTLINE) {
        // A size below 1 has no effect on a label without an outline. With one in force the code
        // goes on and takes over the new colour.
        return;
    }
    const Color4F color(outlineColor);
    if (m_currentLabelType == LabelType::TRUE_TYPE) {
        m_effectColorF = color;
        // The size is part of the font configuration, so only a changed size goes through
        // setTTFConfig. A new colour alone is just a uniform for the next draw.
        if (outlineSize >= 1 && m_fontConfig.outlineSize != outlineSize) {
            TTFConfig config = m_fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (m_effectColorF != color || m_outlineSize != static_cast<float>(outlineSize)) {
        m_effectColorF = color;
        m_currLabelEffect = LabelEffect::OUTLINE;
        m_contentDirty = true;
    }
    m_outlineSize = static_cast<float>(outlineSize);
}

// True-type fonts only, as the glow is drawn from a distance field. Other label types are left
// unchanged.
void Label::enableGlow(const Color4B& glowColor)
{
    if (m_currentLabelType != LabelType::TRUE_TYPE)
        return;
    if (!m_fontConfig.distanceFieldEnabled) {
        TTFConfig config = m_fontConfig;
        config.distanceFieldEnabled = true;
        // The outline is switched off in the same configuration, because glow takes its place as
        // the label's current effect.
        config.outlineSize = 0;
        setTTFConfig(config);
        m_contentDirty = true;
    }
    // Set before updateShaderProgram, which chooses the program by it.
    m_currLabelEffect = LabelEffect::GLOW;
    m_effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

void Label::enableItalics()
{
    // The slant is a skew of the node and not a slanted font, so disabling italics sets the skew
    // to 0 whatever it was before.
    setRotationSkewX(12.0f);
}

// Imitates bold by drawing the text a second time, 0.9 units to the right, using the label's one
// shadow. Turning bold off therefore turns the shadow off as well.
void Label::enableBold()
{
    // Without this check each further call would add another unit of kerning.
    if (m_boldEnabled)
        return;
    enableShadow(Color4B::WHITE, Size(0.9f, 0.0f), 0);
    if (m_currentLabelType != LabelType::SYSTEM_FONT) {
        // Makes room for the widened letters. A system-font text is drawn as a whole and has no
        // kerning of the label's to change.
        m_additionalKerning += 1.0f;
        m_contentDirty = true;
    }
    m_boldEnabled = true;
}

void Label::enableUnderline()
{
    if (m_underlineNode)
        return;
    m_underlineNode = DrawNode::create(2.0f);
    if (!m_underlineNode)
        return;
    // The high order puts the line above ordinary children. The node is still empty; marking the
    // content dirty makes the next updateContent draw into it.
    addChild(m_underlineNode, 100000);
    m_contentDirty = true;
}

void Label::enableStrikethrough()
{
    if (m_strikethroughEnabled)
        return;
    // Both effects use the same node, and m_strikethroughEnabled only decides at which height
    // updateUnderline draws. A label thus shows one or the other, not both.
    enableUnderline();
    m_strikethroughEnabled = true;
    // An underline already drawn must move up to the middle of its lines.
    m_contentDirty = true;
}

void Label::disableEffect()
{
    disableEffect(LabelEffect::ALL);
}

// Undoes one effect. Most cases first check that the effect is on, so disabling one that is not
// set changes nothing.
void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::NORMAL:
        break;
    case LabelEffect::OUTLINE:
        if (m_currLabelEffect == LabelEffect::OUTLINE) {
            // For a true-type font the outline lives in the font configuration, so clearing the
            // effect alone would leave outlined glyphs.
            if (m_currentLabelType == LabelType::TRUE_TYPE) {
                TTFConfig config = m_fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            m_currLabelEffect = LabelEffect::NORMAL;
            m_contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (m_shadowEnabled) {
            m_shadowEnabled = false;
            detail::releaseAndClear(m_shadowNode);
            // The flag must be cleared first: updateShaderProgram reads it to go back to the
            // program without a shadow.
            updateShaderProgram();
        }
        break;
    case LabelEffect::GLOW:
        if (m_currLabelEffect == LabelEffect::GLOW) {
            m_currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ITALICS:
        setRotationSkewX(0.0f);
        break;
    case LabelEffect::BOLD:
        if (m_boldEnabled) {
            m_boldEnabled = false;
            m_additionalKerning -= 1.0f;
            disableEffect(LabelEffect::SHADOW);
        }
        break;
    case LabelEffect::UNDERLINE:
        if (m_underlineNode)
            removeChild(m_underlineNode, true);
        break;
    case LabelEffect::STRIKETHROUGH:
        m_strikethroughEnabled = false;
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        // Runs through the single cases one after another. Some call each other, as bold does for
        // the shadow, which is harmless because a shadow already off is skipped.
        for (const LabelEffect each : {LabelEffect::SHADOW, LabelEffect::GLOW, LabelEffect::OUTLINE,
                                       LabelEffect::ITALICS, LabelEffect::BOLD, LabelEffect::UNDERLINE,
                                       LabelEffect::STRIKETHROUGH})
            disableEffect(each);
        break;
    }
}

// ---- Section: colours and blending

void Label::updateColor()
{
    if (m_batchNodes.empty())
        return;
    Color4B color(m_displayedColor, m_displayedOpacity);
    // Premultiplied colours must be scaled by the opacity: red 200 at opacity 128 becomes 200 *
    // 128 / 255 = 100. The product is computed as int, so it does not overflow a byte.
    if (m_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    for (SpriteBatchNode* batchNode : m_batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        const ssize_t count = atlas->getTotalQuads();
        // getQuads marks the atlas changed, so the next draw uploads what is written here.
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < count; ++i)
            quads[i].tl.colors = quads[i].bl.colors = quads[i].tr.colors = quads[i].br.colors = color;
    }
    markFrameDirty();
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    // The base class comes first, since it computes the m_displayedColor that is passed on below.
    Node::updateDisplayedColor(parentColor);
    if (m_textSprite)
        m_textSprite->updateDisplayedColor(m_displayedColor);
    if (m_shadowNode)
        m_shadowNode->updateDisplayedColor(m_displayedColor);
    if (m_underlineNode)
        m_contentDirty = true;
    for (auto& entry : m_letters)
        entry.second->updateDisplayedColor(m_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    if (m_textSprite) {
        m_textSprite->updateDisplayedOpacity(m_displayedOpacity);
        // A shadow sprite is only ever made beside a text sprite, so the check can sit inside the
        // other.
        if (m_shadowNode)
            m_shadowNode->updateDisplayedOpacity(m_displayedOpacity);
    }
    for (auto& entry : m_letters)
        entry.second->updateDisplayedOpacity(m_displayedOpacity);
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB == m_isOpacityModifyRGB)
        return;
    m_isOpacityModifyRGB = isOpacityModifyRGB;
    // The stored quads were written under the old setting, so they are written again at once.
    updateColor();
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    m_blendFunc = blendFunc;
    // Remembered so that sprites created by a later updateContent take this function as well.
    m_blendFuncDirty = true;
    if (m_textSprite) {
        m_textSprite->setBlendFunc(blendFunc);
        if (m_shadowNode)
            m_shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    if (m_textSprite) {
        m_textSprite->setGlobalZOrder(globalZOrder);
        if (m_shadowNode)
            m_shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(uint16_t mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (m_textSprite)
        m_textSprite->setCameraMask(mask, applyChildren);
    if (m_shadowNode)
        m_shadowNode->setCameraMask(mask, applyChildren);
}

// ---- Section: letter sprites

void Label::updateLetterSprites()
{
    for (auto entry = m_letters.begin(); entry != m_letters.end();) {
        const int index = entry->first;
        LabelLetter* letter = entry->second;
        if (index >= m_lengthOfString || static_cast<size_t>(index) >= m_lettersInfo.size()) {
            // Called on Node directly, with the map entry erased here through the iterator. erase
            // returns the next entry, which keeps the loop valid.
            Node::removeChild(letter, true);
            entry = m_letters.erase(entry);
            continue;
        }
        const LetterInfo& info = m_lettersInfo[static_cast<size_t>(index)];
        LetterDefinition definition;
        // The order of the tests counts: the definition is filled by getLetterDefinition before
        // its page is read, and page and line are checked before they serve as indices further
        // down.
        const bool valid = info.valid && m_fontAtlas->getLetterDefinition(info.utf32Char, definition) &&
                           definition.pageIndex >= 0 &&
                           static_cast<size_t>(definition.pageIndex) < m_batchNodes.size() &&
                           info.lineIndex >= 0 && static_cast<size_t>(info.lineIndex) < m_linesOffsetX.size();
        if (valid) {
            TextureAtlas* atlas = m_batchNodes.at(static_cast<ssize_t>(definition.pageIndex))->getTextureAtlas();
            letter->setTextureAtlas(atlas);
            letter->setTexture(m_fontAtlas->getTexture(definition.pageIndex));
            if (definition.width > 0.0f && definition.height > 0.0f) {
                const Rect rect(definition.u, definition.v, definition.width, definition.height);
                letter->setTextureRect(rect, false, rect.size);
                letter->setTextureAtlas(atlas);
                letter->setAtlasIndex(info.atlasIndex);
            } else {
                // A glyph without area, such as a space, has no quad to write to, but its node is
                // still placed.
                letter->setTextureAtlas(nullptr);
            }
            // The layout stores a glyph's upper left corner while the node sits at its centre,
            // hence half the width to the right and half the height down.
            letter->setPosition(info.positionX + definition.width / 2.0f +
                                    m_linesOffsetX[static_cast<size_t>(info.lineIndex)],
                                m_letterOffsetY + info.positionY - definition.height / 2.0f);
        } else {
            // The node stays a child and keeps its entry, so it can be bound again when a later
            // layout makes its character valid.
            letter->setTextureAtlas(nullptr);
        }
        updateLetterSpriteScale(letter);
        ++entry;
    }
}

// Gives a node for one character, made on first request and kept in m_letters, so repeated calls
// return the same one. Null is returned for system fonts, an index outside the text and characters
// without a quad.
Sprite* Label::getLetter(int letterIndex)
{
    if (m_systemFontDirty || m_currentLabelType == LabelType::SYSTEM_FONT)
        return nullptr;
    // The indices and positions below come from the layout, so a pending change is laid out first.
    if (m_contentDirty)
        updateContent();
    if (m_textSprite || !m_fontAtlas || letterIndex < 0 || letterIndex >= m_lengthOfString ||
        static_cast<size_t>(letterIndex) >= m_lettersInfo.size())
        return nullptr;
    const LetterInfo& info = m_lettersInfo[static_cast<size_t>(letterIndex)];
    if (!info.valid || info.atlasIndex < 0)
        return nullptr;
    const auto existing = m_letters.find(letterIndex);
    if (existing != m_letters.end())
        return existing->second;

    LetterDefinition definition;
    m_fontAtlas->getLetterDefinition(info.utf32Char, definition);
    if (definition.pageIndex < 0 || static_cast<size_t>(definition.pageIndex) >= m_batchNodes.size() ||
        info.lineIndex < 0 || static_cast<size_t>(info.lineIndex) >= m_linesOffsetX.size())
        return nullptr;
    LabelLetter* letter = nullptr;
    if (definition.width <= 0.0f || definition.height <= 0.0f) {
        letter = LabelLetter::create();
    } else {
        // Refreshes m_bmfontScale, which the position below uses.
        updateBMFontScale();
        letter = LabelLetter::createWithTexture(m_fontAtlas->getTexture(definition.pageIndex),
                                                Rect(definition.u, definition.v, definition.width, definition.height));
        if (letter) {
            // The node itself never draws: the label draws its quad.
            letter->Sprite::setVisible(false);
            letter->setTextureAtlas(m_batchNodes.at(static_cast<ssize_t>(definition.pageIndex))->getTextureAtlas());
            letter->setAtlasIndex(info.atlasIndex);
            const float lineOffset = m_linesOffsetX[static_cast<size_t>(info.lineIndex)];
            // The centre, with the glyph's scale counted in. For positionX 10, scale 2, width 8
            // and a line offset of 20, x is 10 + 2 * 8 * 0.5 + 20 = 38.
            letter->setPosition(info.positionX + m_bmfontScale * definition.width * 0.5f + lineOffset,
                                m_letterOffsetY + info.positionY - m_bmfontScale * definition.height * 0.5f);
            letter->setOpacity(m_realOpacity);
            updateLetterSpriteScale(letter);
            // Setting the opacity wrote the letter's local corners into the atlas: put its placed ones back.
            letter->updateTransform();
        }
    }
    if (!letter)
        return nullptr;
    // As a child the letter takes part in the label's transforms and lifetime; the map is there to
    // find it by its index.
    addChild(letter);
    m_letters[letterIndex] = letter;
    return letter;
}

// ---- Section: visit and draw

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An empty label is still visited if it has children, as these draw for themselves.
    if (!m_visible || (m_utf8Text.empty() && m_children.empty()))
        return;
    // The point where postponed work is done: a font switch, changed content, or a bitmap that
    // measureContent only measured. It comes before anything below reads the sprites or the quads.
    if (m_systemFontDirty || m_contentDirty || m_bitmapPending) {
        markFrameDirty();
        updateContent();
    } else if (m_shadowDirty || m_blendFuncDirty) {
        markFrameDirty();
    }

    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow's transform is kept between visits and computed again only if the offset changed
    // or the label or a parent moved.
    if (!m_utf8Text.empty() && m_shadowEnabled && (m_shadowDirty || (flags & kFlagsDirtyMask) != 0)) {
        // The shadow's transform is the label's own, moved by the offset; only the caches are touched, so the
        // next visit does not see a change.
        m_position.x += m_shadowOffset.width;
        m_position.y += m_shadowOffset.height;
        // m_position is written directly, so the cached matrices must be marked stale by hand;
        // otherwise getNodeToParentTransform would return the one without the offset.
        m_transformDirty = m_inverseDirty = true;
        m_shadowTransform = parentTransform * getNodeToParentTransform();
        m_position.x -= m_shadowOffset.width;
        m_position.y -= m_shadowOffset.height;
        // Marked stale once more and computed again, so that the cache ends up holding the label's
        // real transform and not the shadow's.
        m_transformDirty = m_inverseDirty = true;
        getNodeToParentTransform();
        m_shadowDirty = false;
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Children and the text sprite have camera masks of their own, so the visit ends early only
    // without them. beginVisit has already run, so this path needs its endVisit too.
    if (m_children.empty() && !m_textSprite && !visibleByCamera) {
        batching->endVisit(this);
        return;
    }

    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    // The label draws itself at its place among its children. The lambda captures by reference and
    // may run only during this call.
    visitChildrenAround(renderer, flags, [&]() { drawSelf(visibleByCamera, renderer, flags); });
    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

void Label::drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags)
{
    if (m_textSprite) {
        // The shadow is visited first so that the text covers it.
        if (m_shadowNode)
            m_shadowNode->visit(renderer, m_modelViewTransform, flags);
        m_textSprite->visit(renderer, m_modelViewTransform, flags);
        return;
    }
    if (!visibleByCamera || m_utf8Text.empty())
        return;
    drawOrRecord(DrawOrderMerger::getInstance(), renderer, flags);
}

// Queues the label's quads for rendering. Plain bitmap fonts go out as a quad command; true-type
// fonts and labels with a shadow need several passes or uniforms and use a custom command that
// calls onDraw.
void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || m_batchNodes.empty() || m_lengthOfString < 1)
        return;
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        m_insideBounds = true;
    } else if (camera != Camera::getDefaultCamera() || (flags & kFlagsTransformDirty) != 0 ||
               camera->isViewProjectionUpdated()) {
        m_insideBounds = renderer->checkVisibility(transform, m_contentSize);
    }
    if (!m_insideBounds)
        return;

    if (!m_shadowEnabled &&
        (m_currentLabelType == LabelType::BITMAP_FONT || m_currentLabelType == LabelType::CHAR_MAP)) {
        // Letters moved by the caller write their corners into the atlas here, before the command
        // takes its quads.
        for (auto& entry : m_letters)
            entry.second->updateTransform();
        TextureAtlas* atlas = m_batchNodes.at(0)->getTextureAtlas();
        if (!getGLProgramState() || atlas->getTotalQuads() < 1)
            return;
        m_quadCommand.init(m_globalZOrder, atlas->getTexture(), getGLProgramState(), m_blendFunc, atlas->getQuads(),
                           atlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&m_quadCommand);
        return;
    }
    m_customCommand.init(m_globalZOrder, transform, flags);
    const bool transformUpdated = (flags & kFlagsTransformDirty) != 0;
    // The function runs later, when the renderer works through its commands. The transform is
    // therefore captured by value, while the label itself is held by a plain pointer and must live
    // until then.
    m_customCommand.func = [this, transform, transformUpdated]() { onDraw(transform, transformUpdated); };
    renderer->addCommand(&m_customCommand);
}

// Draws all pages with the program and uniforms set at that moment. The outline, shadow and text
// passes differ only in what was set before this call.
void Label::drawQuadsOfBatchNodes()
{
    // The atlas counts its own draw in the renderer's statistics.
    for (SpriteBatchNode* batchNode : m_batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas->getTotalQuads() > 0)
            atlas->drawQuads();
    }
}

// Runs when the renderer reaches the custom command. The passes go from back to front: shadow,
// outline, then the text itself.
void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    // Bold is a shadow in the text's own colour, which thickens the letters instead of darkening
    // their edge.
    if (m_shadowEnabled)
        onDrawShadow(program, m_boldEnabled ? m_textColorF : m_shadowColor4F);

    // Set after the shadow, which leaves its own transform in the same uniforms.
    program->setUniformsForBuiltins(transform);
    for (auto& entry : m_letters)
        entry.second->updateTransform();

    if (m_currentLabelType == LabelType::TRUE_TYPE) {
        switch (m_currLabelEffect) {
        case LabelEffect::OUTLINE:
            program->setUniformLocationWith1i(m_uniformEffectType, kEffectOutline);
            setColorUniform(program, m_uniformEffectColor, m_effectColorF);
            drawQuadsOfBatchNodes();
            // Back to the text pass, so that the shared draw call at the end puts the letters on
            // top of the outline just drawn.
            program->setUniformLocationWith1i(m_uniformEffectType, kEffectText);
            setColorUniform(program, m_uniformTextColor, m_textColorF);
            break;
        case LabelEffect::GLOW:
            setColorUniform(program, m_uniformEffectColor, m_effectColorF);
            setColorUniform(program, m_uniformTextColor, m_textColorF);
            break;
        case LabelEffect::NORMAL:
            setColorUniform(program, m_uniformTextColor, m_textColorF);
            break;
        default:
            break;
        }
    }
    drawQuadsOfBatchNodes();
}

// Draws the quads at m_shadowTransform in the shadow's colour. True-type fonts take that colour
// from uniforms; other fonts carry it in their vertices, so the label is recoloured for the pass
// and then restored.
void Label::onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor)
{
    if (m_currentLabelType == LabelType::TRUE_TYPE) {
        if (m_currLabelEffect == LabelEffect::OUTLINE) {
            glProgram->setUniformLocationWith1i(m_uniformEffectType, kEffectShadow);
            setColorUniform(glProgram, m_uniformEffectColor, shadowColor);
        } else {
            setColorUniform(glProgram, m_uniformTextColor, shadowColor);
            // The glow program mixes two colours. Both are set to the shadow's, so the glow casts
            // a shadow as well.
            if (m_currLabelEffect == LabelEffect::GLOW)
                setColorUniform(glProgram, m_uniformEffectColor, shadowColor);
        }
        glProgram->setUniformsForBuiltins(m_shadowTransform);
        for (auto& entry : m_letters)
            entry.second->updateTransform();
        drawQuadsOfBatchNodes();
        return;
    }
    const uint8_t oldOpacity = m_displayedOpacity;
    // The label's own colour is saved, not the displayed one, since setColor expects a colour
    // before the parent's is applied.
    const Color3B oldColor = m_realColor;
    // Set before setColor, so that new vertex colours are written with the shadow's opacity: a
    // shadow alpha of 0.5 on a displayed opacity of 200 gives 100.
    m_displayedOpacity = static_cast<uint8_t>(shadowColor.a * static_cast<float>(m_displayedOpacity));
    setColor(Color3B(static_cast<uint8_t>(shadowColor.r * 255.0f), static_cast<uint8_t>(shadowColor.g * 255.0f),
                     static_cast<uint8_t>(shadowColor.b * 255.0f)));
    glProgram->setUniformsForBuiltins(m_shadowTransform);
    for (auto& entry : m_letters)
        entry.second->updateTransform();
    drawQuadsOfBatchNodes();
    // Restored in the same order, opacity before colour, so that the text pass that follows finds
    // its own values.
    m_displayedOpacity = oldOpacity;
    setColor(oldColor);
}

} // namespace gx
