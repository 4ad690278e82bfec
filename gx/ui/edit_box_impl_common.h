#pragma once
// gx::ui::EditBoxImplCommon: the platform-independent half of an edit box's implementation: the labels shown
// while nobody edits, every setting, the editing cycle and the box's events.

#include "gx/ui/edit_box.h"

#include <string>

namespace gx {
class Label;
} // namespace gx

namespace gx::ui {

/**
 * Keeps the box's settings and shows its text (a mask of "●", one per character, for passwords) or its
 * placeholder in two labels, children of the box, while the platform's text view is hidden. A platform subclass
 * supplies the text view through the native hooks and reports editing through editBoxEditingDidBegin, ...Changed
 * and ...DidEnd. Main thread only.
 */
class EditBoxImplCommon : public EditBoxImpl
{
public:
    /** The password mask of one character. */
    static constexpr const char kPasswordMark[] = "\xE2\x97\x8F";
    /** The labels' margin from the box's left and top edges. */
    static constexpr float kLabelMargin = 5.0f;

    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return m_maxLength; }
    void setTextHorizontalAlignment(TextHAlignment alignment) override;
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    void setText(const char* text) override;
    const char* getText() const override { return m_text.c_str(); }
    void setPlaceHolder(const char* text) override;
    const char* getPlaceHolder() const override { return m_placeHolder.c_str(); }
    const char* getFontName() const override { return m_fontName.c_str(); }
    int getFontSize() const override { return m_fontSize; }
    const Color4B& getFontColor() const override { return m_colText; }
    const char* getPlaceholderFontName() const override { return m_placeholderFontName.c_str(); }
    int getPlaceholderFontSize() const override { return m_placeholderFontSize; }
    const Color4B& getPlaceholderFontColor() const override { return m_colPlaceHolder; }
    EditBox::InputMode getInputMode() const override { return m_editBoxInputMode; }
    EditBox::InputFlag getInputFlag() const override { return m_editBoxInputFlag; }
    EditBox::KeyboardReturnType getReturnType() const override { return m_keyboardReturnType; }
    TextHAlignment getTextHorizontalAlignment() const override { return m_alignment; }
    void doAnimationWhenKeyboardMove(float /*duration*/, float /*distance*/) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& /*position*/) override {}
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& /*anchorPoint*/) override {}
    void updatePosition(float /*dt*/) override {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;

    /** Shows the stored text (or the placeholder while not editing). */
    virtual void refreshInactiveText();
    /** The end of an edit: normal look, not editing, text view hidden, labels refreshed. */
    virtual void onEndEditing(const std::string& text);

    // ---- What the platform reports

    void editBoxEditingDidBegin();
    void editBoxEditingChanged(const std::string& text);
    void editBoxEditingDidEnd(const std::string& text, EditBoxDelegate::EditBoxEndAction action);

    EditBox* getEditBox() const { return m_editBox; }
    Label* getTextLabel() const { return m_label; }
    Label* getPlaceholderLabel() const { return m_labelPlaceHolder; }
    /** The box's content size less the right margin. */
    const Size& getContentSize() const { return m_contentSize; }

protected:
    // ---- Native hooks of the platform

    virtual void createNativeControl(const Rect& frame) = 0;
    virtual void setNativeFont(const char* fontName, int fontSize) = 0;
    virtual void setNativeFontColor(const Color4B& color) = 0;
    virtual void setNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void setNativeInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setNativeInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setNativeReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual void setNativeTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setNativeText(const char* text) = 0;
    virtual void setNativePlaceHolder(const char* text) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    virtual void updateNativeFrame(const Rect& rect) = 0;
    virtual const char* getNativeDefaultFontName() = 0;
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;
    virtual void setNativeMaxLength(int /*maxLength*/) {}

    EditBox* m_editBox;

private:
    void initInactiveLabels(const Size& size);
    void placeInactiveLabels(const Size& size);
    void setInactiveText(const char* text);
    void refreshLabelAlignment();
    // The box's script event, only when it has a handler.
    void sendScriptEvent(const char* name);

    Label* m_label = nullptr;
    Label* m_labelPlaceHolder = nullptr;
    EditBox::InputMode m_editBoxInputMode = EditBox::InputMode::SINGLE_LINE;
    EditBox::InputFlag m_editBoxInputFlag = EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    EditBox::KeyboardReturnType m_keyboardReturnType = EditBox::KeyboardReturnType::DEFAULT;
    TextHAlignment m_alignment;
    std::string m_text;
    std::string m_placeHolder;
    std::string m_fontName;
    std::string m_placeholderFontName;
    int m_fontSize = -1;
    int m_placeholderFontSize = -1;
    Color4B m_colText{255, 255, 255, 255};
    Color4B m_colPlaceHolder{166, 166, 166, 255};
    int m_maxLength = -1;
    Size m_contentSize;
    bool m_editingMode = false;
};

} // namespace gx::ui
