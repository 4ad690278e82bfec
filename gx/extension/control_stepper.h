#pragma once
// gx::extension::ControlStepper: minus and plus halves stepping a value, repeating while held.

#include "gx/extension/control.h"

namespace gx {
class Label;
class Sprite;
} // namespace gx

namespace gx::extension {

class ControlStepper : public Control
{
public:
    /** The half a touch is on. */
    enum class Part
    {
        MINUS,
        PLUS,
        NONE,
    };

    /** Null when a sprite is null. */
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    ~ControlStepper() override;

    /** With wraps, stepping past one limit continues from the other. */
    virtual void setWraps(bool wraps);
    /** Stored as given, then the value is set again (and sent). */
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    /** Sets and sends. */
    virtual void setValue(double value);
    virtual double getValue() const { return m_value; }
    virtual void setStepValue(double stepValue) { m_stepValue = stepValue; }
    /** Clamps (or wraps), recolours the labels and sends VALUE_CHANGED when asked. */
    virtual void setValueWithSendingEvent(double value, bool send);
    /** Whether auto-repeat steps send VALUE_CHANGED. */
    virtual bool isContinuous() const { return m_continuous; }
    virtual Sprite* getMinusSprite() const { return m_minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return m_plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return m_minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return m_plusLabel; }
    virtual void setPlusLabel(Label* label);

    /** One auto-repeat tick: steps on ticks 0, 3, 6 and 9, then on every tick. */
    void update(float delta) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    /** A release inside takes one more step towards the half it lies on. */
    void onTouchEnded(Touch* touch, Event* event) override;

    /** False (with a log line) when a sprite is null. Range 0 to 100, step 1, value 0; nothing is sent. */
    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);
    /** First tick after 0.45 s, then every 0.15 s. */
    void startAutorepeat();
    void stopAutorepeat();
    /** Picks and tints the touched half for a location in the stepper's space. */
    void updateLayoutUsingTouchLocation(const Vec2& location);

    Part getTouchedPart() const { return m_touchedPart; }
    bool getWraps() const { return m_wraps; }
    double getMinimumValue() const { return m_minimumValue; }
    double getMaximumValue() const { return m_maximumValue; }
    double getStepValue() const { return m_stepValue; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    void setAutorepeat(bool autorepeat) { m_autorepeat = autorepeat; }

    ControlStepper();

private:
    void whitenBoth();

    double m_value = 0.0;
    bool m_continuous = false;
    bool m_autorepeat = false;
    bool m_wraps = false;
    double m_minimumValue = 0.0;
    double m_maximumValue = 0.0;
    double m_stepValue = 0.0;
    bool m_touchInsideFlag = false;
    Part m_touchedPart = Part::NONE;
    int m_autorepeatCount = 0;
    Sprite* m_minusSprite = nullptr;
    Sprite* m_plusSprite = nullptr;
    Label* m_minusLabel = nullptr;
    Label* m_plusLabel = nullptr;
};

} // namespace gx::extension
