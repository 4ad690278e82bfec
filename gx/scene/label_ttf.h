#pragma once
// gx::LabelTTF: the older system-font label interface, kept for scripts; a node forwarding to one gx::Label.

#include "gx/scene/blend_protocol.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label_protocol.h"
#include "gx/scene/node.h"

#include <string>

namespace gx {

class Label;

/** A system-font label: a node whose only own child, the render label, does all the work. The wrapper's content
 *  size follows the render label's; its colour and opacity cascade into it. */
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol
{
public:
    /** An empty label; autoreleased. */
    static LabelTTF* create();
    /** initWithString on a new label; autoreleased. */
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    /** initWithStringAndTextDefinition on a new label; autoreleased. */
    static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);

    ~LabelTTF() override;
    /** An empty label, as create() makes it (scripts' `new` makes one). */
    LabelTTF();

    /** Sets the text, size, box, alignments and font name; always true. */
    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    /** Takes the definition, then the text; always true. */
    bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);

    void setString(const std::string& label) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    /** The render label's scale X becomes -1 (flipped) or 1. */
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    void setFontName(const std::string& fontName);
    const std::string& getFontName() const;
    void setFontSize(float fontSize);
    float getFontSize() const;
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const;
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const;

    /** A black shadow of the opacity (0 to 1); the update flag is accepted and not used. */
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool updateTexture = true);
    /** Removes every effect of the render label, not only its shadow. */
    void disableShadow(bool updateTexture = true);
    /** An opaque outline of the size (truncated). */
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool updateTexture = true);
    /** Removes every effect of the render label, not only its outline. */
    void disableStroke(bool updateTexture = true);
    /** The opaque text colour; it does not change the content size. */
    void setFontFillColor(const Color3B& tintColor, bool updateTexture = true);
    void setTextDefinition(const FontDefinition& theDefinition);
    /** A copy of the render label's definition, kept by the wrapper. */
    const FontDefinition& getTextDefinition();

    /** "<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>". */
    std::string getDescription() const override;
    /** The render label's content size, taken first. */
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    /** Takes the render label's content size when it changed, then visits as a node. */
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:

    // A child, and retained as well so a removed child cannot leave the wrapper pointing at nothing.
    Label* m_renderLabel = nullptr;
    bool m_contentDirty = false;
    FontDefinition m_fontDefinition;
};

} // namespace gx
