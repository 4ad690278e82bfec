#pragma once
// gx::ui::AbstractCheckButton: the two-state toggle behind check boxes, radio buttons and tab headers.

#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <array>
#include <string>

namespace gx {
class Sprite;
} // namespace gx

namespace gx::ui {

/**
 * Draws up to five images: the background box, the background while pressed, the cross while selected, and the
 * disabled background and cross. Without a pressed image the background zooms on press; without both disabled
 * images the normal ones are drawn grey. Subclasses add the touch reaction and the selection events. Main thread
 * only.
 */
class AbstractCheckButton : public Widget
{
public:
    ~AbstractCheckButton() override;

    bool init() override;
    /** Loads the five images with one texture type (empty names for the optional ones). */
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);

    // ---- Images. Types other than file and frame keep the name but load nothing.

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    /** The widget's natural size follows this image. */
    void loadTextureBackGround(const std::string& backGround, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& cross, TextureResType texType = TextureResType::LOCAL);
    /** An empty name marks the optional image absent. */
    void loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                       TextureResType texType = TextureResType::LOCAL);

    ResourceData getBackNormalFile() const { return fileOf(kBack); }
    ResourceData getBackPressedFile() const { return fileOf(kBackSelected); }
    ResourceData getBackDisabledFile() const { return fileOf(kBackDisabled); }
    ResourceData getCrossNormalFile() const { return fileOf(kCross); }
    ResourceData getCrossDisabledFile() const { return fileOf(kCrossDisabled); }

    Sprite* getRendererBackground() const { return m_renderers[kBack]; }
    Sprite* getRendererBackgroundSelected() const { return m_renderers[kBackSelected]; }
    Sprite* getRendererFrontCross() const { return m_renderers[kCross]; }
    Sprite* getRendererBackgroundDisabled() const { return m_renderers[kBackDisabled]; }
    Sprite* getRendererFrontCrossDisabled() const { return m_renderers[kCrossDisabled]; }

    // ---- State

    /** Shows or hides the cross; nothing when unchanged. Sends no event. */
    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }
    /** Added to both background scales while pressed without a pressed image. */
    void setZoomScale(float scale) { m_zoomScale = scale; }
    float getZoomScale() const { return m_zoomScale; }

    /** The background image. */
    Node* getVirtualRenderer() override;
    /** The background image's size. */
    Size getVirtualRendererSize() const override;

protected:
    /** Switches touch on. */
    AbstractCheckButton();

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    /** Sends the subclass's selection event for the new state. */
    virtual void dispatchSelectChangedEvent(bool selected) = 0;
    /** A release on the widget that only switches it on: the base's release (touch-ended and click callbacks),
     *  then, unless already selected, the selection and its event. */
    void releaseUpEventSelecting();

    enum Image
    {
        kBack = 0,
        kBackSelected = 1,
        kCross = 2,
        kBackDisabled = 3,
        kCrossDisabled = 4,
        kImageCount = 5,
    };

    std::array<Sprite*, kImageCount> m_renderers{};
    bool m_isSelected = true;
    bool m_isBackgroundSelectedTextureLoaded = false;
    bool m_isBackgroundDisabledTextureLoaded = false;
    bool m_isFrontCrossDisabledTextureLoaded = false;
    std::array<TextureResType, kImageCount> m_texTypes{};
    float m_zoomScale = 0.1f;
    float m_backgroundTextureScaleX = 1.0f;
    float m_backgroundTextureScaleY = 1.0f;
    std::array<bool, kImageCount> m_adaptDirty{true, true, true, true, true};
    std::array<std::string, kImageCount> m_fileNames;

private:
    ResourceData fileOf(Image image) const;
    // Stores the name and type and loads the renderer; then colour and opacity and the adapt mark.
    void loadImage(Image image, const std::string& name, TextureResType texType);
    // The same for an optional image, whose empty name marks it absent.
    void loadOptionalImage(Image image, bool& loaded, const std::string& name, TextureResType texType);
    void scaleBackgroundAndCross(float scaleX, float scaleY);
};

} // namespace gx::ui
