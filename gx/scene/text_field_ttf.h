#pragma once
// gx::TextFieldTTF: a label that takes keyboard text through the IME dispatcher, with placeholder, password mask
// and a blinking cursor; gx::TextFieldDelegate watches and may veto its changes.

#include "gx/events/event_keyboard.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/ime_dispatcher.h"
#include "gx/scene/label.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gx {

class Camera;
class Renderer;
class TextFieldTTF;

/** Hears a text field's changes before they happen; true from a hook vetoes the change. */
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;

    /** Before the field takes the keyboard. */
    virtual bool onAttachWithIME(TextFieldTTF* /*sender*/) { return false; }
    /** Before the field gives the keyboard up. */
    virtual bool onDetachWithIME(TextFieldTTF* /*sender*/) { return false; }
    /** Before typed text (UTF-8, length in bytes) joins the field; a lone "\n" asks whether the field may detach. */
    virtual bool onInsertText(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/) { return false; }
    /** Before the last character (its bytes) is deleted. */
    virtual bool onDeleteBackward(TextFieldTTF* /*sender*/, const char* /*deletedText*/, size_t /*length*/)
    {
        return false;
    }
    /** Before each visit; true skips the field this frame. */
    virtual bool onVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                         uint32_t /*flags*/)
    {
        return false;
    }
};

/**
 * A label showing what was typed into it (or, while empty, a placeholder in its own colour). Secure entry shows one
 * password style text per character; the typed text itself stays as typed. With the cursor enabled, editing happens
 * at the cursor, which blinks (TrueType and bitmap fonts) and follows touches and control keys. Main thread only.
 */
class TextFieldTTF : public Label, public IMEDelegate
{
public:
    /** Cursor blink half period, seconds. */
    static constexpr float kCursorBlinkHalfPeriod = 0.5f;

    /** A field of that font (a TrueType file when one exists by that name, else a system font) in a box. */
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);
    /** A field of that font, as wide as its text. */
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    /** Takes the keyboard through the dispatcher and shows it on the director's view. */
    bool attachWithIME() override;
    /** Gives the keyboard up through the dispatcher and hides it. */
    bool detachWithIME() override;

    virtual const Color4B& getPlaceHolderColor() const { return m_colorSpaceHolder; }
    /** The colour with alpha 255. */
    virtual void setPlaceHolderColor(const Color3B& color);
    virtual void setPlaceHolderColor(const Color4B& color);
    /** Inserts the whole text as if typed. */
    virtual void appendString(const std::string& text);
    /** Shown while the field is empty (and, with the cursor enabled, not attached). */
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return m_placeHolder; }
    virtual void setSecureTextEntry(bool value);
    /** The mask of one character; empty is ignored. */
    virtual void setPasswordStyleText(const std::string& text);
    virtual bool isSecureTextEntry() const { return m_secureTextEntry; }

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    /** Keeps what comes before the first "\n" (and a "\n" ends the input by detaching). */
    void insertText(const char* text, size_t length) override;
    /** Deletes one character: the last one, or the one before the cursor. */
    void deleteBackward() override;
    const std::string& getContentText() override { return m_inputText; }
    /** Escape detaches; home, end and the arrows move the cursor; delete removes the character at it. */
    void onControlKey(EventKeyboard::KeyCode keyCode) override;

    /** The typed text; the label shows it masked, with the cursor, or shows the placeholder. */
    void setString(const std::string& text) override;
    const std::string& getString() const override { return m_inputText; }
    /** The colour of typed text. */
    void setTextColor(const Color4B& color) override;
    using Label::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    /** Blinks the cursor. */
    void update(float delta) override;

    const std::string& getPasswordStyleText() const { return m_passwordStyleText; }
    /** The characters of the mask of a text of that many characters: the style text's times the count
     *  (saturating), known before the mask is made. */
    size_t passwordMaskLength(size_t characters) const;
    /** What the field shows for a text of that many characters while its entry is secure: the style text once a
     *  character, cut (logged) at Label::kMaxStringLength characters, as no label shows more. */
    std::string passwordMask(size_t characters) const;
    /** The mask of the text's characters. */
    std::string passwordMaskOf(const std::string& text) const;
    /** Editing at a cursor; it blinks for TrueType and bitmap-font fields. */
    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return m_cursorEnabled; }
    /** In characters; ignored beyond the character count or while the cursor is off. */
    void setCursorPosition(size_t position);
    size_t getCursorPosition() const { return m_cursorPosition; }
    void setCursorChar(char cursor);
    char getCursorChar() const { return m_cursorChar; }
    /** Places the cursor before the letter under the screen point, or at the end when the point is in the field
     *  but on no letter. */
    void setCursorFromPoint(const Vec2& point, const Camera* camera);
    /** Seconds left of the blink phase: the cursor shows while this is ≥ 0. */
    float getCursorShowingTime() const { return m_cursorShowingTime; }
    bool isAttachedWithIME() const { return m_isAttachWithIME; }

    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return m_delegate; }
    /** UTF-8 characters of the typed text. */
    size_t getCharCount() const { return m_charCount; }

protected:
    /** Text colour (or node colour for bitmap fonts). */
    void applyColor(const Color4B& color);
    /** The cursor text inserted into what is shown, while attached with the cursor enabled. */
    void makeStringSupportCursor(std::string& displayText);
    /** Whether the label kind blinks its cursor and writes "\b" before it. */
    bool hasLetterSprites() const;

    TextFieldDelegate* m_delegate = nullptr;
    size_t m_charCount = 0;
    std::string m_inputText;
    std::string m_placeHolder;
    Color4B m_colorSpaceHolder{127, 127, 127, 255};
    Color4B m_colorText{255, 255, 255, 255};
    bool m_secureTextEntry = false;
    std::string m_passwordStyleText;
    bool m_cursorEnabled = false;
    size_t m_cursorPosition = 0;
    char m_cursorChar = '|';
    float m_cursorShowingTime = 0.0f;
    bool m_isAttachWithIME = false;

private:
    TextFieldTTF(const TextFieldTTF&) = delete;
    TextFieldTTF& operator=(const TextFieldTTF&) = delete;
};

} // namespace gx
