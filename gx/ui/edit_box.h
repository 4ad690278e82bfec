#pragma once
// gx::ui::EditBox: text entry in the platform's own text view over a nine-slice background, with the engine's
// labels showing the text (or its mask, or the placeholder) while nobody edits.

#include "gx/base/color.h"
#include "gx/scene/ime_dispatcher.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <string>

namespace gx {
class Renderer;
enum class TextHAlignment : int32_t;
} // namespace gx

namespace gx::ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

/** Optional observer of an edit box; scripts use the box's handler instead. */
class EditBoxDelegate
{
public:
    /** How an edit ended; 2 is never produced. */
    enum class EditBoxEndAction : int32_t
    {
        UNKNOWN = 0,
        TAB_TO_NEXT = 1,
        RETURN = 3,
    };

    virtual ~EditBoxDelegate() = default;

    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEndWithAction(EditBox* /*editBox*/, EditBoxEndAction /*action*/) {}
};

/**
 * A box the player taps to edit its text in the platform's text view, laid over the box's screen rectangle. The
 * implementation object (made by createEditBoxImpl) owns the labels and the settings; the box holds the background
 * images and moves the GL view clear of the keyboard. Script events "began", "changed", "ended" and "return" reach
 * the handler registered with registerScriptEditBoxHandler. Main thread only.
 */
class EditBox : public Widget, public IMEDelegate
{
public:
    enum class InputMode : int32_t
    {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };

    enum class InputFlag : int32_t
    {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
        LOWERCASE_ALL_CHARACTERS = 5,
    };

    enum class KeyboardReturnType : int32_t
    {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
        NEXT = 5,
    };

    /** Autoreleased, or null when initialisation fails. */
    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::LOCAL);
    static EditBox* create(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                           const std::string& disabledImage = "", TextureResType texType = TextureResType::LOCAL);
    /** From sprites' images; the normal sprite is required, the others may be null. */
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    /** A box on which no init has run (scripts' new); prefer create(). */
    EditBox();
    ~EditBox() override;

    bool initWithSizeAndTexture(const Size& size, const std::string& normalImage,
                                const std::string& pressedImage, const std::string& disabledImage,
                                TextureResType texType = TextureResType::LOCAL);
    bool initWithSizeAndTexture(const Size& size, const std::string& normalImage,
                                TextureResType texType = TextureResType::LOCAL);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite,
                                         Scale9Sprite* pressedSprite, Scale9Sprite* disabledSprite);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    /** "EditBox". */
    std::string getDescription() const override;

    // ---- Background images

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    /** An empty name resets the image and counts as not loaded. */
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    /** Restricted to the image's size first. */
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return m_capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return m_capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return m_capInsetsDisabled; }
    /** The last image each background was asked to load, with its texture type. */
    ResourceData getNormalFile() const;
    ResourceData getPressedFile() const;
    ResourceData getDisabledFile() const;

    // ---- Text and appearance (without an implementation setters do nothing and getters give the defaults)

    /** Null is ignored. */
    void setText(const char* text);
    /** The text view's current text; empty without one. */
    const char* getText() const;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    const char* getFontName() const;
    /** -1 without an implementation. */
    int getFontSize() const;
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    const Color4B& getFontColor() const;
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    const char* getPlaceholderFontName() const;
    int getPlaceholderFontSize() const;
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    const Color4B& getPlaceholderFontColor() const;
    void setInputMode(InputMode inputMode);
    InputMode getInputMode() const;
    void setInputFlag(InputFlag inputFlag);
    InputFlag getInputFlag() const;
    void setReturnType(KeyboardReturnType returnType);
    KeyboardReturnType getReturnType() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    /** In UTF-16 units; negative: no limit. */
    void setMaxLength(int maxLength);
    int getMaxLength() const;

    // ---- Keyboard and scripts

    void openKeyboard() const;
    /** Releases the previous handler first. */
    void registerScriptEditBoxHandler(int handler);
    /** Releases the handler through the script engine; its id becomes 0. */
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return m_scriptEditBoxHandler; }
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return m_delegate; }
    /** The platform implementation (owned), or null. */
    EditBoxImpl* getImpl() const { return m_editBoxImpl; }
    /** The last distance asked of the keyboard-avoidance move. */
    float getAdjustHeight() const { return m_adjustHeight; }

    // ---- Node and widget

    using Widget::setPosition;
    void setPosition(const Vec2& position) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    /** Its scene is on its way out (a transition started): editing ends now, as on exit. */
    void onExitTransitionDidStart() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** Hands the position hook on to the implementation; scheduled every 0.1 s while running. */
    void updatePosition(float dt);

    // ---- Keyboard notifications from the IME dispatcher

    void keyboardWillShow(const IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(const IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(const IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(const IMEKeyboardNotificationInfo& info) override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    /** The widget base's release handling, then editing opens. */
    void releaseUpEvent() override;
    void adaptRenderers() override;

private:
    // The implementation from the platform factory, with its size and the multi-line mode.
    bool initImpl(const Size& size);
    void finishTextureLoad(Scale9Sprite* renderer, Size& textureSize, bool& loaded, bool& adaptDirty,
                           bool textureLoaded);

    Scale9Sprite* m_normalRenderer = nullptr;
    Scale9Sprite* m_pressedRenderer = nullptr;
    Scale9Sprite* m_disabledRenderer = nullptr;
    Rect m_capInsetsNormal;
    Rect m_capInsetsPressed;
    Rect m_capInsetsDisabled;
    Size m_normalTextureSize;
    Size m_pressedTextureSize;
    Size m_disabledTextureSize;
    bool m_normalTextureLoaded = false;
    bool m_pressedTextureLoaded = false;
    bool m_disabledTextureLoaded = false;
    bool m_normalTextureAdaptDirty = true;
    bool m_pressedTextureAdaptDirty = true;
    bool m_disabledTextureAdaptDirty = true;
    std::string m_normalFileName;
    std::string m_pressedFileName;
    std::string m_disabledFileName;
    TextureResType m_normalTexType = TextureResType::LOCAL;
    TextureResType m_pressedTexType = TextureResType::LOCAL;
    TextureResType m_disabledTexType = TextureResType::LOCAL;

    EditBoxImpl* m_editBoxImpl = nullptr;
    EditBoxDelegate* m_delegate = nullptr;
    float m_adjustHeight = 0.0f;
    int m_scriptEditBoxHandler = 0;
};

/** The platform implementation behind an edit box; it knows the box it serves. */
class EditBoxImpl
{
public:
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    /** Null or UTF-8. */
    virtual const char* getText() const = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual const char* getPlaceHolder() const = 0;
    virtual const char* getFontName() const = 0;
    virtual int getFontSize() const = 0;
    virtual const Color4B& getFontColor() const = 0;
    virtual const char* getPlaceholderFontName() const = 0;
    virtual int getPlaceholderFontSize() const = 0;
    virtual const Color4B& getPlaceholderFontColor() const = 0;
    virtual EditBox::InputMode getInputMode() const = 0;
    virtual EditBox::InputFlag getInputFlag() const = 0;
    virtual EditBox::KeyboardReturnType getReturnType() const = 0;
    virtual TextHAlignment getTextHorizontalAlignment() const = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) = 0;
    virtual void onEnter() = 0;
};

/** The platform's implementation for the box; ownership passes to the box. */
EditBoxImpl* createEditBoxImpl(EditBox* editBox);

} // namespace gx::ui
