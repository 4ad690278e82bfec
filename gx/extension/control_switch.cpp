/*
 * Draws an on/off switch as a strip sliding under a mask and turns touches into its state. One
 * number, the slider x position, drives the strip: dragging, snapping and tweening all go through
 * the same clamping setter, which lays the parts out again. A touch records where the finger
 * gripped the strip, moves shift it, and the release picks a state and hands it to setOn, which
 * starts the slide and sends the event.
 */
#include "gx/extension/control_switch.h"

#include "gx/actions/action_tween.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/clipping_node.h"
#include "gx/scene/label.h"

namespace gx::extension {

namespace {

// Tint the thumb wears from onTouchBegan until finishTouch puts white back.
const Color3B kPressedThumb(166, 166, 166);
constexpr uint8_t kDisabledSwitchOpacity = 128;
constexpr float kSlideDuration = 0.2f;
constexpr float kStencilAlphaThreshold = 0.1f;

} // namespace

// ControlSwitchSprite

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    // A half-made strip would leave its parts null for the switch to lay out and touch.
    return gx::detail::createWith<ControlSwitchSprite>([&](ControlSwitchSprite* sprite) {
        return sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitchSprite::ControlSwitchSprite() = default;

// Gives back the references taken through setRetained in init and the setters.
ControlSwitchSprite::~ControlSwitchSprite()
{
    gx::detail::releaseAndClear(m_onSprite);
    gx::detail::releaseAndClear(m_offSprite);
    gx::detail::releaseAndClear(m_thumbSprite);
    gx::detail::releaseAndClear(m_onLabel);
    gx::detail::releaseAndClear(m_offLabel);
    gx::detail::releaseAndClear(m_maskTexture);
    gx::detail::releaseAndClear(m_clipperStencil);
}

// Checks its arguments first, then records the end positions, stores the parts and builds the
// clipping node around them. Layout comes last, because needsLayout does nothing until the three
// sprites and the mask texture are set.
bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite) {
        log("ControlSwitchSprite: a switch needs its mask, on, off and thumb sprites");
        return false;
    }
    Texture2D* mask = maskSprite->getTexture();
    if (!mask) {
        log("ControlSwitchSprite: the mask sprite has no texture");
        return false;
    }
    if (!Sprite::initWithTexture(mask))
        return false;

    m_onPosition = 0.0f;
    // The strip has to move left until the thumb's left edge meets x = 0. With an on sprite 100
    // wide and a thumb 40 wide this is 20 - 100 = -80, and the thumb's centre then lies at 100 -
    // 80 = 20.
    m_offPosition = thumbSprite->getContentSize().width * 0.5f - onSprite->getContentSize().width;
    m_sliderXPosition = m_onPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    ClippingNode* clipper = ClippingNode::create();
    Sprite* stencil = Sprite::createWithTexture(mask);
    if (!clipper || !stencil)
        return false;
    // Held separately from the clipping node because needsLayout centres the stencil again on each
    // pass.
    gx::detail::setRetained(m_clipperStencil, stencil);
    clipper->setAlphaThreshold(kStencilAlphaThreshold);
    clipper->setStencil(m_clipperStencil);

    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel)
        clipper->addChild(onLabel);
    if (offLabel)
        clipper->addChild(offLabel);
    // Added after the other parts so that it lies over the seam and the labels.
    clipper->addChild(thumbSprite);
    addChild(clipper);

    setMaskTexture(mask);
    setContentSize(mask->getContentSize());

    needsLayout();
    return true;
}

// Derives each position from the slider x position alone, so repeated calls give the same result.
// With an on sprite 100 wide and an off sprite 100 wide at x = -80, their centres land at -30 and
// 70 and the thumb's at 20.
void ControlSwitchSprite::needsLayout()
{
    // A setter may have dropped a part since init.
    if (!m_onSprite || !m_offSprite || !m_thumbSprite || !m_maskTexture)
        return;
    const float x = m_sliderXPosition;
    const Size on = m_onSprite->getContentSize();
    const Size off = m_offSprite->getContentSize();
    const Size thumb = m_thumbSprite->getContentSize();
    const Size mask = m_maskTexture->getContentSize();

    m_onSprite->setPosition(Vec2(on.width * 0.5f + x, on.height * 0.5f));
    m_offSprite->setPosition(Vec2(on.width + off.width * 0.5f + x, off.height * 0.5f));
    m_thumbSprite->setPosition(Vec2(on.width + x, mask.height * 0.5f));
    if (m_clipperStencil)
        m_clipperStencil->setPosition(Vec2(mask.width * 0.5f, mask.height * 0.5f));
    // Both labels are shifted away from the seam, where the thumb covers part of the sprites: the
    // on label to the left, the off label to the right. A thumb 42 wide shifts each by 7.
    if (m_onLabel) {
        m_onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        m_onLabel->setPosition(Vec2(m_onSprite->getPosition().x - thumb.width / 6.0f, on.height * 0.5f));
    }
    if (m_offLabel) {
        m_offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        m_offLabel->setPosition(Vec2(m_offSprite->getPosition().x + thumb.width / 6.0f, off.height * 0.5f));
    }
    setFlippedY(true);
}

