/*
 * Shows one label inside a widget and keeps the two sizes in step. Setters pass their value to the
 * label, and those that can alter its size then go through updateContentSizeWithTextureSize, which
 * refits the widget and marks the label dirty. The next adaptRenderers call does the real scaling
 * and centring and clears the mark, so several changes in a row cost one layout. The press
 * handlers build on the scales that layout stored. The label is missing until init has run, so
 * methods check for it, and getters then answer with a fixed default.
 */
#include "gx/ui/text.h"

#include "gx/base/create_ref.h"
#include "gx/scene/label.h"
#include "gx/ui/ui_helper.h"

#include <new>

namespace gx::ui {

namespace {

constexpr int kLabelZOrder = -1;
constexpr int kLabelTag = -1;

// Each channel × 255, truncated.
Color4B toColor4B(const Color4F& color)
{
    // The cast drops the fraction: 0.5 gives 127.5 and so 127, and 1.0 gives 255. Channels have to
    // lie in 0 to 1, because converting a float that does not fit into uint8_t is undefined.
    return Color4B(static_cast<uint8_t>(color.r * 255.0f), static_cast<uint8_t>(color.g * 255.0f),
                   static_cast<uint8_t>(color.b * 255.0f), static_cast<uint8_t>(color.a * 255.0f));
}

// getString returns a reference, so the answer for a missing label has to be an object that
// outlives the call.
const std::string kEmpty;

} // namespace

ObjectFactory::TInfo Text::__Type("Text", &Text::createInstance);

Text* Text::create()
{
    return detail::createWith<Text>([](Text* text) { return text->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize)
{
    return detail::createWith<Text>([&](Text* text) { return text->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance()
{
    return create();
}

Text::~Text() = default;

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize)
{
    // The base goes first: before it has run there is no label for the three setters below to work
    // on.
    if (!Widget::init())
        return false;
    // The name comes before the size because setFontSize picks its branch by m_type, which
    // setFontName decides. For a font file at size 24 the label is first configured at the default
    // 10, then at 24.
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

std::string Text::getDescription() const
{
    return "Text";
}

void Text::initRenderer()
{
    m_labelRenderer = Label::create();
    if (m_labelRenderer)
        addProtectedChild(m_labelRenderer, kLabelZOrder, kLabelTag);
}

// ---- String and font

void Text::setString(const std::string& text)
{
    // The comparison is with the label's own text, since the widget keeps no copy. An equal string
    // skips both the new layout and the refit.
    if (!m_labelRenderer || text == m_labelRenderer->getString())
        return;
    m_labelRenderer->setString(text);
    updateContentSizeWithTextureSize();
}

const std::string& Text::getString() const
{
    return m_labelRenderer ? m_labelRenderer->getString() : kEmpty;
}

int Text::getStringLength() const
{
    return m_labelRenderer ? m_labelRenderer->getStringLength() : 0;
}

void Text::setFontSize(float size)
{
    if (m_labelRenderer) {
        // m_type records how the label was last configured, so it selects the matching size call.
        // The null name passes on a size without a new font.
        if (m_type == Type::TTF) {
            setTrueTypeFont(m_labelRenderer, nullptr, size);
        } else {
            m_labelRenderer->setSystemFontSize(size);
        }
    }
    // Stored even without a label; setFontName later reads it as the size for a TrueType font.
    m_fontSize = size;
    updateContentSizeWithTextureSize();
}

void Text::setFontName(const std::string& name)
{
    if (m_labelRenderer) {
        // Any existing file is taken as a TrueType font, whatever its extension.
        if (fontNameKind(name) != FontNameKind::SYSTEM) {
            setTrueTypeFont(m_labelRenderer, &name, m_fontSize);
            m_type = Type::TTF;
        } else {
            // The last argument says whether the label is leaving a TrueType font, so m_type may
            // only be overwritten after this call.
            setSystemFont(m_labelRenderer, name, m_type == Type::TTF);
            m_type = Type::SYSTEM;
        }
    }
    m_fontName = name;
    updateContentSizeWithTextureSize();
}

void Text::setFontNameAndSize(const std::string& name, float size)
{
    if (m_labelRenderer && fontNameKind(name) != FontNameKind::SYSTEM) {
        // Path and size in one configuration, so the label is rebuilt once.
        setTrueTypeFont(m_labelRenderer, &name, size);
        m_type = Type::TTF;
        m_fontName = name;
        m_fontSize = size;
        updateContentSizeWithTextureSize();
        return;
    }
    if (m_labelRenderer) {
        setSystemFont(m_labelRenderer, name, m_type == Type::TTF);
        m_type = Type::SYSTEM;
    }
    // By now a label is in SYSTEM mode, so setFontSize takes the system branch, and it also does
    // the storing of the size and the refit. Without a label both values are still remembered.
    m_fontName = name;
    setFontSize(size);
}

// ---- Area, alignment, colour

void Text::setTextAreaSize(const Size& size)
{
    if (!m_labelRenderer)
        return;
    m_labelRenderer->setDimensions(size.width, size.height);
    // The area becomes the widget's custom size only while the widget keeps a size of its own.
    // When it follows the label, the refit below derives the size instead.
    if (!m_ignoreSize)
        m_customSize = size;
    updateContentSizeWithTextureSize();
}

const Size& Text::getTextAreaSize() const
{
    return m_labelRenderer ? m_labelRenderer->getDimensions() : Size::ZERO;
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // The label takes both directions in one call, so the other one is read back and passed
    // unchanged.
    if (m_labelRenderer)
        m_labelRenderer->setAlignment(alignment, m_labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return m_labelRenderer ? m_labelRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    if (m_labelRenderer)
        m_labelRenderer->setAlignment(m_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return m_labelRenderer ? m_labelRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

void Text::setTextColor(const Color4B& color)
{
    if (m_labelRenderer)
        m_labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const
{
    return m_labelRenderer ? m_labelRenderer->getTextColor() : Color4B::WHITE;
}

// ---- Effects

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    // No refit follows, as a shadow leaves the label's size alone; enableOutline needs one.
    if (m_labelRenderer)
        m_labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    if (!m_labelRenderer)
        return;
    m_labelRenderer->enableOutline(outlineColor, outlineSize);
    updateContentSizeWithTextureSize();
}

void Text::enableGlow(const Color4B& glowColor)
{
    // Tests m_type, so the font has to be chosen before the glow; copySpecialProperties relies on
    // that order.
    if (m_labelRenderer && m_type == Type::TTF)
        m_labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect()
{
    if (!m_labelRenderer)
        return;
    // This form may take an outline away along with the rest, so the size is refitted whatever was
    // enabled.
    m_labelRenderer->disableEffect();
    updateContentSizeWithTextureSize();
}

void Text::disableEffect(LabelEffect effect)
{
    if (!m_labelRenderer)
        return;
    m_labelRenderer->disableEffect(effect);
    // Only the outline changes the label's size.
    if (effect == LabelEffect::OUTLINE)
        updateContentSizeWithTextureSize();
}

bool Text::isShadowEnabled() const
{
    return m_labelRenderer && m_labelRenderer->isShadowEnabled();
}

Size Text::getShadowOffset() const
{
    return m_labelRenderer ? m_labelRenderer->getShadowOffset() : Size::ZERO;
}

Color4B Text::getShadowColor() const
{
    return m_labelRenderer ? toColor4B(m_labelRenderer->getShadowColor()) : Color4B::BLACK;
}

int Text::getOutlineSize() const
{
    return m_labelRenderer ? static_cast<int>(m_labelRenderer->getOutlineSize()) : 0;
}

LabelEffect Text::getLabelEffectType() const
{
    return m_labelRenderer ? m_labelRenderer->getLabelEffectType() : LabelEffect::NORMAL;
}

Color4B Text::getEffectColor() const
{
    return m_labelRenderer ? toColor4B(m_labelRenderer->getEffectColor()) : Color4B::BLACK;
}

// ---- Label

Size Text::getAutoRenderSize()
{
    if (!m_labelRenderer)
        return Size::ZERO;
    // A widget that follows its label sets no wrapping box during layout, so the current size is
    // already the answer.
    if (m_ignoreSize)
        return m_labelRenderer->getContentSize();
    // Zero dimensions lift the wrapping box for the measurement. The result is copied into a local
    // before the box returns, because restoring it can change the label's size again. The box goes
    // back to the widget's content size, the same one labelScaleChangedWithSize uses.
    m_labelRenderer->setDimensions(0.0f, 0.0f);
    const Size size = m_labelRenderer->getContentSize();
    m_labelRenderer->setDimensions(m_contentSize.width, m_contentSize.height);
    return size;
}

Sprite* Text::getLetter(int index)
{
    return m_labelRenderer ? m_labelRenderer->getLetter(index) : nullptr;
}

void Text::setBlendFunc(const BlendFunc& blendFunc)
{
    if (m_labelRenderer)
        m_labelRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& Text::getBlendFunc() const
{
    return m_labelRenderer ? m_labelRenderer->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

Node* Text::getVirtualRenderer()
{
    return m_labelRenderer;
}

Size Text::getVirtualRendererSize() const
{
    return m_labelRenderer ? m_labelRenderer->getContentSize() : Size::ZERO;
}

// ---- Size and pressing

void Text::updateContentSizeWithTextureSize()
{
    fitContentSizeToRenderer(getVirtualRendererSize());
    // Marked even if the widget's size came out the same: new text or a new font still needs its
    // scale and position worked out again.
    m_labelRendererAdaptDirty = true;
}

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    m_labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    if (!m_labelRendererAdaptDirty)
        return;
    // The mark is cleared only after the layout, so whatever the layout itself touches does not
    // cause a second pass.
    labelScaleChangedWithSize();
    m_labelRendererAdaptDirty = false;
    markFrameDirty();
}

void Text::labelScaleChangedWithSize()
{
    if (!m_labelRenderer)
        return;
    // The widget already has the label's size here, so no stretching is needed and the base for
    // pressing is 1.
    if (m_ignoreSize) {
        m_labelRenderer->setScale(1.0f);
        m_normalScaleValueX = m_normalScaleValueY = 1.0f;
    } else {
        // The label first wraps its text into the widget's box; scaling then makes up whatever
        // difference remains.
        m_labelRenderer->setDimensions(m_contentSize.width, m_contentSize.height);
        const Size& labelSize = m_labelRenderer->getContentSize();
        // Both sizes are divisors below, so a label without extent gets the plain scale and skips
        // the division.
        if (labelSize.width <= 0.0f || labelSize.height <= 0.0f) {
            m_labelRenderer->setScale(1.0f);
            return;
        }
        // For a widget of 200 by 50 and a label of 100 by 50 this gives 2 across and 1 down. The
        // values are kept because the press handlers start from them and return to them.
        m_normalScaleValueX = m_contentSize.width / labelSize.width;
        m_normalScaleValueY = m_contentSize.height / labelSize.height;
        m_labelRenderer->setScaleX(m_normalScaleValueX);
        m_labelRenderer->setScaleY(m_normalScaleValueY);
    }
    m_labelRenderer->setPosition(Vec2(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
}

void Text::onPressStateChangedToNormal()
{
    if (!m_touchScaleChangeEnabled || !m_labelRenderer)
        return;
    m_labelRenderer->setScaleX(m_normalScaleValueX);
    m_labelRenderer->setScaleY(m_normalScaleValueY);
}

void Text::onPressStateChangedToPressed()
{
    if (!m_touchScaleChangeEnabled || !m_labelRenderer)
        return;
    // The offset is added, not multiplied: with the default 0.5 a scale of 1 becomes 1.5 and a
    // scale of 2 becomes 2.5.
    m_labelRenderer->setScaleX(m_normalScaleValueX + m_onSelectedScaleOffset);
    m_labelRenderer->setScaleY(m_normalScaleValueY + m_onSelectedScaleOffset);
}

// Disabling leaves the label's scale as it is.
void Text::onPressStateChangedToDisabled() {}

// ---- Cloning

Widget* Text::createCloneInstance()
{
    return create();
}

void Text::copySpecialProperties(Widget* widget)
{
    // The cast gives null for a widget of another class, and then nothing is copied.
    auto* model = dynamic_cast<Text*>(widget);
    if (!model || !model->m_labelRenderer || !m_labelRenderer)
        return;
    // The name has to precede the size here as well, so that m_type is right for setFontSize and
    // for the glow below.
    setFontName(model->m_fontName);
    setFontSize(model->m_fontSize);
    setTextColor(model->getTextColor());
    setString(model->getString());
    setTouchScaleChangeEnabled(model->m_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->getTextHorizontalAlignment());
    setTextVerticalAlignment(model->getTextVerticalAlignment());
    setTextAreaSize(model->getTextAreaSize());
    // Comes after the font, text and area calls, since those run the refit and could replace a
    // size set earlier.
    setContentSize(model->getContentSize());
    switch (model->getLabelEffectType()) {
    case LabelEffect::OUTLINE:
        m_labelRenderer->enableOutline(model->getEffectColor(), model->getOutlineSize());
        updateContentSizeWithTextureSize();
        break;
    case LabelEffect::GLOW:
        enableGlow(model->getEffectColor());
        break;
    default:
        break;
    }
    // Handled apart from the switch, because a shadow can be on together with an outline or glow.
    // The blur is 0, as the widget does not keep a radius.
    if (model->isShadowEnabled())
        m_labelRenderer->enableShadow(model->getShadowColor(), model->getShadowOffset(), 0);
}

} // namespace gx::ui
