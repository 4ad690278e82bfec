#pragma once
// gx::EventController: a game-controller change, as scripts build it.

#include "gx/events/event.h"

#include <cstdint>

namespace gx {

class Controller;

/**
 * A game-controller event (type GAME_CONTROLLER). Nothing on the device makes these and no listener can hear them;
 * scripts build them with their own kind numbers and a null controller.
 */
class EventController : public Event
{
public:
    /** The scripts' own numbering, carried unchanged. */
    using ControllerEventType = std::int32_t;

    /** A key event of the controller: connected is true. */
    EventController(ControllerEventType type, Controller* controller, int keyCode);
    /** A connection change of the controller: the key code is 0. */
    EventController(ControllerEventType type, Controller* controller, bool isConnected);
    ~EventController() override;

    /** The kind given at construction. */
    ControllerEventType getControllerEventType() const { return m_controllerEventType; }
    /** The controller given at construction (not counted), or null. */
    Controller* getController() const { return m_controller; }
    /** The key code; 0 for a connection change. */
    int getKeyCode() const { return m_keyCode; }
    /** Replaces the key code. */
    void setKeyCode(int keyCode) { m_keyCode = keyCode; }
    /** Whether the controller is connected. */
    bool isConnected() const { return m_isConnected; }
    /** Replaces the connected flag. */
    void setConnectStatus(bool isConnected) { m_isConnected = isConnected; }

private:
    ControllerEventType m_controllerEventType;
    Controller* m_controller;
    int m_keyCode;
    bool m_isConnected;
};

} // namespace gx
