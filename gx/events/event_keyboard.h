#pragma once
// gx::EventKeyboard: one key going down or coming up.

#include "gx/events/event.h"

#include <cstdint>

namespace gx {

/** A key event (type KEYBOARD). Nothing on the device makes these; scripts build and dispatch them. */
class EventKeyboard : public Event
{
public:
    /**
     * Key codes. Only the codes the engine itself looks for are named; any other 32-bit value a script brings is
     * carried unchanged.
     */
    enum class KeyCode : std::int32_t
    {
        KEY_NONE = 0,
        KEY_BACK = 6,
        KEY_ESCAPE = 6,
        KEY_MENU = 18,
        KEY_HOME = 21,
        KEY_DELETE = 23,
        KEY_END = 24,
        KEY_LEFT_ARROW = 26,
        KEY_RIGHT_ARROW = 27,
        KEY_KP_HOME = 36,
        KEY_KP_DELETE = 46,
        KEY_DPAD_LEFT = 159,
        KEY_DPAD_RIGHT = 160,
        KEY_DPAD_UP = 161,
        KEY_DPAD_DOWN = 162,
    };

    /** A press (isPressed true) or release of the key. */
    EventKeyboard(KeyCode keyCode, bool isPressed);
    ~EventKeyboard() override;

    /** The key code given at construction. */
    KeyCode getKeyCode() const { return m_keyCode; }
    /** True for a key going down, false for one coming up. */
    bool isPressed() const { return m_isPressed; }

private:
    KeyCode m_keyCode;
    bool m_isPressed;
};

} // namespace gx
