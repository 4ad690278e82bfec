#pragma once
// The headless stand-in for the platform's single- and multi-line text views: it keeps what it is told and edits
// its text as tests drive it (typing, pasting, compositions, the return key, a tap elsewhere).

#include "gx/platform/native_text_input.h"

#include <memory>
#include <vector>

namespace gx {

/**
 * Both view kinds. The text is UTF-16; typing and pasting ask the delegate first, a composition's marked text joins
 * the text without asking (as the device's input methods do) and the commit reports the change again. The
 * multi-line kind has a placeholder label whose alpha follows the text, and its return key types a line break.
 * Never logs the text. Main thread only.
 */
class NativeTextInputLinux : public NativeTextInput
{
public:
    NativeTextInputLinux(Kind kind, const Rect& frame);
    ~NativeTextInputLinux() override;

    NativeTextInputLinux(const NativeTextInputLinux&) = delete;
    NativeTextInputLinux& operator=(const NativeTextInputLinux&) = delete;

    /** Every view alive, in creation order. */
    static const std::vector<NativeTextInputLinux*>& getLiveViews();
    /** The view that is first responder, or null. */
    static NativeTextInputLinux* getFirstResponder();

    Kind getKind() const override { return m_kind; }

    void setDelegate(NativeTextInputDelegate* delegate) override { m_delegate = delegate; }
    NativeTextInputDelegate* getDelegate() const { return m_delegate; }
    const std::u16string& getText() const override { return m_text; }
    void setText(const std::u16string& text) override;
    const std::string& getPlaceholder() const override { return m_placeholder; }
    void setPlaceholder(const std::string& utf8) override;
    const Color4B& getTextColor() const override { return m_textColor; }
    void setTextColor(const Color4B& color) override { m_textColor = color; }
    const NativeFont& getFont() const override { return m_font; }
    void setFont(const NativeFont& font) override { m_font = font; }
    const Color4B& getPlaceholderTextColor() const override { return m_placeholderTextColor; }
    void setPlaceholderTextColor(const Color4B& color) override { m_placeholderTextColor = color; }
    const NativeFont& getPlaceholderFont() const override { return m_placeholderFont; }
    void setPlaceholderFont(const NativeFont& font) override { m_placeholderFont = font; }
    bool isSecureTextEntry() const override { return m_secureTextEntry; }
    void setSecureTextEntry(bool secure) override { m_secureTextEntry = secure; }
    int getAlignment() const override { return m_alignment; }
    void setTextHorizontalAlignment(int alignment) override { m_alignment = alignment; }

    void setKeyboardType(int type) override { m_keyboardType = type; }
    int getKeyboardType() const override { return m_keyboardType; }
    void setReturnKeyType(int type) override { m_returnKeyType = type; }
    int getReturnKeyType() const override { return m_returnKeyType; }
    void setAutocorrectionType(int type) override { m_autocorrectionType = type; }
    int getAutocorrectionType() const override { return m_autocorrectionType; }
    void setAutocapitalizationType(int type) override { m_autocapitalizationType = type; }
    int getAutocapitalizationType() const override { return m_autocapitalizationType; }

    void setHidden(bool hidden) override { m_hidden = hidden; }
    bool isHidden() const override { return m_hidden; }
    void setFrame(const Rect& frame) override { m_frame = frame; }
    const Rect& getFrame() const override { return m_frame; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return m_firstResponder; }
    void addToHostView() override;
    void removeFromSuperview() override;
    bool hasSuperview() const override { return m_inHostView; }
    bool hasMarkedText() const override { return m_markedLength > 0; }

    /** The multi-line kind's placeholder label: 1 shown, 0 hidden. */
    float getPlaceholderAlpha() const { return m_placeholderAlpha; }

    // ---- What the player does (false when refused: not first responder, text not UTF-8, or the delegate)

    /** Types the text at the end (after any marked text is committed by the typing). */
    bool type(const std::string& utf8);
    /** Pastes over the UTF-16 range (location, length). */
    bool paste(std::size_t location, std::size_t length, const std::string& utf8);
    /** Composes: the marked text becomes this, without a length check; the change is reported. */
    bool compose(const std::string& utf8);
    /** Ends the composition, keeping the marked text; the change is reported again. */
    bool commitComposition();
    /** The return key: the single-line kind asks its delegate, the multi-line kind types a line break. */
    bool pressReturn();
    /** A tap outside the view: it resigns first responder. */
    bool tapElsewhere();

private:
    // The multi-line kind shows its placeholder label while the text is empty.
    void refreshPlaceholderLabel();
    bool replace(std::size_t location, std::size_t length, const std::u16string& replacement);

    Kind m_kind;
    NativeTextInputDelegate* m_delegate = nullptr;
    std::u16string m_text;
    std::string m_placeholder;
    Color4B m_textColor{0, 0, 0, 255};
    NativeFont m_font;
    Color4B m_placeholderTextColor{191, 191, 191, 255};
    NativeFont m_placeholderFont;
    bool m_secureTextEntry = false;
    int m_alignment = 0;
    int m_keyboardType = kKeyboardDefault;
    int m_returnKeyType = kReturnKeyDefault;
    int m_autocorrectionType = kAutocorrectionDefault;
    int m_autocapitalizationType = kCapitalizationSentences;
    bool m_hidden = true;
    Rect m_frame;
    bool m_firstResponder = false;
    bool m_inHostView = false;
    std::size_t m_markedLength = 0;
    float m_placeholderAlpha = 0.0f;
    // Expires with the view: a delegate may delete it from inside a call.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace gx
