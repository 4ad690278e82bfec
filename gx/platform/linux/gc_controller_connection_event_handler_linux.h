#pragma once
// GCControllerConnectionEventHandler: the observer of game-controller connections; on this target none are seen.

#include <functional>
#include <mutex>

namespace gx {

class Controller;

/**
 * Holds a connection and a disconnection callback for game controllers. This target has no controller framework,
 * so nothing ever calls onControllerConnected or onControllerDisconnected; nothing in the engine subscribes either.
 */
class GCControllerConnectionEventHandler
{
public:
    /** Called with the controller that connected or disconnected. */
    using ControllerBlock = std::function<void(Controller*)>;

    /** The shared handler, created on first use. */
    static GCControllerConnectionEventHandler* getInstance();
    /** Drops the shared handler with its callbacks; the next getInstance makes a new one. */
    static void destroyInstance();

    ~GCControllerConnectionEventHandler();

    /** Stores copies of both callbacks (either may be empty) and starts observing connections. */
    void observerConnection(const ControllerBlock& connection, const ControllerBlock& disconnection);
    /** What the did-connect notification would call: the connection callback with the controller. */
    void onControllerConnected(Controller* controller);
    /** What the did-disconnect notification would call: the disconnection callback with the controller. */
    void onControllerDisconnected(Controller* controller);

    /** Whether observerConnection has been called on this handler. */
    bool isObserving() const;

private:
    GCControllerConnectionEventHandler();
    GCControllerConnectionEventHandler(const GCControllerConnectionEventHandler&) = delete;
    GCControllerConnectionEventHandler& operator=(const GCControllerConnectionEventHandler&) = delete;

    // The callbacks may be replaced from one thread while a notification reads them on another.
    mutable std::mutex m_mutex;
    ControllerBlock m_connectionBlock;
    ControllerBlock m_disconnectionBlock;
    bool m_isObserving = false;
};

} // namespace gx
