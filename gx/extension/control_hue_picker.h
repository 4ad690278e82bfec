#pragma once
// gx::extension::ControlHuePicker: the colour picker's hue ring; the angle of a touch round the ring is the hue.

#include "gx/extension/control.h"

namespace gx {
class Sprite;
} // namespace gx

namespace gx::extension {

class ControlHuePicker : public Control
{
public:
    /** The ring and its marker are made into target at position; null when that fails. */
    static ControlHuePicker* create(Node* target, const Vec2& position);

    ~ControlHuePicker() override;

    /** False (with a log line) without a target or when a ring image is not in the sprite-frame cache. */
    virtual bool initWithTargetAndPos(Node* target, const Vec2& position);
    virtual float getHue() const { return m_hue; }
    /** Degrees (not-a-number counts as 0); moves the marker, sends nothing. */
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() const { return m_huePercentage; }
    /** Hue / 360; moves the marker round the ring, sends nothing. */
    virtual void setHuePercentage(float hueValueInPercent);
    virtual Sprite* getBackground() const { return m_background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return m_slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return m_startPos; }

    /** The marker is drawn at opacity 128 while disabled. */
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    ControlHuePicker();

protected:
    /** Picks the hue when the location lies on the ring; whether it did. */
    bool checkSliderPosition(const Vec2& location);
    /** Sets the hue from the direction of the location and sends VALUE_CHANGED. */
    void updateSliderPosition(const Vec2& location);

private:
    Vec2 ringCentre() const;

    float m_hue = 0.0f;
    float m_huePercentage = 0.0f;
    Sprite* m_background = nullptr;
    Sprite* m_slider = nullptr;
    Vec2 m_startPos;
};

} // namespace gx::extension
