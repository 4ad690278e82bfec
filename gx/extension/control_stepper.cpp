#include "gx/extension/control_stepper.h"

#include "gx/extension/control_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"

namespace gx::extension {

namespace {

const Color3B kLabelActive(55, 55, 55);
const Color3B kLabelAtLimit(147, 147, 147);
const Color3B kPressedTint(166, 166, 166);
constexpr float kRepeatInterval = 0.15f;
// Ticks before repeating turns from every third tick to every tick.
constexpr int kFastRepeatFrom = 12;
constexpr int kSlowRepeatEvery = 3;

Label* stepLabel(const char* text, const Color3B& colour)
{
    Label* label = Label::createWithSystemFont(text, "CourierNewPSMT", 40.0f, Size::ZERO, TextHAlignment::LEFT,
                                               TextVAlignment::TOP);
    if (label) {
        label->setColor(colour);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
    }
    return label;
}

void tint(Sprite* sprite, const Color3B& colour)
{
    if (sprite)
        sprite->setColor(colour);
}

void colourLabel(Label* label, const Color3B& colour)
{
    if (label)
        label->setColor(colour);
}

} // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite)
{
    return gx::detail::finishCreate(new (std::nothrow) ControlStepper(),
                                    &ControlStepper::initWithMinusSpriteAndPlusSprite, minusSprite, plusSprite);
}

ControlStepper::ControlStepper() = default;

ControlStepper::~ControlStepper()
{
    unscheduleAllCallbacks();
    gx::detail::releaseAndClear(m_minusSprite);
    gx::detail::releaseAndClear(m_plusSprite);
    gx::detail::releaseAndClear(m_minusLabel);
    gx::detail::releaseAndClear(m_plusLabel);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite)
{
    if (!minusSprite || !plusSprite) {
        log("ControlStepper: a stepper needs its minus and plus sprites");
        return false;
    }
    if (!Control::init())
        return false;

    m_continuous = true;
    m_autorepeat = true;
    m_wraps = false;
    m_minimumValue = 0.0;
    m_maximumValue = 100.0;
    m_value = 0.0;
    m_stepValue = 1.0;

    setIgnoreAnchorPointForPosition(false);

    setMinusSprite(minusSprite);
    const Size minusSize = minusSprite->getContentSize();
    minusSprite->setPosition(Vec2(minusSize.width / 2.0f, minusSize.height / 2.0f));
    addChild(minusSprite);

    setMinusLabel(stepLabel("-", kLabelAtLimit));
    if (m_minusLabel) {
        m_minusLabel->setPosition(Vec2(minusSize.width / 2.0f, minusSize.height / 2.0f));
        minusSprite->addChild(m_minusLabel);
    }

    setPlusSprite(plusSprite);
    const Size plusSize = plusSprite->getContentSize();
    plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2.0f, minusSize.height / 2.0f));
    addChild(plusSprite);

    setPlusLabel(stepLabel("+", kLabelActive));
    if (m_plusLabel) {
        m_plusLabel->setPosition(Vec2(plusSize.width / 2.0f, plusSize.height / 2.0f));
        plusSprite->addChild(m_plusLabel);
    }

    const Rect all = ControlUtils::RectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minusSize.width + plusSize.width, all.size.height));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_minusSprite, sprite);
}

void ControlStepper::setPlusSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_plusSprite, sprite);
}

void ControlStepper::setMinusLabel(Label* label)
{
    gx::detail::setRetained(m_minusLabel, label);
}

void ControlStepper::setPlusLabel(Label* label)
{
    gx::detail::setRetained(m_plusLabel, label);
}

void ControlStepper::setWraps(bool wraps)
{
    m_wraps = wraps;
    if (wraps) {
        colourLabel(m_minusLabel, kLabelActive);
        colourLabel(m_plusLabel, kLabelActive);
    }
    setValue(m_value);
}

void ControlStepper::setMinimumValue(double minimumValue)
{
    m_minimumValue = minimumValue;
    if (m_minimumValue > m_maximumValue)
        log("ControlStepper: minimum %g is above maximum %g", m_minimumValue, m_maximumValue);
    setValue(m_value);
}

void ControlStepper::setMaximumValue(double maximumValue)
{
    m_maximumValue = maximumValue;
    if (m_minimumValue > m_maximumValue)
        log("ControlStepper: maximum %g is below minimum %g", m_maximumValue, m_minimumValue);
    setValue(m_value);
}

void ControlStepper::setValue(double value)
{
    setValueWithSendingEvent(value, true);
}

void ControlStepper::setValueWithSendingEvent(double value, bool send)
{
    if (value < m_minimumValue)
        value = m_wraps ? m_maximumValue : m_minimumValue;
    else if (value > m_maximumValue)
        value = m_wraps ? m_minimumValue : m_maximumValue;
    m_value = value;

    if (!m_wraps) {
        colourLabel(m_minusLabel, value == m_minimumValue ? kLabelAtLimit : kLabelActive);
        colourLabel(m_plusLabel, value == m_maximumValue ? kLabelAtLimit : kLabelActive);
    }
    if (send)
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::startAutorepeat()
{
    m_autorepeatCount = -1;
    schedule(GX_SCHEDULE_SELECTOR(ControlStepper::update), kRepeatInterval, kRepeatForever,
             kRepeatInterval * kSlowRepeatEvery);
}

void ControlStepper::stopAutorepeat()
{
    unschedule(GX_SCHEDULE_SELECTOR(ControlStepper::update));
}

void ControlStepper::update(float /*delta*/)
{
    ++m_autorepeatCount;
    if (m_autorepeatCount < kFastRepeatFrom && m_autorepeatCount % kSlowRepeatEvery != 0)
        return;
    if (m_touchedPart == Part::PLUS)
        setValueWithSendingEvent(m_value + m_stepValue, m_continuous);
    else if (m_touchedPart == Part::MINUS)
        setValueWithSendingEvent(m_value - m_stepValue, m_continuous);
}

void ControlStepper::whitenBoth()
{
    tint(m_minusSprite, Color3B::WHITE);
    tint(m_plusSprite, Color3B::WHITE);
}

void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location)
{
    const float minusWidth = m_minusSprite ? m_minusSprite->getContentSize().width : 0.0f;
    if (location.x < minusWidth && m_value > m_minimumValue) {
        m_touchedPart = Part::MINUS;
        tint(m_minusSprite, kPressedTint);
        tint(m_plusSprite, Color3B::WHITE);
    } else if (location.x >= minusWidth && m_value < m_maximumValue) {
        m_touchedPart = Part::PLUS;
        tint(m_minusSprite, Color3B::WHITE);
        tint(m_plusSprite, kPressedTint);
    } else {
        m_touchedPart = Part::NONE;
        whitenBoth();
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    m_touchInsideFlag = true;
    if (m_autorepeat)
        startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        if (!m_touchInsideFlag) {
            m_touchInsideFlag = true;
            if (m_autorepeat)
                startAutorepeat();
        }
        return;
    }
    m_touchInsideFlag = false;
    m_touchedPart = Part::NONE;
    whitenBoth();
    if (m_autorepeat)
        stopAutorepeat();
}

void ControlStepper::onTouchEnded(Touch* touch, Event* /*event*/)
{
    whitenBoth();
    if (m_autorepeat)
        stopAutorepeat();
    if (isTouchInside(touch)) {
        const float minusWidth = m_minusSprite ? m_minusSprite->getContentSize().width : 0.0f;
        const Vec2 location = getTouchLocation(touch);
        setValue(location.x < minusWidth ? m_value - m_stepValue : m_value + m_stepValue);
    }
}

} // namespace gx::extension
