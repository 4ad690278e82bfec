#include "gx/extension/control_slider.h"

#include "gx/events/touch.h"
#include "gx/extension/control_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"

#include <algorithm>

namespace gx::extension {

namespace {

const Color3B kPressedTint(166, 166, 166);
constexpr uint8_t kDisabledOpacity = 128;

} // namespace

ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile)
{
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbFile)
{
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    return gx::detail::createWith<ControlSlider>([&](ControlSlider* slider) {
        return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    });
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite)
{
    return gx::detail::createWith<ControlSlider>([&](ControlSlider* slider) {
        return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
    });
}

ControlSlider::ControlSlider() = default;

ControlSlider::~ControlSlider()
{
    gx::detail::releaseAndClear(m_thumbSprite);
    gx::detail::releaseAndClear(m_selectedThumbSprite);
    gx::detail::releaseAndClear(m_progressSprite);
    gx::detail::releaseAndClear(m_backgroundSprite);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    Sprite* selected = nullptr;
    if (thumbSprite) {
        selected = Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect(), false);
        if (selected)
            selected->setColor(kPressedTint);
    }
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite)
{
    if (!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite) {
        log("ControlSlider: a slider needs its background, progress, thumb and selected thumb sprites");
        return false;
    }
    if (!Control::init())
        return false;

    setIgnoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    const Rect all = ControlUtils::RectUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
    setContentSize(all.size);
    const Size size = getContentSize();

    backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    backgroundSprite->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    addChild(backgroundSprite);

    progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    progressSprite->setPosition(Vec2(0.0f, size.height / 2.0f));
    addChild(progressSprite);

    thumbSprite->setPosition(Vec2(0.0f, size.height / 2.0f));
    addChild(thumbSprite);

    selectedThumbSprite->setPosition(Vec2(0.0f, size.height / 2.0f));
    selectedThumbSprite->setVisible(false);
    addChild(selectedThumbSprite);

    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    setValue(0.0f);
    return true;
}

void ControlSlider::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (m_thumbSprite)
        m_thumbSprite->setOpacity(enabled ? 255 : kDisabledOpacity);
}

void ControlSlider::setValue(float value)
{
    m_value = std::max(m_minimumValue, std::min(value, m_maximumValue));
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float minimumValue)
{
    m_minimumValue = minimumValue;
    m_minimumAllowedValue = minimumValue;
    if (m_minimumValue >= m_maximumValue)
        m_maximumValue = m_minimumValue + 1.0f;
    setValue(m_value);
}

void ControlSlider::setMaximumValue(float maximumValue)
{
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    if (m_maximumValue <= m_minimumValue)
        m_minimumValue = m_maximumValue - 1.0f;
    setValue(m_value);
}

void ControlSlider::setThumbSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_thumbSprite, sprite);
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_selectedThumbSprite, sprite);
}

void ControlSlider::setProgressSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_progressSprite, sprite);
}

void ControlSlider::setBackgroundSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_backgroundSprite, sprite);
}

void ControlSlider::needsLayout()
{
    if (!hasAllSprites())
        return;
    const float range = m_maximumValue - m_minimumValue;
    const float percent = range != 0.0f ? (m_value - m_minimumValue) / range : 0.0f;

    Vec2 position = m_thumbSprite->getPosition();
    position.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(position);
    m_selectedThumbSprite->setPosition(position);

    Rect rect = m_progressSprite->getTextureRect();
    rect.size.width = position.x;
    m_progressSprite->setTextureRect(rect, m_progressSprite->isTextureRectRotated(), rect.size);
}

bool ControlSlider::isTouchInside(Touch* touch)
{
    Node* parent = getParent();
    if (!parent || !touch)
        return false;
    const Vec2 location = parent->convertToNodeSpace(touch->getLocation());
    Rect box = getBoundingBox();
    const float thumbWidth = m_thumbSprite ? m_thumbSprite->getContentSize().width : 0.0f;
    box.origin.x -= thumbWidth / 2.0f;
    box.size.width += thumbWidth;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch)
{
    Vec2 location = getTouchLocation(touch);
    const float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
    location.x = std::max(0.0f, std::min(location.x, width));
    return location;
}

bool ControlSlider::hasAllSprites() const
{
    return m_thumbSprite && m_selectedThumbSprite && m_progressSprite && m_backgroundSprite;
}

float ControlSlider::valueForLocation(const Vec2& location) const
{
    const float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
    // An empty track would divide by zero.
    const float percent = width > 0.0f ? location.x / width : 0.0f;
    const float value = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    return std::max(m_minimumAllowedValue, std::min(value, m_maximumAllowedValue));
}

bool ControlSlider::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!hasAllSprites() || !isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    const Vec2 location = locationFromTouch(touch);
    setSelected(true);
    m_thumbSprite->setVisible(false);
    m_selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event* /*event*/)
{
    setValue(valueForLocation(locationFromTouch(touch)));
}

void ControlSlider::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    if (!hasAllSprites())
        return;
    if (isSelected())
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    m_thumbSprite->setVisible(true);
    m_selectedThumbSprite->setVisible(false);
    setSelected(false);
}

} // namespace gx::extension
