/*
 * Stores the key code and press state unchecked, under the KEYBOARD event type.
 */
#include "gx/events/event_keyboard.h"

namespace gx {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), m_keyCode(keyCode), m_isPressed(isPressed)
{
}

EventKeyboard::~EventKeyboard() = default;

} // namespace gx
