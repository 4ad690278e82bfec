#pragma once
// gx::ui::UIEditBoxImplIOS: the bridge between an edit box's implementation and the platform's text view: it picks
// the view kind and keyboard, keeps the text within the maximum length and reports the edit back.

#include "gx/platform/native_text_input.h"

#include <memory>
#include <string>

namespace gx::ui {

class EditBoxImplCommon;

/**
 * Owns one text view (multi-line at first) and replaces it when the input mode asks for the other kind, carrying
 * text, colours, fonts and placeholder over. Lengths are UTF-16 units; a cut never splits a surrogate pair. Main
 * thread only.
 */
class UIEditBoxImplIOS : public NativeTextInputDelegate
{
public:
    /** The frame (points) is kept for new views and the default font size; editBox receives the callbacks. */
    UIEditBoxImplIOS(const Rect& frame, EditBoxImplCommon* editBox);
    ~UIEditBoxImplIOS() override;

    UIEditBoxImplIOS(const UIEditBoxImplIOS&) = delete;
    UIEditBoxImplIOS& operator=(const UIEditBoxImplIOS&) = delete;

    /** Mode 0 edits in a multi-line view, any other in a single-line one, with the mode's keyboard. */
    void setInputMode(int mode);
    /** Stored (also outside the table) and applied: 0 secure entry, 1 no auto-correction, 2–5 capitalisation. */
    void setInputFlag(int flag);
    /** Stored; the view's return key from it. */
    void setReturnType(int type);
    void setFont(const NativeFont& font);
    void setTextColor(const Color4B& color);
    void setPlaceholderFont(const NativeFont& font);
    void setPlaceholderTextColor(const Color4B& color);
    void setPlaceHolder(const std::string& utf8);
    void setText(const std::u16string& text);
    void setTextHorizontalAlignment(int alignment);
    /** The view's text. */
    const std::u16string& text() const;
    /** The view's font name; empty without a font. */
    std::string getDefaultFontName() const;
    void setVisible(bool visible);
    void updateFrame(const Rect& frame);
    /** Into the GL view's platform view, as first responder. */
    void openKeyboard();
    /** Resigns first responder and leaves the platform view. */
    void closeKeyboard();
    void doAnimationWhenKeyboardMove(float duration, float distance);
    /** Asks the platform view to post its keyboard-shown notification again. */
    void animationSelector();
    /** 0 unless the return key ended the edit: then 1 for return type 5, 3 for 2, 3 and 4, else 0. */
    int getEndAction() const;
    bool isEditState() const { return m_editState; }

    bool isReturnPressed() const { return m_returnPressed; }
    int getDataInputMode() const { return m_dataInputMode; }
    int getKeyboardReturnType() const { return m_keyboardReturnType; }
    NativeTextInput* getTextInput() const { return m_textInput.get(); }
    const Rect& getFrameRect() const { return m_frameRect; }

    /** The view's return key for a return type (1 done, 2 send, 3 search, 4 go, 5 next, else default). */
    static int returnKeyForType(int type);
    /** The keyboard for an input mode (mode 0 and unknown modes: default). */
    static int keyboardForInputMode(int mode);

    // ---- The text view's delegate

    bool textInputShouldBeginEditing(NativeTextInput* input) override;
    bool textInputShouldChange(NativeTextInput* input, std::size_t location, std::size_t length,
                               const std::u16string& replacement) override;
    void textInputDidChange(NativeTextInput* input) override;
    bool textInputShouldEndEditing(NativeTextInput* input) override;
    bool textInputShouldReturn(NativeTextInput* input) override;

private:
    void setTextInput(std::unique_ptr<NativeTextInput> input);

    std::unique_ptr<NativeTextInput> m_textInput;
    EditBoxImplCommon* m_editBox;
    Rect m_frameRect;
    int m_dataInputMode = 5;
    int m_keyboardReturnType = 0;
    bool m_editState = false;
    bool m_returnPressed = false;
    // Lets a delayed call find out that the bridge is gone.
    std::shared_ptr<bool> m_alive;
};

} // namespace gx::ui
