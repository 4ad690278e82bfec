#pragma once
// gx::ui::TextField: text entry drawn by the engine: an editable label that takes the keyboard through the IME
// dispatcher, with a maximum length, a password mask, an optional touch area and four events per frame.

#include "gx/base/object_factory.h"
#include "gx/scene/text_field_ttf.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx::ui {

/** The text field's editable label: it keeps to the maximum length and notes what happened as four flags. */
class UIGXTextField : public TextFieldTTF, public TextFieldDelegate
{
public:
    /** An empty system-font label, autoreleased (no init runs). */
    static UIGXTextField* create();

    UIGXTextField() = default;
    ~UIGXTextField() override = default;

    /** The node's enter, then it becomes its own delegate. */
    void onEnter() override;
    /** Keeps within the maximum length (characters); a newline goes through to end the input. */
    void insertText(const char* text, size_t length) override;

    void setMaxLengthEnabled(bool enabled) { m_maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return m_maxLengthEnabled; }
    void setMaxLength(int length) { m_maxLength = length; }
    int getMaxLength() const { return m_maxLength; }
    /** Characters of the typed text. */
    int getCharCount() const { return static_cast<int>(TextFieldTTF::getCharCount()); }
    /** Shows the mask once per character of the text (at most the maximum length when enabled); the typed text
     *  stays as it is. */
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { m_attachWithIME = attach; }
    bool getAttachWithIME() const { return m_attachWithIME; }
    void setDetachWithIME(bool detach) { m_detachWithIME = detach; }
    bool getDetachWithIME() const { return m_detachWithIME; }
    void setInsertText(bool insert) { m_insertText = insert; }
    bool getInsertText() const { return m_insertText; }
    void setDeleteBackward(bool deleteBackward) { m_deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return m_deleteBackward; }

    bool onAttachWithIME(TextFieldTTF* sender) override;
    bool onDetachWithIME(TextFieldTTF* sender) override;
    bool onInsertText(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onDeleteBackward(TextFieldTTF* sender, const char* deletedText, size_t length) override;

private:
    bool m_maxLengthEnabled = false;
    int m_maxLength = 0;
    bool m_attachWithIME = false;
    bool m_detachWithIME = false;
    bool m_insertText = false;
    bool m_deleteBackward = false;
};

/**
 * A widget around the editable label. A touch on it attaches the keyboard, a touch elsewhere detaches it; events
 * arrive once per frame in the order detach, attach, delete, insert. Font names that are existing files are
 * TrueType fonts, or bitmap fonts when they end in ".fnt" in any case; other names are system fonts. Until init
 * has made the label (a field from scripts' new), setters change nothing and getters answer empty values. Main
 * thread only.
 */
class TextField : public Widget
{
public:
    enum class EventType : int32_t
    {
        ATTACH_WITH_IME = 0,
        DETACH_WITH_IME = 1,
        INSERT_TEXT = 2,
        DELETE_BACKWARD = 3,
    };

    enum class FontType : int32_t
    {
        SYSTEM = 0,
        TTF = 1,
        BMFONT = 2,
    };

    using TextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    /** The factory entry under "TextField". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A field on which init has not run (scripts' new); prefer create(). */
    TextField();
    ~TextField() override;

    bool init() override;
    /** "TextField". */
    std::string getDescription() const override;

    // ---- Text

    void setString(const std::string& text);
    const std::string& getString() const;
    /** Characters the label shows: the text, its mask, or the placeholder while empty. */
    int getStringLength() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setCursorEnabled(bool enabled);
    void setCursorChar(char cursor);
    void setCursorPosition(std::size_t position);
    void setCursorFromPoint(const Vec2& point, const Camera* camera);

    // ---- Fonts

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return m_fontName; }
    void setFontSize(int size);
    int getFontSize() const { return m_fontSize; }
    FontType getFontType() const { return m_fontType; }

    // ---- Limits and password

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const;
    /** Cuts the current text at once when the limit is enabled. */
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const;
    /** Redraws the mask at once. */
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const;

    // ---- IME and events

    void attachWithIME();
    /** The touch missed: the keyboard goes. */
    virtual void didNotSelectSelf();
    /** Replaces the previous callback. */
    void addEventListener(const TextFieldCallback& callback);
    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    void setInsertText(bool insert);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    // ---- Touch area

    void setTouchAreaEnabled(bool enabled) { m_useTouchArea = enabled; }
    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(m_touchWidth, m_touchHeight); }

    bool hitTest(const Vec2& point, const Camera* camera, Vec3* outHit) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    virtual Size getAutoRenderSize();
    void onEnter() override;
    /** Delivers the frame's events. */
    void update(float dt) override;

    UIGXTextField* getRenderer() const { return m_textFieldRenderer; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    void textfieldRendererScaleChangedWithSize();
    void refitToRenderer();
    void sendEvent(EventType type);

    UIGXTextField* m_textFieldRenderer = nullptr;
    float m_touchWidth = 0.0f;
    float m_touchHeight = 0.0f;
    bool m_useTouchArea = false;
    TextFieldCallback m_eventCallback;
    bool m_textFieldRendererAdaptDirty = true;
    std::string m_fontName = "monospace";
    int m_fontSize = 10;
    FontType m_fontType = FontType::SYSTEM;
};

} // namespace gx::ui