// Relies on the off position being no greater than the on position, which init gives as long as
// half the thumb is no wider than the on sprite.
float ControlSwitchSprite::clamped(float value) const
{
    if (value <= m_offPosition)
        return m_offPosition;
    if (value >= m_onPosition)
        return m_onPosition;
    return value;
}

// Out-of-range values are expected here: a drag passes the raw finger offset and counts on the
// clamp to stop the strip at its ends.
void ControlSwitchSprite::setSliderXPosition(float sliderXPosition)
{
    m_sliderXPosition = clamped(sliderXPosition);
    needsLayout();
}

// Called by the tween that ControlSwitch::setOn starts, once for each intermediate value.
void ControlSwitchSprite::updateTweenAction(float value, const std::string& /*key*/)
{
    setSliderXPosition(value);
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture)
{
    gx::detail::setRetained(m_maskTexture, texture);
}

// Like the other part setters, this changes the held reference only. It neither adds the new part
// to the clipping node nor lays the strip out.
void ControlSwitchSprite::setOnSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_onSprite, sprite);
}

void ControlSwitchSprite::setOffSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_offSprite, sprite);
}

void ControlSwitchSprite::setThumbSprite(Sprite* sprite)
{
    gx::detail::setRetained(m_thumbSprite, sprite);
}

void ControlSwitchSprite::setOnLabel(Label* label)
{
    gx::detail::setRetained(m_onLabel, label);
}

void ControlSwitchSprite::setOffLabel(Label* label)
{
    gx::detail::setRetained(m_offLabel, label);
}

// ControlSwitch

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel)
{
    return gx::detail::createWith<ControlSwitch>([&](ControlSwitch* control) {
        return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitch::ControlSwitch() = default;

ControlSwitch::~ControlSwitch()
{
    gx::detail::releaseAndClear(m_switchSprite);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel)
{
    if (!Control::init())
        return false;
    ControlSwitchSprite* sprite =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (!sprite)
        return false;
    // Matches the strip, which init leaves at its on position, so no slide is needed and no event
    // is sent.
    m_on = true;
    gx::detail::setRetained(m_switchSprite, sprite);
    const Size size = sprite->getContentSize();
    // The strip's centre goes to the middle of the control's box, whose size is set to the strip's
    // just below.
    sprite->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    addChild(sprite);

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool isOn)
{
    setOn(isOn, false);
}

// The state changes before the event goes out, so a handler that reads isOn sees the new value.
// With animation the event is sent when the slide starts, not when it ends. A handler that calls
// setOn again without a condition would recurse without end.
void ControlSwitch::setOn(bool isOn, bool animated)
{
    m_on = isOn;
    if (m_switchSprite) {
        // The slide starts from the current slider position, so a strip released halfway through a
        // drag covers only the distance that is left.
        const float target = isOn ? m_switchSprite->getOnPosition() : m_switchSprite->getOffPosition();
        if (animated) {
            m_switchSprite->runAction(
                ActionTween::create(kSlideDuration, "sliderXPosition", m_switchSprite->getSliderXPosition(), target));
        } else {
            m_switchSprite->setSliderXPosition(target);
        }
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled)
{
    // The base keeps the state in step: a disabled switch must not report NORMAL.
    Control::setEnabled(enabled);
    if (m_switchSprite)
        m_switchSprite->setOpacity(enabled ? 255 : kDisabledSwitchOpacity);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch)
{
    return getTouchLocation(touch);
}

bool ControlSwitch::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!m_switchSprite || !isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    // Stays false unless a move arrives, which is how finishTouch tells a tap from a drag.
    m_moved = false;
    const Vec2 location = locationFromTouch(touch);
    // Keeps the distance between finger and strip so that the strip does not jump to the finger.
    // Touched at 30 with the slider at -80 this is 110; moving the finger to 70 then gives 70 -
    // 110 = -40.
    m_initialTouchXPosition = location.x - m_switchSprite->getSliderXPosition();
    if (Sprite* thumb = m_switchSprite->getThumbSprite())
        thumb->setColor(kPressedThumb);
    m_switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!m_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    // A single move event is enough to count as a drag, whatever its length.
    m_moved = true;
    m_switchSprite->setSliderXPosition(location.x - m_initialTouchXPosition);
}

void ControlSwitch::onTouchEnded(Touch* touch, Event* /*event*/)
{
    finishTouch(touch);
}

void ControlSwitch::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    finishTouch(touch);
}

// Shared ending for lifted and cancelled touches: it removes the pressed tint, then chooses the
// state and animates to it.
void ControlSwitch::finishTouch(Touch* touch)
{
    if (!m_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    if (Sprite* thumb = m_switchSprite->getThumbSprite())
        thumb->setColor(Color3B::WHITE);
    // A drag is decided by where the finger is, not by the thumb: on a switch 120 wide, x = 60 or
    // more means on. A tap inverts the current state.
    const bool on = m_moved ? location.x >= m_switchSprite->getContentSize().width * 0.5f : !m_on;
    setOn(on, true);
}

} // namespace gx::extension
