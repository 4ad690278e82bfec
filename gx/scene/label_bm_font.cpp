/*
 * Presents a bitmap-font label as a node that hands text, font, layout and colour to an inner
 * Label created in the constructor. Setters that can alter the layout forward the value and then
 * copy the inner label's size to the wrapper through followLabelSize, and getContentSize repeats
 * that copy on reading. The other methods mostly pass straight through and rely on the inner label
 * existing, which both create functions check before returning an object.
 */
#include "gx/scene/label_bm_font.h"

#include "gx/scene/label.h"
#include "gx/scene/sprite.h"

#include <cstdio>
#include <new>

namespace gx {

LabelBMFont* LabelBMFont::create()
{
    auto* label = new (std::nothrow) LabelBMFont();
    // A constructor cannot return failure, so a missing inner label is detected here.
    if (label && !label->m_label) {
        delete label;
        return nullptr;
    }
    if (label)
        label->autorelease();
    return label;
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    auto* label = new (std::nothrow) LabelBMFont();
    if (!label)
        return nullptr;
    // The inner label is tested first because initWithString dereferences it unchecked.
    if (!label->m_label || !label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelBMFont::LabelBMFont()
{
    m_label = Label::create();
    if (m_label) {
        m_label->retain();
        // With its lower-left corner as anchor, the inner label fills the wrapper's box from the
        // origin. The wrapper's own anchor is the centre: for a 100 by 20 text it lies at (50,
        // 10).
        m_label->setAnchorPoint(Vec2(0.0f, 0.0f));
        addChild(m_label);
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
}

LabelBMFont::~LabelBMFont()
{
    // Gives back the constructor's own retain; the reference held through the child list is
    // separate.
    if (m_label)
        m_label->release();
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    // The font comes first, so when it cannot be used m_fntFile and the text keep their earlier
    // values.
    if (!m_label->setBMFontFilePath(fntFile, imageOffset, 0.0f))
        return false;
    m_fntFile = fntFile;
    m_label->setMaxLineWidth(width);
    // The inner setter takes both alignments, so the current vertical one is passed back
    // unchanged.
    m_label->setAlignment(alignment, m_label->getVerticalAlignment());
    m_label->setString(str);
    followLabelSize();
    return true;
}

void LabelBMFont::followLabelSize()
{
    setContentSize(m_label->getContentSize());
}

void LabelBMFont::setString(const std::string& newString)
{
    m_label->setString(newString);
    followLabelSize();
}

const std::string& LabelBMFont::getString() const
{
    return m_label->getString();
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    m_label->setAlignment(alignment, m_label->getVerticalAlignment());
    followLabelSize();
}

void LabelBMFont::setWidth(float width)
{
    m_label->setMaxLineWidth(width);
    // A new line width can rewrap the text and so change its height as well.
    followLabelSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_label->setLineBreakWithoutSpace(breakWithoutSpace);
    followLabelSize();
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc)
{
    m_label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const
{
    return m_label->getBlendFunc();
}

Sprite* LabelBMFont::getLetter(int letterIndex)
{
    return m_label->getLetter(letterIndex);
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset)
{
    if (fntFile == m_fntFile)
        return;
    m_fntFile = fntFile;
    m_label->setBMFontFilePath(fntFile, imageOffset, 0.0f);
}

std::string LabelBMFont::getDescription() const
{
    char tag[64];
    std::snprintf(tag, sizeof tag, "<LabelBMFont | Tag = %d, Label = '", m_tag);
    return tag + m_label->getString() + "'>";
}

const Size& LabelBMFont::getContentSize() const
{
    // Reading refreshes the stored size, so changes that reached the inner label by another route
    // are seen too. The cast is needed because followLabelSize writes to the node.
    const_cast<LabelBMFont*>(this)->followLabelSize();
    return Node::getContentSize();
}

Node* LabelBMFont::getChildByTag(int tag) const
{
    // The tag serves as a letter index, so tag 0 asks for the first letter, and the inner label
    // itself cannot be found this way.
    return m_label->getLetter(tag);
}

Rect LabelBMFont::getBoundingBox() const
{
    return Node::getBoundingBox();
}

void LabelBMFont::setColor(const Color3B& color)
{
    // Node::setColor is not called, so the wrapper's own colour stays as it was.
    m_label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    // Set directly as well as through the loop, so the inner label, which isOpacityModifyRGB
    // reads, is updated even if it has been removed from the children.
    m_label->setOpacityModifyRGB(isOpacityModifyRGB);
    for (Node* child : getChildren())
        child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const
{
    return m_label->isOpacityModifyRGB();
}

} // namespace gx
