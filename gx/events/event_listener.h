#pragma once
// gx::EventListener: the base of every listener the event dispatcher files and calls.

#include "gx/base/ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx {

class Event;
class EventDispatcher;
class Node;

/** Base of all listeners: a callback, the ID it is filed under, a fixed priority or a bound node, and flags. */
class EventListener : public Ref
{
public:
    /** Kinds of listener; each kind files under its own ID (the custom kind under its event name). */
    enum class Type : std::int32_t
    {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    /** The text a listener is filed under. */
    using ListenerID = std::string;
    /** The callback the dispatcher calls with each event. */
    using Callback = std::function<void(Event*)>;

    ~EventListener() override;

    /** Whether the listener is worth filing (the base: its callback is set); the dispatcher refuses it otherwise. */
    virtual bool checkAvailable() = 0;
    /** A new autoreleased, unregistered listener of the same kind, ID and callbacks; null when it cannot be made. */
    virtual EventListener* clone() = 0;

    /** A disabled listener stays filed, in its place, but receives nothing. */
    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    /** True unless the owner disabled the listener. */
    bool isEnabled() const { return m_isEnabled; }

    /** The kind given by init. */
    Type getType() const { return m_type; }
    /** The ID the dispatcher files the listener under. */
    const ListenerID& getListenerID() const { return m_listenerID; }
    /** True exactly while a dispatcher holds the listener as live. */
    bool isRegistered() const { return m_isRegistered; }
    /** Non-zero for a listener ordered by priority; 0 for one ordered by its node's place in the scene. */
    int getFixedPriority() const { return m_fixedPriority; }
    /** The node the listener is bound to (not counted), or null. */
    Node* getAssociatedNode() const { return m_node; }
    /** Set while the bound node is not running. */
    bool isPaused() const { return m_isPaused; }
    /** The callback the dispatcher calls (empty for the touch kinds, which it calls through their own callbacks). */
    const Callback& getCallback() const { return m_onEvent; }

protected:
    EventListener();

    /** Stores the kind, the ID and the callback; registered and paused off, enabled on. Refused (false) while a
     *  dispatcher holds the listener. */
    bool init(Type type, const ListenerID& listenerID, const Callback& callback);

private:
    friend class EventDispatcher;

    void setRegistered(bool registered) { m_isRegistered = registered; }
    void setFixedPriority(int priority) { m_fixedPriority = priority; }
    void setAssociatedNode(Node* node) { m_node = node; }
    void setPaused(bool paused) { m_isPaused = paused; }

    Callback m_onEvent;
    Type m_type = Type::UNKNOWN;
    ListenerID m_listenerID;
    bool m_isRegistered = false;
    int m_fixedPriority = 0;
    Node* m_node = nullptr;
    bool m_isPaused = false;
    bool m_isEnabled = true;

    // Which list of its ID holds the listener's entry.
    enum class Listing : std::uint8_t
    {
        NONE,
        FIXED,
        SCENE_GRAPH,
    };

    // Written by the dispatcher that holds the listener: which one, and where its entries are. A second filing
    // of a listener it already holds updates that one entry instead of adding another.
    EventDispatcher* m_dispatcher = nullptr;
    Listing m_listing = Listing::NONE;
    bool m_isPendingAdd = false;
};

} // namespace gx
