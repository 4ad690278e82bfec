#include "gx/extension/control_potentiometer.h"

#include "gx/extension/control_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/progress_timer.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cmath>

namespace gx::extension {

namespace {

const Color3B kPressedTint(166, 166, 166);
constexpr uint8_t kDisabledOpacity = 128;
constexpr double kPi = 3.14159265358979323846;

} // namespace

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile,
                                                   const std::string& progressFile, const std::string& thumbFile)
{
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* progressSprite = Sprite::create(progressFile);
    ProgressTimer* progress = progressSprite ? ProgressTimer::create(progressSprite) : nullptr;
    Sprite* thumb = Sprite::create(thumbFile);
    return gx::detail::finishCreate(new (std::nothrow) ControlPotentiometer(),
                                    &ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite, track,
                                    progress, thumb);
}

ControlPotentiometer::ControlPotentiometer() = default;

ControlPotentiometer::~ControlPotentiometer()
{
    gx::detail::releaseAndClear(m_thumbSprite);
    gx::detail::releaseAndClear(m_progressTimer);
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite)
{
    if (!trackSprite || !progressTimer || !thumbSprite) {
        log("ControlPotentiometer: a potentiometer needs its track, progress timer and thumb");
        return false;
    }
    if (!Control::init())
        return false;

    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());

    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);

    setContentSize(trackSprite->getContentSize());

    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    setValue(0.0f);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_thumbSprite, sprite);
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer)
{
    gx::detail::setRetained(m_progressTimer, timer);
}

void ControlPotentiometer::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (m_thumbSprite)
        m_thumbSprite->setOpacity(enabled ? 255 : kDisabledOpacity);
}

void ControlPotentiometer::setValue(float value)
{
    m_value = std::max(m_minimumValue, std::min(value, m_maximumValue));
    const float range = m_maximumValue - m_minimumValue;
    const float percent = range != 0.0f ? (m_value - m_minimumValue) / range : 0.0f;
    if (m_progressTimer)
        m_progressTimer->setPercentage(percent * 100.0f);
    if (m_thumbSprite)
        m_thumbSprite->setRotation(percent * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue)
{
    m_minimumValue = minimumValue;
    if (m_maximumValue <= m_minimumValue)
        m_maximumValue = m_minimumValue + 1.0f;
    setValue(m_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue)
{
    m_maximumValue = maximumValue;
    if (m_minimumValue >= m_maximumValue)
        m_minimumValue = m_maximumValue - 1.0f;
    setValue(m_minimumValue);
}

bool ControlPotentiometer::isTouchInside(Touch* touch)
{
    if (!touch || !m_progressTimer)
        return false;
    const Vec2 location = getTouchLocation(touch);
    const float distance = distanceBetweenPointAndPoint(m_progressTimer->getPosition(), location);
    const Size size = getContentSize();
    return distance < std::min(size.width / 2.0f, size.height / 2.0f);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    m_previousLocation = getTouchLocation(touch);
    potentiometerBegan(m_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event* /*event*/)
{
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchEnded(Touch* touch, Event* /*event*/)
{
    potentiometerEnded(getTouchLocation(touch));
}

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2)
{
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginLineA, const Vec2& endLineA, const Vec2& beginLineB, const Vec2& endLineB)
{
    const double a = std::atan2(endLineA.x - beginLineA.x, endLineA.y - beginLineA.y);
    const double b = std::atan2(endLineB.x - beginLineB.x, endLineB.y - beginLineB.y);
    return static_cast<float>((a - b) * 180.0 / kPi);
}

void ControlPotentiometer::potentiometerBegan(const Vec2& /*location*/)
{
    setSelected(true);
    if (m_thumbSprite)
        m_thumbSprite->setColor(kPressedTint);
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location)
{
    const Vec2 centre = m_progressTimer ? m_progressTimer->getPosition() : Vec2::ZERO;
    float angle =
        angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre, m_previousLocation);
    // Crossing the line where atan2 jumps must not turn the value by a whole range.
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle < -180.0f)
        angle += 360.0f;
    setValue(m_value + angle / 360.0f * (m_maximumValue - m_minimumValue));
    m_previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2& /*location*/)
{
    if (m_thumbSprite)
        m_thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

} // namespace gx::extension
