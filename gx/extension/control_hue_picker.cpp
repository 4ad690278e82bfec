#include "gx/extension/control_hue_picker.h"

#include "gx/extension/control_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"

#include <cmath>

namespace gx::extension {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kDisabledOpacity = 128;
// The marker runs this far inside the ring image's edge.
constexpr float kMarkerInset = 15.0f;
// The ring as the picker's images draw it: centred at (-10, 0), taking touches strictly between these radii.
constexpr double kRingCentreX = -10.0;
constexpr double kRingInner = 59.0;
constexpr double kRingOuter = 80.0;

} // namespace

ControlHuePicker* ControlHuePicker::create(Node* target, const Vec2& position)
{
    return gx::detail::finishCreate(new (std::nothrow) ControlHuePicker(), &ControlHuePicker::initWithTargetAndPos,
                                    target, position);
}

ControlHuePicker::ControlHuePicker() = default;

ControlHuePicker::~ControlHuePicker()
{
    removeAllChildrenWithCleanup(true);
    gx::detail::releaseAndClear(m_background);
    gx::detail::releaseAndClear(m_slider);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, const Vec2& position)
{
    if (!target) {
        log("ControlHuePicker: no target node for the ring");
        return false;
    }
    if (!Control::init())
        return false;
    Sprite* background = ControlUtils::addSpriteToTarget("huePickerBackground.png", target, position, Vec2::ZERO);
    Sprite* slider = ControlUtils::addSpriteToTarget("colourPicker.png", target, position, Vec2(0.5f, 0.5f));
    if (!background || !slider) {
        log("ControlHuePicker: the ring's images are not in the sprite-frame cache");
        for (Sprite* made : {background, slider}) {
            if (made)
                made->removeFromParent();
        }
        return false;
    }
    setBackground(background);
    setSlider(slider);
    slider->setPosition(Vec2(position.x, position.y + background->getBoundingBox().size.height / 2.0f));
    m_startPos = position;
    m_hue = 0.0f;
    m_huePercentage = 0.0f;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite)
{
    gx::detail::setRetained(m_background, sprite);
}

void ControlHuePicker::setSlider(Sprite* sprite)
{
    gx::detail::setRetained(m_slider, sprite);
}

void ControlHuePicker::setHue(float hueValue)
{
    // A grey has no hue; like the colour conversion, take it as 0 rather than placing the marker nowhere.
    if (!std::isfinite(hueValue))
        hueValue = 0.0f;
    m_hue = hueValue;
    setHuePercentage(m_hue / 360.0f);
}

Vec2 ControlHuePicker::ringCentre() const
{
    const Size size = m_background ? m_background->getBoundingBox().size : Size::ZERO;
    return Vec2(m_startPos.x + size.width / 2.0f, m_startPos.y + size.height / 2.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    m_huePercentage = hueValueInPercent;
    m_hue = hueValueInPercent * 360.0f;
    if (!m_background || !m_slider)
        return;
    const Vec2 centre = ringCentre();
    const float limit = m_background->getBoundingBox().size.width / 2.0f - kMarkerInset;
    const double angle = (static_cast<double>(m_huePercentage) * 360.0 - 180.0) * kPi / 180.0;
    m_slider->setPosition(Vec2(centre.x + limit * static_cast<float>(std::cos(angle)),
                               centre.y + limit * static_cast<float>(std::sin(angle))));
}

void ControlHuePicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (m_slider)
        m_slider->setOpacity(enabled ? 255 : kDisabledOpacity);
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event* /*event*/)
{
    checkSliderPosition(getTouchLocation(touch));
}

bool ControlHuePicker::checkSliderPosition(const Vec2& location)
{
    const double dx = static_cast<double>(location.x) - kRingCentreX;
    const double dy = location.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > kRingInner && distance < kRingOuter) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

void ControlHuePicker::updateSliderPosition(const Vec2& location)
{
    const Vec2 centre = ringCentre();
    const double angle = std::atan2(location.y - centre.y, location.x - centre.x);
    setHue(static_cast<float>(angle * 180.0 / kPi + 180.0));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace gx::extension
