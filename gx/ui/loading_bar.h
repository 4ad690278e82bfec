#pragma once
// gx::ui::LoadingBar: a progress bar that reveals its image from the left or the right by percent.

#include "gx/base/object_factory.h"
#include "gx/ui/resource_data.h"
#include "gx/ui/widget.h"

#include <cstdint>
#include <string>

namespace gx::ui {

class Scale9Sprite;

/**
 * Without nine-slice drawing the bar cuts its texture rectangle to the percent; with it, it stretches a nine-slice
 * to the percent of its length. Direction RIGHT mirrors the image and grows it from the right edge. The progress
 * actions drive it through the same percent. Main thread only.
 */
class LoadingBar : public Widget
{
public:
    enum class Direction : std::int32_t
    {
        LEFT = 0,
        RIGHT = 1,
    };

    /** An autoreleased bar, or null. */
    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.0f);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0.0f);
    /** The factory entry under "LoadingBar". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A bar on which init has not run (scripts' new); prefer create(). */
    LoadingBar();
    ~LoadingBar() override;

    /** "LoadingBar". */
    std::string getDescription() const override;

    /** An empty name does nothing; types other than file and frame keep the name but load nothing. */
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);

    /** Clamped to 0 … 100 (NaN counts as 0); the same value again redraws nothing. */
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    /** Other values are stored but move nothing. */
    void setDirection(Direction direction);
    Direction getDirection() const { return m_direction; }

    /** Slice drawing forces content adaptation off; turning it off restores the setting in force before. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** Restricted to the texture; under nine-slice the renderer first gets its whole texture back. */
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return m_capInsets; }

    ResourceData getRenderFile() const;
    Scale9Sprite* getBarRenderer() const { return m_barRenderer; }

    /** Refused (true) while nine-slice drawing is on. */
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    /** The bar's texture size. */
    Size getVirtualRendererSize() const override { return m_barRendererTextureSize; }

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    // After the renderer got its picture (a load or a copy).
    void setupTexture();
    void updateProgressBar();
    void barRendererScaleChangedWithSize();
    // Anchor, and without nine-slice the mirror, of the current direction.
    void applyDirectionToRenderer();
    void positionRenderer();

    Direction m_direction = Direction::LEFT;
    float m_percent = 100.0f;
    float m_totalLength = 0.0f;
    Scale9Sprite* m_barRenderer = nullptr;
    TextureResType m_renderBarTexType = TextureResType::LOCAL;
    Size m_barRendererTextureSize;
    Rect m_originalRect;
    bool m_scale9Enabled = false;
    bool m_prevIgnoreSize = true;
    Rect m_capInsets;
    bool m_barRendererAdaptDirty = true;
    std::string m_textureFile;
};

} // namespace gx::ui
