#pragma once
// gx::ui::Button: a push button with normal, pressed and disabled nine-slice images and an optional title.

#include "gx/base/color.h"
#include "gx/base/object_factory.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <string>

namespace gx {
class Label;
enum class TextHAlignment : int32_t;
enum class TextVAlignment : int32_t;
} // namespace gx

namespace gx::ui {

class Scale9Sprite;

/**
 * Shows the image of its press state and zooms while pressed; touches and clicks reach scripts through the widget
 * base's callbacks. The images and the title are protected children. Main thread only.
 */
class Button : public Widget
{
public:
    /** An autoreleased button, or null. */
    static Button* create();
    /** One with its three images loaded (empty names load nothing). */
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    /** The factory entry under "Button". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A button on which init has not run (scripts' new); prefer create(). */
    Button();
    ~Button() override;

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType = TextureResType::LOCAL);
    /** "Button". */
    std::string getDescription() const override;

    // ---- Images

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    /** An empty name resets the image; types other than file and frame load nothing but count as loaded. */
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    void resetNormalRender();
    void resetPressedRender();
    void resetDisabledRender();
    ResourceData getNormalFile() const;
    ResourceData getPressedFile() const;
    ResourceData getDisabledFile() const;
    Scale9Sprite* getRendererNormal() const { return m_buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return m_buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return m_buttonDisabledRenderer; }
    virtual Size getNormalTextureSize() const { return m_normalTextureSize; }

    // ---- Nine-slice

    /** Slice drawing forces content adaptation off; turning it off restores the setting in force before. */
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** Insets wider than the texture collapse to its middle. */
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return m_capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return m_capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return m_capInsetsDisabled; }

    // ---- Pressing

    /** Whether a loaded pressed image zooms; without one the normal image always zooms. */
    void setPressedActionEnabled(bool enabled) { m_pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return m_pressedActionEnabled; }
    /** The extra scale while pressed (0.1: pressed scale 1.1). */
    void setZoomScale(float scale) { m_zoomScale = scale; }
    float getZoomScale() const { return m_zoomScale; }

    // ---- Title. Setters make the label on first use.

    /** The font size a title without one takes when setTitleText gives it a text. */
    static constexpr float kFirstTitleFontSize = 12.0f;
    /** Ignored when null or already the title. */
    void setTitleLabel(Label* label);
    Label* getTitleLabel() const { return m_titleRenderer; }
    Label* getTitleRenderer() const { return m_titleRenderer; }
    /** A title without a font size (0 or less) gets kFirstTitleFontSize first. */
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    /** White without a title. */
    Color3B getTitleColor() const;
    /** Bitmap-font titles keep their size. */
    void setTitleFontSize(float size);
    /** −1 without a title. */
    float getTitleFontSize() const;
    /** A ".fnt" file makes a bitmap-font title, another file a TrueType one, any other name a system font. */
    void setTitleFontName(const std::string& fontName);
    /** Name and size in one pass, so that a TrueType title is rebuilt once. */
    void setTitleFontNameAndSize(const std::string& fontName, float size);
    std::string getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);

    // ---- Size

    /** The larger of the title's and the normal image's sizes. */
    virtual Size getNormalSize() const;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void createTitleRenderer();

    /** One image's state, by reference into the members below. */
    struct Image
    {
        Scale9Sprite* renderer;
        std::string& fileName;
        TextureResType& texType;
        Size& textureSize;
        bool& loaded;
        bool& adaptDirty;
    };
    Image normalImage();
    Image pressedImage();
    Image disabledImage();
    void finishTextureSetup(Image& image, bool textureLoaded);
    void resetImage(Image image);

    void setupNormalTexture(bool textureLoaded);
    void setupPressedTexture(bool textureLoaded);
    void setupDisabledTexture(bool textureLoaded);
    /** Sets the title's font from a name (and a size, when given) in one pass. */
    void applyTitleFont(const std::string& fontName, const float* size);
    void updateContentSize();
    void centreTitle();
    Label* ensureTitle();

    Scale9Sprite* m_buttonNormalRenderer = nullptr;
    Scale9Sprite* m_buttonClickedRenderer = nullptr;
    Scale9Sprite* m_buttonDisabledRenderer = nullptr;
    Label* m_titleRenderer = nullptr;
    float m_zoomScale = 0.1f;
    bool m_prevIgnoreSize = true;
    bool m_scale9Enabled = false;
    bool m_pressedActionEnabled = false;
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
    std::string m_clickedFileName;
    std::string m_disabledFileName;
    TextureResType m_normalTexType = TextureResType::LOCAL;
    TextureResType m_pressedTexType = TextureResType::LOCAL;
    TextureResType m_disabledTexType = TextureResType::LOCAL;
    std::string m_fontName;
};

} // namespace gx::ui
