#pragma once
// gx::LabelBMFont: the older bitmap-font label interface, kept for scripts; a node forwarding to one gx::Label.

#include "gx/base/math/vec2.h"
#include "gx/scene/blend_protocol.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label_protocol.h"
#include "gx/scene/node.h"

#include <string>

namespace gx {

class Label;
class Sprite;

/** A bitmap-font label: a node whose only own child, the inner label, does all the work. The wrapper's content
 *  size follows the inner label's; its opacity cascades into it. */
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol
{
public:
    /** An empty label; autoreleased. */
    static LabelBMFont* create();
    /** initWithString on a new label; null when it fails. Autoreleased. */
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0.0f,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    ~LabelBMFont() override;
    /** An empty label, as create() makes it (scripts' `new` makes one). */
    LabelBMFont();

    /** False when the font cannot be used. */
    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0.0f,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    /** The letter sprite of the character at the index; null when it has none. */
    virtual Sprite* getLetter(int letterIndex);

    /** Changes the font only when the file differs from the current one (whatever the offset). */
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return m_fntFile; }

    /** "<LabelBMFont | Tag = %d, Label = '%s'>". */
    std::string getDescription() const override;
    /** The inner label's content size, taken first. */
    const Size& getContentSize() const override;
    /** The letter sprite of character tag, not a child with that tag. */
    Node* getChildByTag(int tag) const override;
    Rect getBoundingBox() const override;
    /** Colours the inner label only. */
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

protected:

    // Takes the inner label's content size.
    void followLabelSize();

    std::string m_fntFile;
    // A child, and retained as well so a removed child cannot leave the wrapper pointing at nothing.
    Label* m_label = nullptr;
};

} // namespace gx
