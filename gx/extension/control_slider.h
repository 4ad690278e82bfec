#pragma once
// gx::extension::ControlSlider: a horizontal slider (track, progress bar cropped at the thumb, thumb and pressed
// thumb) whose value follows the touch.

#include "gx/extension/control.h"

#include <string>

namespace gx {
class Sprite;
} // namespace gx

namespace gx::extension {

class ControlSlider : public Control
{
public:
    /** Image files loaded with Sprite::create; null when one cannot be loaded. */
    static ControlSlider* create(const std::string& bgFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(const std::string& bgFile, const std::string& progressFile,
                                 const std::string& thumbFile, const std::string& selectedThumbFile);
    /** Null when a sprite is null. */
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    ~ControlSlider() override;

    /** The pressed thumb is the thumb's image tinted grey. */
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    /** False (with a log line) when a sprite is null. Sends VALUE_CHANGED for the value 0. */
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);
    /** Also the largest value a touch reaches; a maximum not above the minimum moves the minimum below it. */
    virtual void setMaximumValue(float maximumValue);
    /** Clamps to the limits, lays out and sends VALUE_CHANGED (also for an unchanged value). */
    virtual void setValue(float value);
    /** Also the smallest value a touch reaches; a minimum not below the maximum moves the maximum above it. */
    virtual void setMinimumValue(float minimumValue);
    virtual float getValue() const { return m_value; }
    virtual float getMinimumValue() const { return m_minimumValue; }
    virtual float getMaximumValue() const { return m_maximumValue; }
    virtual float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }
    virtual Sprite* getThumbSprite() const { return m_thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return m_selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return m_progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return m_backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    /** The thumb is drawn at opacity 128 while disabled. */
    void setEnabled(bool enabled) override;
    /** Moves the thumb and crops the progress bar to the value. */
    void needsLayout() override;
    /** The bounding box widened by half a thumb on each side. */
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    /** The touch in the slider's space with x clamped to the track. */
    Vec2 locationFromTouch(Touch* touch);

    ControlSlider();

protected:
    /** The value a location on the track stands for, within the allowed range; 0 for an empty track. */
    float valueForLocation(const Vec2& location) const;

private:
    // A setter may have dropped a sprite since init.
    bool hasAllSprites() const;

    float m_value = 0.0f;
    float m_minimumValue = 0.0f;
    float m_maximumValue = 0.0f;
    float m_minimumAllowedValue = 0.0f;
    float m_maximumAllowedValue = 0.0f;
    Sprite* m_thumbSprite = nullptr;
    Sprite* m_selectedThumbSprite = nullptr;
    Sprite* m_progressSprite = nullptr;
    Sprite* m_backgroundSprite = nullptr;
};

} // namespace gx::extension
