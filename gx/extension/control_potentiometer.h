#pragma once
// gx::extension::ControlPotentiometer: a knob turned by circular drags, its value shown by a progress arc and a
// rotating thumb.

#include "gx/extension/control.h"

#include <string>

namespace gx {
class ProgressTimer;
class Sprite;
} // namespace gx

namespace gx::extension {

class ControlPotentiometer : public Control
{
public:
    /** Image files loaded with Sprite::create (the progress one inside a radial timer); null when one is missing. */
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    ~ControlPotentiometer() override;

    virtual Sprite* getThumbSprite() const { return m_thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return m_progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return m_previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { m_previousLocation = location; }

    /** The thumb is drawn at opacity 128 while disabled. */
    void setEnabled(bool enabled) override;
    /** Within the circle round the timer whose diameter is the smaller side. */
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    /** False (with a log line) when a part is null. Range 0 to 1; sends VALUE_CHANGED for the value 0. */
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);
    /** Clamps, turns the arc and the thumb, sends VALUE_CHANGED. */
    void setValue(float value);
    float getValue() const { return m_value; }
    /** Moves the maximum above it when needed, then sets the value to the maximum. */
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return m_minimumValue; }
    /** Moves the minimum below it when needed, then sets the value to the minimum. */
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return m_maximumValue; }

    float distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2);
    /** Degrees from line B to line A, each measured clockwise from the positive y axis. */
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginLineA,
                                                                           const Vec2& endLineA,
                                                                           const Vec2& beginLineB,
                                                                           const Vec2& endLineB);
    void potentiometerBegan(const Vec2& location);
    /** A clockwise drag raises the value; a full turn covers the range. */
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);

    ControlPotentiometer();

private:
    float m_value = 0.0f;
    float m_minimumValue = 0.0f;
    float m_maximumValue = 0.0f;
    Sprite* m_thumbSprite = nullptr;
    ProgressTimer* m_progressTimer = nullptr;
    Vec2 m_previousLocation;
};

} // namespace gx::extension
