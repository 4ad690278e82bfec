#pragma once
// gx::ui::Text: a widget showing one label in a system or TrueType font, with alignment, effects and press scaling.

#include "gx/base/color.h"
#include "gx/base/object_factory.h"
#include "gx/scene/blend_protocol.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <string>

namespace gx {
class Label;
class Sprite;
enum class LabelEffect : int32_t;
enum class TextHAlignment : int32_t;
enum class TextVAlignment : int32_t;
} // namespace gx

namespace gx::ui {

/**
 * Forwards string, font, alignment, colour and effects to its label and keeps the widget's size rules: while the
 * widget takes the label's size it grows with the text; otherwise the label is fitted into the widget's size before
 * the next draw. A font name that names an existing file is a TrueType font; any other name a system font. With
 * touch scaling on (and touch enabled) the label grows while pressed. Main thread only.
 */
class Text : public Widget, public BlendProtocol
{
public:
    enum class Type : std::int32_t
    {
        SYSTEM = 0,
        TTF = 1,
    };

    /** An autoreleased widget with an empty label, or null. */
    static Text* create();
    /** One showing the text in the font (a file name or a system font name) at the size. */
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    /** The factory entry under "Text". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A widget on which init has not run (scripts' new); prefer create(). */
    Text() = default;
    ~Text() override;

    using Widget::init;
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);
    /** "Text". */
    std::string getDescription() const override;

    // ---- String and font

    /** Nothing when the label already shows the text. */
    void setString(const std::string& text);
    const std::string& getString() const;
    /** Characters, not bytes. */
    int getStringLength() const;
    /** A TrueType size sets both the font and the rendering size. */
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    /** An existing file switches to TrueType at the stored size; another name back to a system font. */
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return m_fontName; }
    /** Both at once, rebuilding a TrueType label once. */
    void setFontNameAndSize(const std::string& name, float size);
    Type getType() const { return m_type; }

    // ---- Area and alignment (alignment never changes the widget's size)

    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    // ---- Pressing

    /** Only the flag: touches are switched on through setTouchEnabled. */
    void setTouchScaleChangeEnabled(bool enabled) { m_touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return m_touchScaleChangeEnabled; }

    // ---- Effects

    /** The blur radius is not kept: getShadowBlurRadius is always 0. */
    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2.0f, -2.0f),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    /** TrueType only; ignored for a system font. */
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const;
    Size getShadowOffset() const;
    float getShadowBlurRadius() const { return 0.0f; }
    Color4B getShadowColor() const;
    int getOutlineSize() const;
    LabelEffect getLabelEffectType() const;
    Color4B getEffectColor() const;

    // ---- Label

    /** The size the text needs without wrapping. */
    virtual Size getAutoRenderSize();
    /** The label's letter sprite, or null. */
    virtual Sprite* getLetter(int index);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    /** The label. */
    Node* getVirtualRenderer() override;
    /** The label's size. */
    Size getVirtualRendererSize() const override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // After a change that can change the label's size.
    void updateContentSizeWithTextureSize();
    void labelScaleChangedWithSize();

    bool m_touchScaleChangeEnabled = false;
    float m_normalScaleValueX = 1.0f;
    float m_normalScaleValueY = 1.0f;
    std::string m_fontName = "monospace";
    float m_fontSize = 10.0f;
    float m_onSelectedScaleOffset = 0.5f;
    Label* m_labelRenderer = nullptr;
    bool m_labelRendererAdaptDirty = true;
    Type m_type = Type::SYSTEM;
};

} // namespace gx::ui
