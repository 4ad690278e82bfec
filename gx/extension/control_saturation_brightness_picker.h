#pragma once
// gx::extension::ControlSaturationBrightnessPicker: the colour picker's disc, tinted with the hue; the dragger's
// place in a square box gives saturation (x) and brightness (y).

#include "gx/extension/control.h"
#include "gx/extension/control_utils.h"

namespace gx {
class Sprite;
} // namespace gx

namespace gx::extension {

class ControlSaturationBrightnessPicker : public Control
{
public:
    /** The disc's images are made into target at position; null when that fails. */
    static ControlSaturationBrightnessPicker* create(Node* target, const Vec2& position);

    ~ControlSaturationBrightnessPicker() override;

    virtual float getSaturation() const { return m_saturation; }
    virtual float getBrightness() const { return m_brightness; }
    virtual Sprite* getBackground() const { return m_background; }
    virtual Sprite* getOverlay() const { return m_overlay; }
    virtual Sprite* getShadow() const { return m_shadow; }
    virtual Sprite* getSlider() const { return m_slider; }
    virtual const Vec2& getStartPos() const { return m_startPos; }
    /** False (with a log line) without a target or when a disc image is not in the sprite-frame cache. */
    virtual bool initWithTargetAndPos(Node* target, const Vec2& position);
    /** Tints the disc with the pure hue. */
    virtual void updateWithHSV(const HSV& hsv);
    /** Moves the dragger to the saturation and brightness; sends nothing. */
    virtual void updateDraggerWithHSV(const HSV& hsv);

    /** The dragger is drawn at opacity 128 while disabled. */
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    int getBoxPos() const { return m_boxPos; }
    int getBoxSize() const { return m_boxSize; }

    ControlSaturationBrightnessPicker();

protected:
    /** Places the dragger (kept on the disc) and reads saturation and brightness from the box. */
    void updateSliderPosition(Vec2 position);
    /** Picks when the location lies on the disc and sends VALUE_CHANGED; whether it did. */
    bool checkSliderPosition(const Vec2& location);

private:
    Vec2 discCentre() const;
    float discRadius() const;

    float m_saturation = 0.0f;
    float m_brightness = 0.0f;
    // The images live in the target; the picker keeps them too, so a target dropped first leaves nothing dangling.
    Sprite* m_background = nullptr;
    Sprite* m_overlay = nullptr;
    Sprite* m_shadow = nullptr;
    Sprite* m_slider = nullptr;
    Vec2 m_startPos;
    int m_boxPos = 0;
    int m_boxSize = 0;
};

} // namespace gx::extension
