#include "gx/extension/control_saturation_brightness_picker.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cmath>

namespace gx::extension {

namespace {

constexpr uint8_t kDisabledPickerOpacity = 128;
constexpr int kBoxPos = 35;

} // namespace

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, const Vec2& position)
{
    return gx::detail::finishCreate(new (std::nothrow) ControlSaturationBrightnessPicker(),
                                    &ControlSaturationBrightnessPicker::initWithTargetAndPos, target, position);
}

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker() = default;

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker()
{
    removeAllChildrenWithCleanup(true);
    gx::detail::releaseAndClear(m_background);
    gx::detail::releaseAndClear(m_overlay);
    gx::detail::releaseAndClear(m_shadow);
    gx::detail::releaseAndClear(m_slider);
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, const Vec2& position)
{
    if (!target) {
        log("ControlSaturationBrightnessPicker: no target node for the disc");
        return false;
    }
    if (!Control::init())
        return false;
    Sprite* background =
        ControlUtils::addSpriteToTarget("colourPickerBackground.png", target, position, Vec2::ZERO);
    Sprite* overlay = ControlUtils::addSpriteToTarget("colourPickerOverlay.png", target, position, Vec2::ZERO);
    Sprite* shadow = ControlUtils::addSpriteToTarget("colourPickerShadow.png", target, position, Vec2::ZERO);
    Sprite* slider = ControlUtils::addSpriteToTarget("colourPicker.png", target, position, Vec2(0.5f, 0.5f));
    if (!background || !overlay || !shadow || !slider) {
        log("ControlSaturationBrightnessPicker: the disc's images are not in the sprite-frame cache");
        for (Sprite* made : {background, overlay, shadow, slider}) {
            if (made)
                made->removeFromParent();
        }
        return false;
    }
    gx::detail::setRetained(m_background, background);
    gx::detail::setRetained(m_overlay, overlay);
    gx::detail::setRetained(m_shadow, shadow);
    gx::detail::setRetained(m_slider, slider);

    m_startPos = position;
    m_boxPos = kBoxPos;
    m_boxSize = static_cast<int>(background->getContentSize().width / 2.0f);
    return true;
}

void ControlSaturationBrightnessPicker::updateWithHSV(const HSV& hsv)
{
    if (!m_background)
        return;
    HSV pure = hsv;
    pure.s = 1.0;
    pure.v = 1.0;
    m_background->setColor(gx::detail::toColor3B(ControlUtils::RGBfromHSV(pure)));
}

void ControlSaturationBrightnessPicker::updateDraggerWithHSV(const HSV& hsv)
{
    const float box = static_cast<float>(m_boxSize);
    const float origin = static_cast<float>(m_boxPos);
    updateSliderPosition(Vec2(m_startPos.x + origin + box * static_cast<float>(1.0 - hsv.s),
                              m_startPos.y + origin + box * static_cast<float>(hsv.v)));
}

Vec2 ControlSaturationBrightnessPicker::discCentre() const
{
    const Size size = m_background ? m_background->getBoundingBox().size : Size::ZERO;
    return Vec2(m_startPos.x + size.width / 2.0f, m_startPos.y + size.height / 2.0f);
}

float ControlSaturationBrightnessPicker::discRadius() const
{
    return m_background ? m_background->getBoundingBox().size.width / 2.0f : 0.0f;
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 position)
{
    const Vec2 centre = discCentre();
    const float dx = position.x - centre.x;
    const float dy = position.y - centre.y;
    const float limit = discRadius();
    if (std::sqrt(dx * dx + dy * dy) > limit) {
        const float angle = std::atan2(dy, dx);
        position = Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle));
    }
    if (m_slider)
        m_slider->setPosition(position);

    const float box = static_cast<float>(m_boxSize);
    const float left = m_startPos.x + static_cast<float>(m_boxPos);
    const float bottom = m_startPos.y + static_cast<float>(m_boxPos);
    // The top edge is reachable, the right one stops a point short.
    position.x = std::max(left, std::min(position.x, left + box - 1.0f));
    position.y = std::max(bottom, std::min(position.y, bottom + box));
    if (m_boxSize <= 0) {
        m_saturation = 0.0f;
        m_brightness = 0.0f;
        return;
    }
    m_saturation = 1.0f - std::fabs((left - position.x) / box);
    m_brightness = std::fabs((bottom - position.y) / box);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(const Vec2& location)
{
    const Vec2 centre = discCentre();
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    if (std::sqrt(dx * dx + dy * dy) <= discRadius()) {
        updateSliderPosition(location);
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return true;
    }
    return false;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (m_slider)
        m_slider->setOpacity(enabled ? 255 : kDisabledPickerOpacity);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event* /*event*/)
{
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace gx::extension
