#include "gx/studio/legacy_scene/input_delegate.h"

#include "gx/events/internal/input_listeners.h"
#include "gx/platform/device.h"
#include "gx/director/director.h"

namespace studio {
namespace {

using gx::detail::attachListener;
using gx::detail::detachListener;

// Asked at every call: a director purge replaces the dispatcher.
gx::EventDispatcher* dispatcher()
{
    return gx::Director::getInstance()->getEventDispatcher();
}

} // namespace

InputDelegate::~InputDelegate()
{
    // Without a held listener there is nothing to remove: no director is made for it at shutdown.
    if (m_touchListener || m_keyboardListener || m_accelerometerListener) {
        gx::EventDispatcher* events = dispatcher();
        detachListener(events, m_touchListener);
        detachListener(events, m_keyboardListener);
        detachListener(events, m_accelerometerListener);
    }
    // Accelerometer input a script switched on stays on: only the delegate's own switch is undone.
    if (m_accelerometerEnabled)
        gx::Device::setAccelerometerEnabled(false);
}

void InputDelegate::setTouchEnabled(bool enabled)
{
    if (enabled == m_touchEnabled)
        return;
    m_touchEnabled = enabled;
    if (!enabled) {
        detachListener(dispatcher(), m_touchListener);
        return;
    }
    // One by one, a touch the handler claims is not passed on.
    gx::EventListener* listener = m_touchMode == kTouchesAllAtOnce ? gx::detail::touchesListenerFor(this)
                                                                   : gx::detail::touchListenerFor(this, true);
    if (listener)
        attachListener(dispatcher(), m_touchPriority, listener, m_touchListener);
}

void InputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (enabled == m_accelerometerEnabled)
        return;
    m_accelerometerEnabled = enabled;
    detachListener(dispatcher(), m_accelerometerListener);
    gx::Device::setAccelerometerEnabled(enabled);
    if (!enabled)
        return;
    if (gx::EventListenerAcceleration* listener = gx::detail::accelerationListenerFor(this))
        attachListener(dispatcher(), -1, listener, m_accelerometerListener);
}

void InputDelegate::setKeyboardEnabled(bool enabled)
{
    if (enabled == m_keyboardEnabled)
        return;
    m_keyboardEnabled = enabled;
    detachListener(dispatcher(), m_keyboardListener);
    if (!enabled)
        return;
    if (gx::EventListenerKeyboard* listener = gx::detail::keyboardListenerFor(this))
        attachListener(dispatcher(), -1, listener, m_keyboardListener);
}

void InputDelegate::setTouchMode(int32_t mode)
{
    if (mode == m_touchMode)
        return;
    m_touchMode = mode;
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int32_t priority)
{
    if (priority == m_touchPriority)
        return;
    m_touchPriority = priority;
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::didAccelerate(gx::Acceleration*) {}
bool InputDelegate::touchBegan(gx::Touch*, gx::Event*)
{
    return false;
}
void InputDelegate::touchMoved(gx::Touch*, gx::Event*) {}
void InputDelegate::touchEnded(gx::Touch*, gx::Event*) {}
void InputDelegate::touchCancelled(gx::Touch*, gx::Event*) {}
void InputDelegate::touchesBegan(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::touchesMoved(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::touchesEnded(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::touchesCancelled(const std::vector<gx::Touch*>&, gx::Event*) {}

void InputDelegate::onAcceleration(gx::Acceleration*, gx::Event*) {}
void InputDelegate::onKeyPressed(gx::EventKeyboard::KeyCode, gx::Event*) {}
void InputDelegate::onKeyReleased(gx::EventKeyboard::KeyCode, gx::Event*) {}
bool InputDelegate::onTouchBegan(gx::Touch*, gx::Event*)
{
    return true;
}
void InputDelegate::onTouchMoved(gx::Touch*, gx::Event*) {}
void InputDelegate::onTouchEnded(gx::Touch*, gx::Event*) {}
void InputDelegate::onTouchCancelled(gx::Touch*, gx::Event*) {}
void InputDelegate::onTouchesBegan(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<gx::Touch*>&, gx::Event*) {}

} // namespace studio
