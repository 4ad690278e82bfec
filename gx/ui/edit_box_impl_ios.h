#pragma once
// gx::ui::EditBoxImplIOS: the edit box's implementation over the platform's text views, through the bridge.

#include "gx/platform/native_text_input.h"
#include "gx/ui/edit_box_impl_common.h"

#include <memory>
#include <string>

namespace gx::ui {

class UIEditBoxImplIOS;

/** Turns the native hooks into messages to the bridge: frames and font sizes in points, faces by name. */
class EditBoxImplIOS : public EditBoxImplCommon
{
public:
    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS() override;

    bool isEditing() override;
    /** The text view's text without U+FFFC. */
    const char* getText() const override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;

    /** The bridge; null before initWithSize. */
    UIEditBoxImplIOS* getSystemControl() const { return m_systemControl.get(); }

    /** "fonts/Marker Felt.ttf" → "Marker Felt". */
    static std::string fontFaceName(const std::string& fontName);

protected:
    void createNativeControl(const Rect& frame) override;
    void setNativeFont(const char* fontName, int fontSize) override;
    void setNativeFontColor(const Color4B& color) override;
    void setNativePlaceholderFont(const char* fontName, int fontSize) override;
    void setNativePlaceholderFontColor(const Color4B& color) override;
    void setNativeInputMode(EditBox::InputMode inputMode) override;
    void setNativeInputFlag(EditBox::InputFlag inputFlag) override;
    void setNativeReturnType(EditBox::KeyboardReturnType returnType) override;
    void setNativeTextHorizontalAlignment(TextHAlignment alignment) override;
    void setNativeText(const char* text) override;
    void setNativePlaceHolder(const char* text) override;
    void setNativeVisible(bool visible) override;
    void updateNativeFrame(const Rect& rect) override;
    const char* getNativeDefaultFontName() override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;

private:
    // The platform font for a name and size: face by name, size -1 as 2/3 of the frame height.
    NativeFont constructFont(const char* fontName, int fontSize) const;

    std::unique_ptr<UIEditBoxImplIOS> m_systemControl;
    mutable std::string m_nativeText;
    std::string m_defaultFontName;
};

} // namespace gx::ui
