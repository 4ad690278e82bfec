/*
 * Presents a system-font text as a node by wrapping a Label child and forwarding calls to it. The
 * child holds the text, font and effects; the wrapper keeps its own anchor point and a content
 * size copied from the child. Setters that can change the text's extent set m_contentDirty, and
 * visit then copies the size before drawing. getContentSize and getBoundingBox copy it at once, so
 * they are right even between frames. The two create overloads with arguments build on the plain
 * create and then initialise the child.
 */
#include "gx/scene/label_ttf.h"

#include "gx/scene/label.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace gx {

LabelTTF* LabelTTF::create()
{
    auto* label = new (std::nothrow) LabelTTF();
    // The constructor cannot report failure, so a missing child is detected here. The label is
    // deleted directly because it has not been autoreleased yet. The other methods use
    // m_renderLabel without a null check and rely on this.
    if (label && !label->m_renderLabel) {
        delete label;
        return nullptr;
    }
    if (label)
        label->autorelease();
    return label;
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    LabelTTF* label = create();
    if (label)
        label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    return label;
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition)
{
    LabelTTF* label = create();
    if (label)
        label->initWithStringAndTextDefinition(string, textDefinition);
    return label;
}

LabelTTF::LabelTTF()
{
    m_renderLabel = Label::create();
    if (m_renderLabel) {
        // A reference of its own besides the one held by the child list, so the pointer stays
        // valid even if the child is removed. The destructor gives it back.
        m_renderLabel->retain();
        // The child sits with its lower left corner at the wrapper's origin, so once the sizes
        // match it covers the wrapper's box.
        m_renderLabel->setAnchorPoint(Vec2(0.0f, 0.0f));
        addChild(m_renderLabel);
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Colour and opacity set on the wrapper reach the text only by cascading to the child.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

LabelTTF::~LabelTTF()
{
    if (m_renderLabel)
        m_renderLabel->release();
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    m_renderLabel->setString(string);
    m_renderLabel->setSystemFontSize(fontSize);
    m_renderLabel->setDimensions(dimensions.width, dimensions.height);
    m_renderLabel->setAlignment(hAlignment, vAlignment);
    m_renderLabel->setSystemFontName(fontName);
    // The wrapper's size is not updated here but on the next visit or size query.
    m_contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition)
{
    m_renderLabel->setFontDefinition(textDefinition);
    m_renderLabel->setString(string);
    m_contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& label)
{
    m_renderLabel->setString(label);
    m_contentDirty = true;
}

const std::string& LabelTTF::getString() const
{
    return m_renderLabel->getString();
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc)
{
    // Blending does not alter the size of the text, so the content is not marked dirty.
    m_renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const
{
    return m_renderLabel->getBlendFunc();
}

void LabelTTF::setFlippedX(bool flippedX)
{
    // Flipping sets the child's scale to 1 or -1 and replaces any other scale given to that child
    // on this axis. The wrapper's own scale is untouched.
    m_renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY)
{
    m_renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::setFontName(const std::string& fontName)
{
    m_renderLabel->setSystemFontName(fontName);
    m_contentDirty = true;
}

const std::string& LabelTTF::getFontName() const
{
    return m_renderLabel->getSystemFontName();
}

void LabelTTF::setFontSize(float fontSize)
{
    m_renderLabel->setSystemFontSize(fontSize);
    m_contentDirty = true;
}

float LabelTTF::getFontSize() const
{
    return m_renderLabel->getSystemFontSize();
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    m_renderLabel->setDimensions(dimensions.width, dimensions.height);
    m_contentDirty = true;
}

const Size& LabelTTF::getDimensions() const
{
    return m_renderLabel->getDimensions();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    // The label takes both alignments in one call, so the current vertical one is read back and
    // passed along unchanged.
    m_renderLabel->setAlignment(alignment, m_renderLabel->getVerticalAlignment());
    m_contentDirty = true;
}

TextHAlignment LabelTTF::getHorizontalAlignment() const
{
    return m_renderLabel->getHorizontalAlignment();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment)
{
    m_renderLabel->setAlignment(m_renderLabel->getHorizontalAlignment(), alignment);
    m_contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const
{
    return m_renderLabel->getVerticalAlignment();
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool /*updateTexture*/)
{
    // Clamped as an int before narrowing, since a larger value would wrap around in 8 bits.
    // Opacity 0.5 gives 127, and 1.5 gives 382, which becomes 255.
    const auto alpha = static_cast<uint8_t>(std::clamp(static_cast<int>(shadowOpacity * 255.0f), 0, 255));
    m_renderLabel->enableShadow(Color4B(0, 0, 0, alpha), shadowOffset, static_cast<int>(shadowBlur));
    m_contentDirty = true;
}

void LabelTTF::disableShadow(bool /*updateTexture*/)
{
    m_renderLabel->disableEffect();
    m_contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool /*updateTexture*/)
{
    // The stroke is opaque and its width is cut to whole units, so 2.9 becomes 2.
    m_renderLabel->enableOutline(Color4B(strokeColor, 255), static_cast<int>(strokeSize));
    m_contentDirty = true;
}

void LabelTTF::disableStroke(bool /*updateTexture*/)
{
    m_renderLabel->disableEffect();
    m_contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool /*updateTexture*/)
{
    // Sets the text colour of the child, not the node colour, so a tint on the wrapper is kept
    // apart from it.
    m_renderLabel->setTextColor(Color4B(tintColor, 255));
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition)
{
    m_renderLabel->setFontDefinition(theDefinition);
    m_contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition()
{
    // The reference returned points to a copy held in this object. The next call overwrites it,
    // and later changes to the label do not show in it until then.
    m_fontDefinition = m_renderLabel->getFontDefinition();
    return m_fontDefinition;
}

std::string LabelTTF::getDescription() const
{
    // Large enough for any finite float under %f, which takes at most 39 digits, a point, six
    // decimals and a sign. A size of 24 prints as 24.000000.
    char size[64];
    std::snprintf(size, sizeof size, "%f", static_cast<double>(m_renderLabel->getSystemFontSize()));
    return "<LabelTTF | FontName = " + m_renderLabel->getSystemFontName() + ", FontSize = " + size + ", Label = '" +
           m_renderLabel->getString() + "'>";
}

const Size& LabelTTF::getContentSize() const
{
    // The size is stored in the node although the method is const, because Node returns a
    // reference to its own field. Callers thus get the text's current size without waiting for a
    // visit.
    const_cast<LabelTTF*>(this)->setContentSize(m_renderLabel->getContentSize());
    return Node::getContentSize();
}

Rect LabelTTF::getBoundingBox() const
{
    // Copied here as well, so the box is right whether or not Node asks getContentSize for the
    // size.
    const_cast<LabelTTF*>(this)->setContentSize(m_renderLabel->getContentSize());
    return Node::getBoundingBox();
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (m_contentDirty) {
        // Must precede Node::visit, because the anchor point is a fraction of the content size and
        // an old size would put the text in the wrong place for this frame.
        setContentSize(m_renderLabel->getContentSize());
        m_contentDirty = false;
        markFrameDirty();
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace gx
