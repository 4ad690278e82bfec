#pragma once
// gx::ui::Slider: a horizontal bar with a progress image and a ball that a touch drags to an integer percent.

#include "gx/base/object_factory.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx::ui {

class Scale9Sprite;

/**
 * The percent runs from 0 to a maximum (100 by default). Touches on the ball or the bar move the ball, cut the
 * progress image to the percent and report down, changed, up and cancel events. A maximum of 0 or less, or a bar of
 * no length, leaves the ball at the bar's start and touches at percent 0. Main thread only.
 */
class Slider : public Widget
{
public:
    enum class EventType : std::int32_t
    {
        ON_PERCENTAGE_CHANGED = 0,
        ON_SLIDEBALL_DOWN = 1,
        ON_SLIDEBALL_UP = 2,
        ON_SLIDEBALL_CANCEL = 3,
    };
    using SliderCallback = std::function<void(Ref*, EventType)>;

    /** An autoreleased slider without images, or null. */
    static Slider* create();
    /** One with its bar and normal ball loaded. */
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType texType = TextureResType::LOCAL);
    /** The factory entry under "Slider". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A slider on which init has not run (scripts' new); prefer create(). */
    Slider();
    ~Slider() override;

    /** "Slider". */
    std::string getDescription() const override;

    // ---- Images. An empty name resets the image; types other than file and frame load nothing.

    /** The widget's natural size follows the bar. */
    void loadBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    /** Without a pressed image the normal ball zooms while pressed. */
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::LOCAL);
    /** Without a disabled image the normal ball is drawn grey while disabled. */
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    ResourceData getBackFile() const;
    ResourceData getProgressBarFile() const;
    ResourceData getBallNormalFile() const;
    ResourceData getBallPressedFile() const;
    ResourceData getBallDisabledFile() const;

    Sprite* getSlidBallNormalRenderer() const { return m_slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return m_slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return m_slidBallDisabledRenderer; }
    /** The node whose position is the ball's. */
    Node* getSlidBallRenderer() const { return m_slidBallRenderer; }

    // ---- Nine-slice

    /** Slice drawing forces content adaptation off; turning it off restores the setting in force before. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** Insets wider than the image collapse to its middle. */
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    void setCapInsetProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return m_capInsetsBarRenderer; }
    const Rect& getCapInsetsProgressBarRenderer() const { return m_capInsetsProgressBarRenderer; }

    // ---- Percent

    /** Clamped to 0 … max; places the ball and cuts the progress image. Sends no event. */
    void setPercent(int percent);
    int getPercent() const { return m_percent; }
    /** Stored as given; a maximum of 0 or less keeps the ball at the bar's start. */
    void setMaxPercent(int percent) { m_maxPercent = percent; }
    int getMaxPercent() const { return m_maxPercent; }
    /** Added to the ball's scale while pressed without a pressed image. */
    void setZoomScale(float scale) { m_zoomScale = scale; }
    float getZoomScale() const { return m_zoomScale; }

    /** Replaces the callback; an empty one clears it. */
    void addEventListener(const SliderCallback& callback) { m_eventCallback = callback; }

    // ---- Touches: the ball or the bar, not the widget's rectangle

    bool hitTest(const Vec2& point, const Camera* camera, Vec3* outHit) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    /** Refused (ignored) while nine-slice drawing is on. */
    void ignoreContentAdaptWithSize(bool ignore) override;
    /** The bar. */
    Node* getVirtualRenderer() override;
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

    /** The percent under a GL point, through the camera the touch began with; 0 for a bar of no length. */
    int getPercentWithBallPos(const Vec2& point) const;
    void percentChangedEvent(EventType event);

    Scale9Sprite* m_barRenderer = nullptr;
    Scale9Sprite* m_progressBarRenderer = nullptr;
    Size m_barTextureSize;
    Rect m_originalBarRect;
    Size m_progressBarTextureSize;
    Rect m_originalProgressBarRect;
    Sprite* m_slidBallNormalRenderer = nullptr;
    Sprite* m_slidBallPressedRenderer = nullptr;
    Sprite* m_slidBallDisabledRenderer = nullptr;
    Node* m_slidBallRenderer = nullptr;
    float m_barLength = 0.0f;
    int m_percent = 0;
    int m_maxPercent = 100;
    bool m_scale9Enabled = false;
    bool m_prevIgnoreSize = true;
    float m_zoomScale = 0.1f;
    float m_sliderBallNormalTextureScaleX = 1.0f;
    float m_sliderBallNormalTextureScaleY = 1.0f;
    bool m_isSliderBallPressedTextureLoaded = false;
    bool m_isSliderBallDisabledTexturedLoaded = false;
    Rect m_capInsetsBarRenderer;
    Rect m_capInsetsProgressBarRenderer;
    SliderCallback m_eventCallback;
    TextureResType m_barTexType = TextureResType::LOCAL;
    TextureResType m_progressBarTexType = TextureResType::LOCAL;
    TextureResType m_ballNTexType = TextureResType::LOCAL;
    TextureResType m_ballPTexType = TextureResType::LOCAL;
    TextureResType m_ballDTexType = TextureResType::LOCAL;
    bool m_barRendererAdaptDirty = true;
    bool m_progressBarRendererDirty = true;
    std::string m_textureFile;
    std::string m_progressBarTextureFile;
    std::string m_slidBallNormalTextureFile;
    std::string m_slidBallPressedTextureFile;
    std::string m_slidBallDisabledTextureFile;

private:
    // After a load or a copy of the bar, and of the progress image.
    void setupBarTexture();
    void setupProgressBarTexture();
    void loadBallImage(Sprite* ball, std::string& fileName, TextureResType& storedType, const std::string& name,
                       TextureResType texType);
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    // The restricted insets of one image, applied while slicing.
    void applyCapInsets(Scale9Sprite* renderer, Rect& stored, const Rect& capInsets, const Rect& textureRect,
                        const Size& textureSize);
};

} // namespace gx::ui
