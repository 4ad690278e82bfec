/*
 * Implements the two forms of controller event, which differ in their last argument.
 */
#include "gx/events/event_controller.h"

namespace gx {

EventController::EventController(ControllerEventType type, Controller* controller, int keyCode)
    : Event(Type::GAME_CONTROLLER),
      m_controllerEventType(type),
      m_controller(controller),
      m_keyCode(keyCode),
      m_isConnected(true)
{
}

// The argument's type picks the overload: true lands here, while 1 makes a key event with code 1.
EventController::EventController(ControllerEventType type, Controller* controller, bool isConnected)
    : Event(Type::GAME_CONTROLLER),
      m_controllerEventType(type),
      m_controller(controller),
      m_keyCode(0),
      m_isConnected(isConnected)
{
}

EventController::~EventController() = default;

} // namespace gx
